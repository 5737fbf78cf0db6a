#pragma once

// What the ad facade needs of the advertising subsystem, which lives above this folder: the
// placement switches and the ad manager implement these and register as the live instance.

#include "core/placeholder_name.hpp"
#include "platform/core/bound_action.hpp"
#include "platform/core/object.hpp"

namespace tolva {

class AdPlacementSwitches : public Component {
public:
    // The live switches, or nullptr when none exist (then every placement counts as switched on).
    static AdPlacementSwitches* Instance() { return s_instance.get(); }
    static void Register(AdPlacementSwitches* switches) { s_instance = switches; }

    virtual bool IsHideAd() const = 0;
    virtual bool CanShowBannerAd() const = 0;
    virtual bool CanShowInterstitialAd(PlaceholderName placement) const = 0;
    virtual bool isShowAdaptive(PlaceholderName placement) const = 0;
    virtual bool isShowRewardInterstitial(PlaceholderName placement) const = 0;

private:
    static inline Ref<AdPlacementSwitches> s_instance;
};

class AdManagerApi : public Component {
public:
    // The live ad manager; when none has registered, the first one found in the loaded scenes.
    static AdManagerApi* Instance();
    static void Register(AdManagerApi* manager) { s_instance = manager; }

    // Which banner the manager brings back once the interstitial that was asked for has closed.
    bool isShowBannerAfterInterCallBack = false;
    bool isShowAdaptiveAfterInterCallBack = false;

    virtual bool isInterstitialAdsLoaded() = 0;
    virtual void ShowInterstitialAds() = 0;
    virtual void ShowPrimaryBanner() = 0;
    virtual void HidePrimaryBanner() = 0;
    virtual void showAdaptiveBanner() = 0;
    virtual void hideAdaptiveBanner() = 0;
    virtual bool IsRewardedVideoesAvailable() = 0;
    virtual void ShowRewardedVideo(BoundAction rewardedFuction) = 0;
    virtual bool isRewardedInterstitialAdReady() = 0;
    virtual void ShowRewardedInterstitialAd(BoundAction rewardedFuction, BoundAction SkipFunction) = 0;

private:
    static inline Ref<AdManagerApi> s_instance;
};

} // namespace tolva
