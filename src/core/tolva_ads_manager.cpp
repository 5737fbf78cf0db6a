/*
 * Decides whether an advertising request may go ahead and passes it to the ad manager. Requests to
 * show an ad check the network first, then in most cases the placement switches, then look up the
 * manager; the first check that fails ends the request. Missing switches block nothing, while a
 * missing manager stops everything. The hide calls go straight to the manager, so a banner can be
 * taken down offline too. No state is kept here apart from the cached manager and the two after-ad
 * flags set on it.
 */
#include "core/tolva_ads_manager.hpp"

#include "core/ad_services.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"

#include <string>

namespace tolva {

namespace {

bool Online() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

} // namespace

// Looks the name up by the enumerator's number, so the table must stay in the enum's order: index
// 9 gives "OnComplete". A value beyond the table gives an empty view, and a negative one does too,
// since the cast makes it huge.
std::string_view PlaceholderNameText(PlaceholderName placement) {
    static constexpr std::string_view kNames[] = {"MainMenu",
                                                  "ModeSelection",
                                                  "LevelSelection",
                                                  "PlayerSelection",
                                                  "PlayerSelection2",
                                                  "LoadingScreen1",
                                                  "LoadingScreen2",
                                                  "Gameplay",
                                                  "OnPause",
                                                  "OnComplete",
                                                  "OnFailed",
                                                  "onReward",
                                                  "adaptiveBanner",
                                                  "MenuToPlayerSelectionLoading",
                                                  "PlayerSelectionToLevelSelectionLoading",
                                                  "LevelSelectionToCutSceneLoading",
                                                  "CutSceneToGamePlay",
                                                  "ModeSelectionToLevelSelection",
                                                  "OnlyBanner",
                                                  "RewardedInterstital",
                                                  "AppOpenAd",
                                                  "TrackSelection"};
    const auto index = static_cast<std::size_t>(placement);
    return index < std::size(kNames) ? kNames[index] : std::string_view{};
}

// Searches for the manager only while none is cached, so a failed search is repeated on the next
// call. The result can be null, and each caller tests it.
AdManagerApi* AdManagerApi::Instance() {
    if (!s_instance) {
        s_instance = FindObjectOfType<AdManagerApi>();
    }
    return s_instance.get();
}

// SceneName is used only in the log line; the choice of what to show rests on sequenceID.
void Tolva_AdsManager::ShowInterstitial(PlaceholderName sequenceID, std::string_view SceneName) {
    if (!Online()) {
        return;
    }
    if (AdPlacementSwitches* switches = AdPlacementSwitches::Instance()) {
        // Tested before the placement switch, because hidden ads must end the request without
        // falling through to the banner.
        if (switches->IsHideAd()) {
            return;
        }
        if (!switches->CanShowInterstitialAd(sequenceID)) {
            // A placement switched off for interstitials asks for a banner instead, which goes
            // through ShowBanner's own checks. An interstitial that is merely not loaded, further
            // down, gets no such replacement.
            ShowBanner();
            return;
        }
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning("Instance Not Found !");
        return;
    }
    if (!manager->isInterstitialAdsLoaded()) {
        Debug::Log("interstitial not availabile");
        return;
    }
    Debug::Log("Show Ad Called ----------> Sequence ID : " + std::string(PlaceholderNameText(sequenceID)) +
               " | Scene : " + std::string(SceneName));
    // The result panels get the adaptive banner back after the ad; every other screen the standard one.
    const bool resultPanel = sequenceID == PlaceholderName::OnComplete || sequenceID == PlaceholderName::OnFailed;
    // Both flags are written on every show, as opposites, so nothing is left over from the
    // previous ad. OnFailed gives false and true, OnPause true and false. They are set before the
    // show call so that they are in place whenever the ad ends.
    manager->isShowBannerAfterInterCallBack = !resultPanel;
    manager->isShowAdaptiveAfterInterCallBack = resultPanel;
    manager->ShowInterstitialAds();
}

void Tolva_AdsManager::ShowBanner() {
    if (!Online()) {
        return;
    }
    if (AdPlacementSwitches* switches = AdPlacementSwitches::Instance()) {
        if (!switches->CanShowBannerAd() || switches->IsHideAd()) {
            return;
        }
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning("Ads Instance Not Found !");
        return;
    }
    Debug::Log("Show Banner Called ---------->");
    manager->ShowPrimaryBanner();
}

// Checks neither network nor switches: a banner already on screen must be removable after the
// connection drops or ads become hidden.
void Tolva_AdsManager::HideBanner() {
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning(" Ads Instance Not Found !");
        return;
    }
    Debug::Log("Hide Banner Called ---------->");
    manager->HidePrimaryBanner();
}

void Tolva_AdsManager::ShowAdaptiveBanner() {
    if (!Online()) {
        return;
    }
    if (AdPlacementSwitches* switches = AdPlacementSwitches::Instance()) {
        // The adaptive banner has its own switch, asked by placement, so it can be off while the
        // standard banner is allowed, or the reverse.
        if (!switches->isShowAdaptive(PlaceholderName::adaptiveBanner) || switches->IsHideAd()) {
            return;
        }
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning("Ads Instance Not Found !");
        return;
    }
    manager->showAdaptiveBanner();
}

void Tolva_AdsManager::HideAdaptiveBanner() {
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning("Ads Instance Not Found !");
        return;
    }
    manager->hideAdaptiveBanner();
}

// A query without side effects or log lines, so it can be asked repeatedly. A missing manager
// counts as no video.
bool Tolva_AdsManager::IsVideoAvailable() {
    if (!Online()) {
        return false;
    }
    if (AdPlacementSwitches* switches = AdPlacementSwitches::Instance(); switches != nullptr && switches->IsHideAd()) {
        return false;
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    return manager != nullptr && manager->IsRewardedVideoesAvailable();
}

// When offline or without a manager the action is dropped without being run, and the caller is not
// told. Asking IsVideoAvailable first avoids offering a video in those cases.
void Tolva_AdsManager::ShowRewardedVideo(BoundAction rewardedFuction) {
    if (!Online()) {
        return;
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning("Ads Instance Not Found !");
        return;
    }
    // A rewarded video is always the player's own request, so no switch is consulted.
    manager->ShowRewardedVideo(std::move(rewardedFuction));
}

// Needs both the general hide switch and the placement's own switch to agree before the manager is
// asked whether an ad is ready.
bool Tolva_AdsManager::IsRewardedInterstitialAvailble() {
    if (!Online()) {
        return false;
    }
    if (AdPlacementSwitches* switches = AdPlacementSwitches::Instance()) {
        if (switches->IsHideAd() || !switches->isShowRewardInterstitial(PlaceholderName::RewardedInterstital)) {
            return false;
        }
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    return manager != nullptr && manager->isRewardedInterstitialAdReady();
}

void Tolva_AdsManager::ShowRewardedInterstitial(BoundAction rewardedFuction, BoundAction SkipFunction) {
    // A caller waits for exactly one of its two actions, so an ad that cannot come up is a skip.
    if (!Online()) {
        // The skip runs inside this call, before it returns, so the caller must have its state
        // ready beforehand.
        SkipFunction();
        return;
    }
    AdManagerApi* manager = AdManagerApi::Instance();
    if (manager == nullptr) {
        Debug::LogWarning("Ads Instance Not Found !");
        SkipFunction();
        return;
    }
    // Both actions are moved into the manager's call, so from here on running one of them is up to
    // the manager, and neither may be used again in this function.
    manager->ShowRewardedInterstitialAd(std::move(rewardedFuction), std::move(SkipFunction));
}

} // namespace tolva
