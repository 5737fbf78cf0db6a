#pragma once

// The ad manager: mediates between the primary network and Ovra. It decides the device's memory tier,
// initialises the networks, keeps one ad of each format loading or loaded, shows them by the configured
// priority, runs reward actions shortly after the networks' reward notices, and brings the right
// banner back after every full-screen ad. It is the only code that talks to the networks' SDKs.
//
// Split by format: my_ads_manager.cpp (set-up), _interstitial.cpp, _banner.cpp, _rewarded.cpp and
// _rewarded_interstitial.cpp (with the app-open ad).

#include "core/ad_services.hpp"
#include "platform/core/sequence.hpp"
#include "platform/kits/services/ovra_ads_sdk.hpp"
#include "platform/kits/services/primary_ads_sdk.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace tolva {

enum class AdType { TestAds = 0, LiveAds = 1 };
enum class AdPriority { Primary = 0, Ovra = 1 };
// The size of the adaptive banner: a 300 x 250 medium rectangle, or a 320 x 50 standard banner.
enum class adaptiveBanner { Adaptive = 0, Banner = 1 };

class MyAdsManager : public AdManagerApi,
                     public IOvraInitializationListener,
                     public IOvraLoadListener,
                     public IOvraShowListener {
public:
    MyAdsManager();

    // The reward and skip actions of the full-screen ad being shown; one of each at a time.
    static inline BoundAction onRewardedVideoAdsCompleteAction;
    static inline BoundAction onRewardedInterstitialCompleteAction;
    static inline BoundAction onRewardedInterstitialSkipAction;
    static inline Ref<MyAdsManager> instance;
    // The live manager; when none has registered, the first found in the loaded scenes.
    static MyAdsManager* Instance();

    // Configured on the scene object.
    AdType adType = AdType::TestAds;
    AdPriority adPriority = AdPriority::Primary;
    AdPosition bannerPosition = AdPosition::Top;
    std::string TestAppId = "test-app~0000000001";
    std::string appID;
    std::string primaryRewardedId;
    std::string primaryRewardedInterstitalId;
    std::shared_ptr<PrimaryInterstitialAd> primaryInterstitial;
    std::shared_ptr<PrimaryBannerView> primaryBannerView;
    std::shared_ptr<PrimaryRewardedAd> primaryRewardBasedVideo;
    std::shared_ptr<PrimaryRewardedInterstitialAd> rewardedInterstitialAd;
    std::shared_ptr<PrimaryAppOpenAd> primaryOpenAppAd;
    std::string primaryBannerId;
    std::string primaryBannerId_Two_Gb;
    std::string primaryInterstitalId;
    std::string primaryInterstitalId_Two_Gb;
    bool isPrimaryInitialized = false;
    std::string primaryAdaptiveId;
    std::string primaryAdaptiveTwoGb;
    AdPosition adaptiveBannerPosition = AdPosition::BottomLeft;
    adaptiveBanner _BannerType = adaptiveBanner::Adaptive;
    std::shared_ptr<PrimaryBannerView> adaptiveBannerView;
    std::string primaryOpenAppAdsId;
    ScreenOrientation appOpenOrientation = ScreenOrientation::LandscapeLeft;
    std::string ovraId;
    std::string ovraInterstitalId;
    std::string ovraRewardedId;

    // Runtime state.
    bool isOvraInterstitailLoaded = false;
    bool isOvraRewardedVideoLoaded = false;
    bool isRewardedInterstitialShown = false;
    bool isShowBannerAfterRewardedInter = false;
    bool isBannerShowing = false;
    bool isAdaptiveBannerShowing = false;
    bool isShowingAd = false;
    static inline bool AdsForTwoGB = false;
    static inline bool AdsForThreeGB = false;
    static inline bool AdsForAboveThree = false;
    const WaitForSecondsRealtime constantDelay_Zero_Two{0.2};
    const WaitForSecondsRealtime adsDelay_Zero_Six{0.6};
    Ref<GameObject> simpleBanner;
    Ref<GameObject> adaptiveBannerScreen;
    int bannerRecheckCounter = 0;
    int interRecheckCounter = 0;
    int primaryVedioCheckCount = 0;
    int ovraInterstitialLoadCount = 0;
    int ovraVideoLoadCount = 0;
    int adaptiveCount = 0;
    bool isRewardedInterstitialGranted = false;
    int rewardedInterstitialRequestCount = 0;
    int appOpenAdLoadCount = 0;

    void Refs(RefVisitor& visitor) override { visitor(simpleBanner, adaptiveBannerScreen); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void ResetForTests();

    // Set-up.
    bool isInternetAvailble() const;
    void setBannerBlackScreen();
    void OnInitializationComplete() override;
    void OnInitializationFailed(OvraInitializationError error, const std::string& message) override;

    // Interstitials.
    void ShowInterstitialAds() override;
    bool isInterstitialAdsLoaded() override;
    bool isprimaryInterstitialLoaded() const;
    bool isOvraInterstitialReady() const { return isOvraInterstitailLoaded; }
    void RequestPrimaryInterstitial();
    void ShowPrimaryInterstitial();
    void loadOvraInterstitial();

    // Banners.
    void ShowPrimaryBanner() override;
    void HidePrimaryBanner() override;
    void RequestAndShowPrimaryBanner(AdPosition _adPosition);
    void RequestCallPrimaryBanner();
    void showAdaptiveBanner() override;
    void hideAdaptiveBanner() override;
    void RequestAdaptiveBanner();

    // Rewarded video.
    void ShowRewardedVideo(BoundAction rewardedFuction) override;
    bool IsRewardedVideoesAvailable() override;
    bool IsPrimaryRewardedVideoAvailable() const;
    bool isOvraVideoReady() const;
    void RequestPrimaryRewardedVideo();
    void loadOvraRewardedVideo();

    // Rewarded interstitial and app-open ad.
    void RequestPrimaryRewardedInterstitial();
    bool isRewardedInterstitialAdReady() override;
    void ShowRewardedInterstitialAd(BoundAction RewardFuction, BoundAction skipFunction) override;
    void unloadingActionsOnSKip();
    void LoadOpenAppAd();
    bool IsOpenAppAdAvailable() const { return primaryOpenAppAd != nullptr; }
    void ShowOpenAppAdIfAvailable();

    // Ovra's load and show listener, for both placements.
    void OnOvraAdsAdLoaded(const std::string& adUnitId) override;
    void OnOvraAdsFailedToLoad(const std::string& adUnitId, OvraLoadError error, const std::string& message) override;
    void OnOvraAdsShowFailure(const std::string& adUnitId, OvraShowError error, const std::string& message) override;
    void OnOvraAdsShowStart(const std::string& adUnitId) override;
    void OnOvraAdsShowClick(const std::string& adUnitId) override;
    void OnOvraAdsShowComplete(const std::string& adUnitId, OvraShowCompletionState state) override;

    // A full-screen show has been decided and waits its short delay before the network puts it up; the
    // ad screen already holds the input then, so no press can change the scene under an ad on its way.
    bool isFullScreenAdComing() const;

private:
    // The show will have reached the network within `seconds`.
    void ExpectFullScreenShow(double seconds);
    // A handler that does nothing once the manager is gone, or when the notice comes from an ad object
    // that has been replaced since (the pointer is compared with the field's current ad).
    template <class Ad, class... Args>
    auto Handler(std::shared_ptr<Ad> MyAdsManager::*field, void (MyAdsManager::*handle)(Args...));

    // Set-up.
    void SetAdIds();
    void setUpDeviceData();
    void InitializeAds();
    void OnPrimaryInitialized();
    Sequence StartUp();
    Sequence StartRequestingAds();
    Sequence loadOvraAds();

    // Interstitials.
    void HandleOnInterstitalLoaded();
    void HandleOnInterstitialFailedToLoad(const AdError& error);
    void HandleOnInterstitialFailedToShow(const AdError& error);
    void HandleOnInterstitialClosed();
    void EndPrimaryInterstitialShow();
    void ApplyBannerRuleAfterInterstitial();
    Sequence DelayRequestPrimaryInterstitial(double time);
    Sequence delayReqtPrimaryInterstitial();
    Sequence ShowInterstitialDelay();
    Sequence ReqtInterstitialDelay();
    Sequence delayLoadOvraInterstitial(double time);
    Sequence ShowOvraInterstitial();

    // Banners.
    void HandleOnPrimaryBannerLoaded(const std::string& args);
    void HandleOnPrimaryBannerFailedToLoad(const AdError& error);
    void HandlePrimaryBannerClosed();
    void HandleAdLoaded(const std::string& args);
    void HandleAdFailedToLoad(const AdError& error);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    static void SetScreen(const Ref<GameObject>& screen, bool on);
    Sequence ShowBannerRountine();
    Sequence delayRequestBanner(double time);
    Sequence delayRquestAdaptiveOnCallBacks();

    // Rewarded video.
    void HandleRewardedAdLoaded();
    void HandlePrimaryRewardedFailedToLoad(const AdError& error);
    void HandlePrimaryEarnedReward(const AdReward& reward);
    void HandlePrimaryRewardedAdClosed();
    void HandlePrimaryRewardedAdFailedToShow(const AdError& error);
    void EndPrimaryVideoShow();
    Sequence delayRqtPrimaryVideo();
    Sequence delayLoadPrimaryVideo(double time, double firstWait);
    Sequence ShowPrimaryRewardedVideo();
    Sequence ShowOvraRewardedVideo();
    Sequence delayLoadOvraVideo(double time);
    BoundAction TakeVideoReward();
    Sequence delayRewardOnComplete(double time, BoundAction reward);
    Sequence delayUnloadCompleteAction(double time, std::uint64_t show);

    // Rewarded interstitial and app-open ad.
    void userEarnedRewardCallback(const AdReward& reward);
    void HandleAdFailedToPresent(const AdError& error);
    void HandleAdDidPresent();
    void HandleAdDidDismiss();
    void HandleRewardedPaidEvent(const AdValue& value);
    void RunRewardedInterstitialSkip();
    void DropRewardedInterstitial();
    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent(const AdError& error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidRecordImpression();
    void HandlePaidEvent(const AdValue& value);
    Sequence delayLoadRewardedInterstitial();
    Sequence RewardedInterstitialDelayLoad(double time);
    Sequence delayShowRewardInterstitial(std::uint64_t request);
    Sequence onRewardedInterstitialCompleteEventDelayed(double time, std::uint64_t request);
    Sequence onRewardedInterstitialSkippedEventDelayed(double time, std::uint64_t request, bool reload);
    Sequence unloadRewardedInterstitialAction(double time, std::uint64_t request);
    Sequence RunSkipLater(BoundAction skip);
    Sequence delayLoadAppOpen();

    bool m_duplicate = false;
    bool m_requestsStarted = false;
    double m_fullScreenComingUntil = -1.0;
    OvraAdsSdk* m_ovra = nullptr;
    bool m_ovraInitializing = false;

    // One request in flight per format: set while a request waits to go out or for its answer.
    bool m_interstitialRequestPending = false;
    bool m_videoRequestPending = false;
    bool m_rewardedInterstitialLoading = false;
    bool m_appOpenLoading = false;
    bool m_ovraInterstitialLoading = false;
    bool m_ovraVideoLoading = false;

    // The ad whose close or show failure has been handled, so a repeated notice starts no second reload.
    const void* m_interstitialEnded = nullptr;
    // Ovra: the show's end has been handled; a repeated completion is ignored.
    bool m_ovraInterstitialShowEnded = true;
    bool m_ovraVideoShowEnded = true;

    // Banners: the visibility last asked for, which a late load obeys.
    bool m_bannerWanted = false;
    bool m_bannerLoaded = false;
    bool m_adaptiveWanted = false;
    bool m_adaptiveLoaded = false;

    // Rewarded video: a show on its way to the screen; the show under way, whether its reward notice
    // came, whether it ended.
    std::uint64_t m_videoShow = 0;
    bool m_videoStarting = false;
    bool m_videoRewardNoticed = false;
    // Counts the primary rewarded ads made; the one whose reward has been taken.
    std::uint64_t m_videoAd = 0;
    std::uint64_t m_videoPaidAd = 0;
    bool m_videoShowEnded = true;

    // Rewarded interstitial: the request whose actions are stored, and whether it is still under way
    // (until exactly one of its actions has run).
    std::uint64_t m_riRequest = 0;
    bool m_riInProgress = false;
    const void* m_riShownAd = nullptr;
};

template <class Ad, class... Args>
auto MyAdsManager::Handler(std::shared_ptr<Ad> MyAdsManager::*field, void (MyAdsManager::*handle)(Args...)) {
    Ref<MyAdsManager> self(this);
    const void* ad = (this->*field).get();
    return [self, ad, field, handle](Args... args) {
        MyAdsManager* manager = self.get();
        if (manager != nullptr && (manager->*field).get() == ad) {
            (manager->*handle)(args...);
        }
    };
}

} // namespace tolva
