/*
 * Moves the ad placement switches between the remote configuration client, the fields of this
 * object and PlayerPrefs, and answers placement queries from the fields. Start-up asks for a fetch
 * and then loads the values saved earlier; a completed fetch runs ApplyConfig, which overwrites
 * the fields and saves them. Fetching, saving and loading walk one shared list, so a switch in it
 * has the same key in all three.
 */
#include "ads/ads_remote_config_manager.hpp"

#include "platform/io/player_prefs.hpp"

namespace tolva {

// Passes the field by reference, so a visitor can fill it as well as read it. A switch added to
// this list takes part in fetching, saving and loading at once.
template <class Visit>
void AdsRemoteConfigManager::ForEachRemoteSwitch(Visit visit) {
    // The key, the field, and the value a never-saved key reads as.
    visit("BannerShow", BannerShow, 1);
    visit("AdaptiveShow", AdaptiveShow, 1);
    visit("PrimaryPriority", primaryPriority, 1);
    visit("HideAllAds", HideAllAds, 0);
    visit("MainMenu", MainMenu, 1);
    visit("ModeSelection", ModeSelection, 1);
    visit("LevelSelection", LevelSelection, 1);
    visit("PlayerSelection", PlayerSelection, 1);
    visit("OnPause", OnPause, 1);
    visit("OnComplete", OnComplete, 1);
    visit("OnFailed", OnFailed, 1);
    visit("AppOpenAd", appOpenAd, 1);
    visit("RewardedInterstitial", rewardedInterstitial, 1);
    visit("Gameplay", Gameplay, 1);
}

void AdsRemoteConfigManager::Awake() {
    if (Instance && Instance.get() != this) {
        // Start checks this flag, so a duplicate on its way to destruction never starts a fetch of
        // its own.
        m_duplicate = true;
        Destroy(gameObject());
        return;
    }
    Instance = this;
    Register(this);
    DontDestroyOnLoad(gameObject());
}

void AdsRemoteConfigManager::Start() {
    if (!m_duplicate) {
        StartCoroutine(StartUp());
    }
}

void AdsRemoteConfigManager::OnDestroy() {
    // Token 0 means no handler was added. The client is looked up and may be gone already, in
    // which case there is nothing to unregister from.
    if (m_handler != 0) {
        if (auto* client = Engine::Get().FindSystem<RemoteConfigClient>()) {
            client->RemoveFetchCompletedHandler(m_handler);
        }
        m_handler = 0;
    }
}

// The saved values load 0.2 s after the fetch is asked for, 1.4 s in total. An answer within that
// gap is not lost, because ApplyConfig has already saved it and the load reads it back; a later
// answer overwrites the loaded values.
Sequence AdsRemoteConfigManager::StartUp() {
    const WaitForSecondsRealtime beforeFetch{1.2};
    co_await beforeFetch;
    InitilizeAndFetch();
    const WaitForSecondsRealtime beforeSaved{0.2};
    co_await beforeSaved;
    LoadSavedValues();
}

void AdsRemoteConfigManager::InitilizeAndFetch() {
    // Added once only, so a repeated call fetches again without applying each answer twice.
    if (m_handler == 0) {
        Ref<AdsRemoteConfigManager> self(this);
        m_handler = RemoteConfigClient::Get().AddFetchCompletedHandler([self] {
            if (self) {
                self->ApplyConfig();
            }
        });
    }
    FetchConfiguration();
}

void AdsRemoteConfigManager::FetchConfiguration() {
    RemoteConfigClient::Get().FetchAsync(userAttribute, appAttribute);
}

void AdsRemoteConfigManager::ApplyConfig() {
    const RemoteConfigClient& client = RemoteConfigClient::Get();
    // The list's third value is ignored here: it applies to loading from PlayerPrefs, while a
    // fetch passes false for every key.
    ForEachRemoteSwitch([&client](const char* key, bool& field, int) { field = client.GetBool(key, false); });
    UpdateAdsPrefValues();
}

void AdsRemoteConfigManager::UpdateAdsPrefValues() {
    ForEachRemoteSwitch([](const char* key, bool& field, int) { PlayerPrefs::SetInt(key, field ? 1 : 0); });
    PlayerPrefs::SetInt("LoadingScreen1", LoadingScreen1 ? 1 : 0);
}

void AdsRemoteConfigManager::LoadSavedValues() {
    // Any non-zero stored number counts as on. With nothing saved, BannerShow reads 1 and turns
    // on, while HideAllAds reads 0 and stays off.
    ForEachRemoteSwitch(
        [](const char* key, bool& field, int absent) { field = PlayerPrefs::GetInt(key, absent) != 0; });
}

bool AdsRemoteConfigManager::CanShowInterstitialAd(PlaceholderName placementID) const {
    switch (placementID) {
    case PlaceholderName::MainMenu:
        return MainMenu;
    case PlaceholderName::ModeSelection:
        return ModeSelection;
    case PlaceholderName::LevelSelection:
        return LevelSelection;
    case PlaceholderName::PlayerSelection:
        return PlayerSelection;
    case PlaceholderName::PlayerSelection2:
        return PlayerSelection2;
    case PlaceholderName::LoadingScreen1:
        return LoadingScreen1;
    case PlaceholderName::LoadingScreen2:
        return LoadingScreen2;
    case PlaceholderName::Gameplay:
        return Gameplay;
    case PlaceholderName::OnPause:
        return OnPause;
    case PlaceholderName::OnComplete:
        return OnComplete;
    case PlaceholderName::OnFailed:
        return OnFailed;
    case PlaceholderName::onReward:
        return onReward;
    case PlaceholderName::MenuToPlayerSelectionLoading:
        return MenuToPlayerSelectionLoading;
    case PlaceholderName::PlayerSelectionToLevelSelectionLoading:
        return PlayerSelectionToLevelSelectionLoading;
    case PlaceholderName::LevelSelectionToCutSceneLoading:
        return LevelSelectionToCutSceneLoading;
    case PlaceholderName::CutSceneToGamePlay:
        return CutSceneToGamePlay;
    case PlaceholderName::ModeSelectionToLevelSelection:
        return ModeSelectionToLevelSelection;
    // A placement without a case above has no switch and is allowed.
    default:
        return true;
    }
}

bool AdsRemoteConfigManager::isShowAdaptive(PlaceholderName id) const {
    return id == PlaceholderName::adaptiveBanner ? AdaptiveShow : true;
}

bool AdsRemoteConfigManager::isShowAppOpen(PlaceholderName id) const {
    return id == PlaceholderName::AppOpenAd ? appOpenAd : true;
}

bool AdsRemoteConfigManager::isShowRewardInterstitial(PlaceholderName id) const {
    return id == PlaceholderName::RewardedInterstital ? rewardedInterstitial : true;
}

} // namespace tolva
