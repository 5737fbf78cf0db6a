#pragma once

// The one door through which every screen asks for advertising. Each operation checks the internet
// reachability and the placement switches, logs what it does and forwards to the ad manager; every one
// has a defined behaviour when the switches or the manager are missing.

#include "core/placeholder_name.hpp"
#include "platform/core/bound_action.hpp"

#include <string_view>

namespace tolva {

class Tolva_AdsManager {
public:
    static void ShowInterstitial(PlaceholderName sequenceID, std::string_view SceneName);
    static void ShowBanner();
    static void HideBanner();
    static void ShowAdaptiveBanner();
    static void HideAdaptiveBanner();
    static bool IsVideoAvailable();
    static void ShowRewardedVideo(BoundAction rewardedFuction);
    static bool IsRewardedInterstitialAvailble();
    // Ends with exactly one of the two actions: offline or without an ad manager, the skip at once.
    static void ShowRewardedInterstitial(BoundAction rewardedFuction, BoundAction SkipFunction);
};

} // namespace tolva
