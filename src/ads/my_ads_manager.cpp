/*
 * Brings up the two ad networks in stages and handles Ovra's load and show results. Start runs a
 * timed sequence that sets the memory tiers and then initialises the primary network; its
 * completion starts the first ad requests, spaced out and chosen by tier, and Ovra is initialised
 * near the end of them. Ovra then reports back to this object, where the placement id selects the
 * interstitial or the rewarded video state. The tier flags are static and must be set before the
 * requests start, since the sequence branches on them.
 */
#include "ads/my_ads_manager.hpp"

#include "ads/ads_remote_config_manager.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"

#include <algorithm>

namespace tolva {

MyAdsManager::MyAdsManager() {
    // Until the facade first chooses, the standard banner comes back after an interstitial.
    isShowBannerAfterInterCallBack = true;
    isShowAdaptiveAfterInterCallBack = false;
}

// Searches the loaded scenes only while no instance is known, and returns null when the search
// finds none.
MyAdsManager* MyAdsManager::Instance() {
    if (!instance) {
        instance = FindObjectOfType<MyAdsManager>();
        if (instance) {
            DontDestroyOnLoad(instance->gameObject());
        }
    }
    return instance.get();
}

void MyAdsManager::ResetForTests() {
    onRewardedVideoAdsCompleteAction = {};
    onRewardedInterstitialCompleteAction = {};
    onRewardedInterstitialSkipAction = {};
    instance = nullptr;
    AdsForTwoGB = false;
    AdsForThreeGB = false;
    AdsForAboveThree = false;
}

void MyAdsManager::Awake() {
    if (!instance) {
        instance = this;
        Register(this);
        DontDestroyOnLoad(gameObject());
    } else if (instance.get() != this) {
        m_duplicate = true;
        Destroy(gameObject());
    }
    SetAdIds();
}

void MyAdsManager::Start() {
    if (!m_duplicate) {
        StartCoroutine(StartUp());
    }
}

void MyAdsManager::OnDestroy() {
    // Destroyed ads raise no more notices; one on screen stays there until it is closed.
    if (primaryInterstitial) {
        primaryInterstitial->Destroy();
    }
    for (const auto& view : {primaryBannerView, adaptiveBannerView}) {
        if (view) {
            view->Destroy();
        }
    }
    if (primaryRewardBasedVideo) {
        primaryRewardBasedVideo->Destroy();
    }
    if (rewardedInterstitialAd) {
        rewardedInterstitialAd->Destroy();
    }
    if (primaryOpenAppAd) {
        primaryOpenAppAd->Destroy();
    }
    // Ovra was given a plain pointer to this object as its listener, so it has to drop it before
    // the object goes. m_ovra is null if set-up never got as far as Ovra.
    if (m_ovra != nullptr) {
        m_ovra->ForgetListener(static_cast<const void*>(this));
    }
}

bool MyAdsManager::isFullScreenAdComing() const {
    // Uses real time, so a game paused through its time scale does not stretch the hold. The
    // initial -1.0 means nothing is coming.
    return Time::realtimeAsDouble() < m_fullScreenComingUntil;
}

void MyAdsManager::ExpectFullScreenShow(double seconds) {
    // A frame more, so the hold never lapses in the frame the ad comes up.
    const double until = Time::realtimeAsDouble() + seconds + 1.0 / 30.0;
    // A later, shorter show never cuts an earlier hold. With 0.5 s asked at time 10.0 the hold
    // ends at about 10.53; 0.2 s asked at 10.1 would end at 10.33, so 10.53 stays.
    m_fullScreenComingUntil = std::max(m_fullScreenComingUntil, until);
}

bool MyAdsManager::isInternetAvailble() const {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

void MyAdsManager::SetAdIds() {
    if (adType == AdType::TestAds) {
        appID = "test-app~0000000001";
        primaryInterstitalId = "test-unit/interstitial";
        primaryBannerId = "test-unit/banner";
        primaryRewardedId = "test-unit/rewarded";
        primaryOpenAppAdsId = "test-unit/app-open";
        primaryAdaptiveId = "test-unit/banner";
        primaryRewardedInterstitalId = "test-unit/rewarded-interstitial";
        return;
    }
    // Reached for live ads only, as the test ids return above. Exactly 2048 still takes the
    // low-memory ids, which replace just the interstitial and the two banner ids.
    if (SystemInfo::systemMemorySize() <= 2048) {
        primaryInterstitalId = primaryInterstitalId_Two_Gb;
        primaryBannerId = primaryBannerId_Two_Gb;
        primaryAdaptiveId = primaryAdaptiveTwoGb;
    }
}

// The tiers are cumulative, and a boundary value stays in the lower one. A memory size of 3000
// sets the first two flags and leaves AdsForAboveThree false; 2560 sets only the first.
void MyAdsManager::setUpDeviceData() {
    const int memory = SystemInfo::systemMemorySize();
    AdsForTwoGB = true;
    AdsForThreeGB = memory > 2560;
    AdsForAboveThree = memory > 3584;
}

// The tiers are set before InitializeAds because the requests that follow its completion read
// them. The networks start after 2.2 s in all, later than the 1.4 s the remote switches need for
// their saved values when both objects start together, so IsHideAd can already answer from them.
Sequence MyAdsManager::StartUp() {
    co_await constantDelay_Zero_Two;
    setUpDeviceData();
    const WaitForSecondsRealtime beforeNetworks{2.0};
    co_await beforeNetworks;
    InitializeAds();
    setBannerBlackScreen();
}

void MyAdsManager::InitializeAds() {
    const AdPlacementSwitches* switches = AdPlacementSwitches::Instance();
    // With no switches object registered, ads count as not hidden. Returning here also leaves Ovra
    // out, because its set-up waits behind the primary network's completion.
    if (!isInternetAvailble() || (switches != nullptr && switches->IsHideAd())) {
        return;
    }
    Ref<MyAdsManager> self(this);
    PrimaryAdsSdk::Get().Initialize([self] {
        if (self) {
            self->OnPrimaryInitialized();
        }
    });
}

void MyAdsManager::OnPrimaryInitialized() {
    Debug::Log("Initialized");
    isPrimaryInitialized = true;
    // A repeated completion must not ask for the first ads (and show the app-open ad) a second time.
    if (!m_requestsStarted) {
        m_requestsStarted = true;
        StartCoroutine(StartRequestingAds());
    }
}

Sequence MyAdsManager::StartRequestingAds() {
    co_await constantDelay_Zero_Two;
    if (AdsForThreeGB) {
        LoadOpenAppAd();
        co_await adsDelay_Zero_Six;
        co_await adsDelay_Zero_Six;
        RequestPrimaryRewardedInterstitial();
        co_await adsDelay_Zero_Six;
    }
    RequestPrimaryInterstitial();
    co_await adsDelay_Zero_Six;
    if (AdsForAboveThree) {
        co_await adsDelay_Zero_Six;
        RequestPrimaryRewardedVideo();
        co_await adsDelay_Zero_Six;
        if (m_ovra == nullptr) {
            m_ovra = &OvraAdsSdk::Get();
            m_ovra->Initialize(ovraId, adType == AdType::TestAds, this);
        }
    }
    // The app-open ad is shown last although it was requested first, which gives it at least 3.6 s
    // to load.
    if (AdsForThreeGB) {
        co_await adsDelay_Zero_Six;
        co_await adsDelay_Zero_Six;
        ShowOpenAppAdIfAvailable();
    }
}

// The banner screens are found by position: the first child's first child is the standard one, its
// second child the adaptive one. Reordering them in the scene swaps the two, and a missing child
// leaves its reference unchanged.
void MyAdsManager::setBannerBlackScreen() {
    Transform* holder = transform()->childCount() > 0 ? transform()->GetChild(0) : nullptr;
    if (holder == nullptr) {
        return;
    }
    if (holder->childCount() > 0) {
        simpleBanner = holder->GetChild(0)->gameObject();
    }
    if (holder->childCount() > 1) {
        adaptiveBannerScreen = holder->GetChild(1)->gameObject();
    }
}

void MyAdsManager::OnInitializationComplete() {
    Debug::Log("Ovra Ads initialization complete.");
    if (AdsForAboveThree) {
        StartCoroutine(loadOvraAds());
    }
}

void MyAdsManager::OnInitializationFailed(OvraInitializationError error, const std::string& message) {
    Debug::Log("Ovra Ads Initialization Failed: " + std::string(OvraErrorName(error)) + " - " + message);
}

Sequence MyAdsManager::loadOvraAds() {
    co_await constantDelay_Zero_Two;
    loadOvraInterstitial();
    co_await adsDelay_Zero_Six;
    loadOvraRewardedVideo();
}

// Ovra's listener methods serve both placements; the placement id picks the branch.

void MyAdsManager::OnOvraAdsAdLoaded(const std::string& adUnitId) {
    if (adUnitId == ovraInterstitalId) {
        m_ovraInterstitialLoading = false;
        // A successful load clears the failure count, so the next run of failures gets its retries
        // again.
        ovraInterstitialLoadCount = 0;
        isOvraInterstitailLoaded = true;
    }
    if (adUnitId == ovraRewardedId) {
        m_ovraVideoLoading = false;
        ovraVideoLoadCount = 0;
        isOvraRewardedVideoLoaded = true;
    }
}

void MyAdsManager::OnOvraAdsFailedToLoad(const std::string& adUnitId, OvraLoadError error, const std::string& message) {
    Debug::Log("Error loading Ad Unit: " + adUnitId + " - " + std::string(OvraErrorName(error)) + " - " + message);
    if (adUnitId == ovraInterstitalId) {
        m_ovraInterstitialLoading = false;
        isOvraInterstitailLoaded = false;
        ++ovraInterstitialLoadCount;
        // The first and second failures in a row each schedule a retry after 0.2 s; the third
        // raises the count to 3 and schedules none. The video below counts separately by the same
        // rule.
        if (ovraInterstitialLoadCount <= 2) {
            StartCoroutine(delayLoadOvraInterstitial(0.2));
        }
    }
    if (adUnitId == ovraRewardedId) {
        m_ovraVideoLoading = false;
        isOvraRewardedVideoLoaded = false;
        ++ovraVideoLoadCount;
        if (ovraVideoLoadCount <= 2) {
            StartCoroutine(delayLoadOvraVideo(0.2));
        }
    }
}

void MyAdsManager::OnOvraAdsShowFailure(const std::string& adUnitId, OvraShowError error, const std::string& message) {
    Debug::Log("Error showing Ad Unit " + adUnitId + ": " + std::string(OvraErrorName(error)) + " - " + message);
    // The flag starts out true, so a failure notice with no show under way is ignored, as is a
    // second notice for the same show.
    if (adUnitId == ovraInterstitalId && !m_ovraInterstitialShowEnded) {
        m_ovraInterstitialShowEnded = true;
        isOvraInterstitailLoaded = false;
        ApplyBannerRuleAfterInterstitial();
    }
    if (adUnitId == ovraRewardedId && !m_ovraVideoShowEnded) {
        m_ovraVideoShowEnded = true;
        isOvraRewardedVideoLoaded = false;
        // The show number is copied at this moment, so the delayed step still refers to the failed
        // show even if another begins within the half second.
        StartCoroutine(delayUnloadCompleteAction(0.5, m_videoShow));
        StartCoroutine(delayLoadOvraVideo(1.0));
        StartCoroutine(ShowBannerRountine());
    }
}

void MyAdsManager::OnOvraAdsShowStart(const std::string&) {}

void MyAdsManager::OnOvraAdsShowClick(const std::string&) {}

void MyAdsManager::OnOvraAdsShowComplete(const std::string& adUnitId, OvraShowCompletionState state) {
    // The network's screen has put back the time scale and audio pause of before the show, so a game
    // paused behind the ad stays paused.
    if (adUnitId == ovraInterstitalId && !m_ovraInterstitialShowEnded) {
        // Any other state leaves the show open, so a later notice can still end it.
        if (state == OvraShowCompletionState::COMPLETED || state == OvraShowCompletionState::SKIPPED) {
            m_ovraInterstitialShowEnded = true;
            Debug::Log("Ovra Ads interstitial Completed");
            isOvraInterstitailLoaded = false;
            StartCoroutine(delayLoadOvraInterstitial(0.2));
            ApplyBannerRuleAfterInterstitial();
        }
    }
    if (adUnitId == ovraRewardedId && !m_ovraVideoShowEnded) {
        m_ovraVideoShowEnded = true;
        if (state == OvraShowCompletionState::COMPLETED) {
            Debug::Log("Ovra Ads Rewarded Ad Completed");
            isOvraRewardedVideoLoaded = false;
            // TakeVideoReward runs now, not after the delay, so the waiting step carries its own
            // action and does not depend on the shared one 0.2 s later. The reload follows at 0.6
            // s, after the reward's delay has passed.
            StartCoroutine(delayRewardOnComplete(0.2, TakeVideoReward()));
            StartCoroutine(delayLoadOvraVideo(0.6));
            // The standard banner is left alone while the adaptive one is showing.
            if (!isAdaptiveBannerShowing) {
                StartCoroutine(ShowBannerRountine());
            }
        }
    }
}

} // namespace tolva
