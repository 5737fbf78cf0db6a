#pragma once

// The remote placement switches: whether an ad may be shown at each placement. Fetched once per process
// from the remote configuration service and kept in the preference store, so the last fetched values
// hold from the next start on, before or without a fetch. All switches are off for the first 1.4 s.

#include "core/ad_services.hpp"
#include "platform/core/sequence.hpp"
#include "platform/kits/services/remote_config_client.hpp"

namespace tolva {

class AdsRemoteConfigManager : public AdPlacementSwitches {
public:
    static inline Ref<AdsRemoteConfigManager> Instance;

    bool BannerShow = false;
    bool AdaptiveShow = false;
    // Master switch: no interstitial, banner, adaptive banner or app-open ad, and no primary network at all.
    bool HideAllAds = false;
    bool MainMenu = false;
    bool ModeSelection = false;
    bool LevelSelection = false;
    bool PlayerSelection = false;
    bool PlayerSelection2 = false;
    bool LoadingScreen1 = false;
    bool LoadingScreen2 = false;
    bool Gameplay = false;
    bool OnPause = false;
    bool OnComplete = false;
    bool OnFailed = false;
    bool onReward = false;
    bool appOpenAd = false;
    bool rewardedInterstitial = false;
    bool MenuToPlayerSelectionLoading = false;
    bool PlayerSelectionToLevelSelectionLoading = false;
    bool LevelSelectionToCutSceneLoading = false;
    bool ModeSelectionToLevelSelection = false;
    bool CutSceneToGamePlay = false;
    // The remote preference for the primary network; the ad manager keeps its own configured order.
    bool primaryPriority = false;

    // The fetch carries no attributes.
    static inline RemoteConfigAttributes userAttribute;
    static inline RemoteConfigAttributes appAttribute;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool CanShowInterstitialAd(PlaceholderName placementID) const override;
    bool isShowAdaptive(PlaceholderName id) const override;
    bool isShowAppOpen(PlaceholderName id) const;
    bool isShowRewardInterstitial(PlaceholderName id) const override;
    bool IsHideAd() const override { return HideAllAds; }
    bool CanShowBannerAd() const override { return BannerShow; }
    bool primaryPrioritySet() const { return primaryPriority; }

    void InitilizeAndFetch();
    static void FetchConfiguration();
    // The fetch-completed handler: takes what the service answers now and saves it.
    void ApplyConfig();
    void UpdateAdsPrefValues();

private:
    Sequence StartUp();
    void LoadSavedValues();
    // The 14 switches the service and the preference store carry, in the order they are read.
    template <class Visit>
    void ForEachRemoteSwitch(Visit visit);

    bool m_duplicate = false;
    RemoteConfigClient::Token m_handler = 0;
};

} // namespace tolva
