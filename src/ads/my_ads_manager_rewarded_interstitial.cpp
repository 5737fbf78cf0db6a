/*
 * Loads and shows two full-screen formats, the rewarded interstitial and the app-open ad, each
 * held in one pointer that a load callback fills. Showing a rewarded interstitial stores a reward
 * and a skip action, takes a new number from m_riRequest and presents the ad after a short wait.
 * The ad's events then start delayed coroutines that carry this number and give up if a newer
 * request has begun. m_riInProgress stays set from the moment a request is accepted until one of
 * its actions is about to run. The app-open ad carries no actions and depends on the remote
 * switches instead.
 */
#include "ads/my_ads_manager.hpp"

#include "ads/ads_remote_config_manager.hpp"
#include "platform/io/log.hpp"

namespace tolva {

namespace {

// After a dismissal the skip action waits this long, so that a reward notice the network sends after
// the close (within its documented limit) still wins.
constexpr double kSkipAfterDismissal = PrimaryAdsSdk::kLongestRewardDelay + 0.1;

// Without a remote config instance app-open ads are allowed; with one, its app-open switch must be
// on and ads must not be hidden.
bool AppOpenAllowed() {
    const AdsRemoteConfigManager* switches = AdsRemoteConfigManager::Instance.get();
    return switches == nullptr || (switches->isShowAppOpen(PlaceholderName::AppOpenAd) && !switches->IsHideAd());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Rewarded interstitial. Every request ends with exactly one of its two actions: the reward when the
// network reports it, else the skip, also when the ad never comes up.

void MyAdsManager::RequestPrimaryRewardedInterstitial() {
    if (!AdsForThreeGB) {
        return;
    }
    // The old ad goes even when a load is already under way, so no ad is ready until an answer
    // brings one.
    DropRewardedInterstitial();
    if (!m_rewardedInterstitialLoading) {
        // Raised before the coroutine starts, so it covers the coroutine's wait as well as the
        // load; the answer lowers it.
        m_rewardedInterstitialLoading = true;
        StartCoroutine(delayLoadRewardedInterstitial());
    }
}

bool MyAdsManager::isRewardedInterstitialAdReady() {
    // The pointer stays set while an ad is on screen, so the progress flag is needed to rule that
    // ad out.
    return isInternetAvailble() && rewardedInterstitialAd != nullptr && !m_riInProgress;
}

void MyAdsManager::ShowRewardedInterstitialAd(BoundAction RewardFuction, BoundAction skipFunction) {
    HidePrimaryBanner();
    if (isAdaptiveBannerShowing) {
        hideAdaptiveBanner();
    }
    if (m_riInProgress) {
        // The ad under way keeps its actions; this request is answered with its skip.
        Debug::LogWarning("ads: a rewarded interstitial is already under way; the new request is skipped");
        StartCoroutine(RunSkipLater(std::move(skipFunction)));
        return;
    }
    onRewardedInterstitialCompleteAction = std::move(RewardFuction);
    onRewardedInterstitialSkipAction = std::move(skipFunction);
    m_riInProgress = true;
    ExpectFullScreenShow(0.2);
    // The new number cuts off leftovers: if the last request was 4, this one is 5, and a coroutine
    // still holding 4 finds the mismatch and ends.
    StartCoroutine(delayShowRewardInterstitial(++m_riRequest));
}

// Runs no action; it only clears the stored ones, and only if no request is in progress.
// ShowRewardedVideo passes this as its skip action.
void MyAdsManager::unloadingActionsOnSKip() {
    StartCoroutine(unloadRewardedInterstitialAction(0.0, m_riRequest));
}

void MyAdsManager::RunRewardedInterstitialSkip() {
    // The action is moved out and all the state cleared before it is called. A skip that itself
    // asks for a new show is then accepted, and its fresh actions are not wiped afterwards by this
    // method.
    BoundAction skip = std::move(onRewardedInterstitialSkipAction);
    onRewardedInterstitialSkipAction = {};
    onRewardedInterstitialCompleteAction = {};
    m_riInProgress = false;
    skip();
}

void MyAdsManager::DropRewardedInterstitial() {
    if (rewardedInterstitialAd) {
        rewardedInterstitialAd->Destroy();
        rewardedInterstitialAd.reset();
    }
}

void MyAdsManager::userEarnedRewardCallback(const AdReward&) {
    // Turns away repeated notices and those that come after the request has ended.
    if (isRewardedInterstitialGranted || !m_riInProgress || !onRewardedInterstitialCompleteAction) {
        return;
    }
    // Set at once, though the reward is paid 0.1 s later, so that a skip falling due in between
    // stands down.
    isRewardedInterstitialGranted = true;
    StartCoroutine(onRewardedInterstitialCompleteEventDelayed(0.1, m_riRequest));
}

void MyAdsManager::HandleAdFailedToPresent(const AdError&) {
    ++rewardedInterstitialRequestCount;
    // The delayed skip started below gives up if this flag is set, so a failed ad must clear it.
    isRewardedInterstitialGranted = false;
    isRewardedInterstitialShown = false;
    Debug::Log("Rewarded interstitial ad has failed to present.");
    // A failed ad is dropped at once; the count limits only how often a new one is asked for.
    DropRewardedInterstitial();
    // The request is answered with its skip in any case. Only the reload depends on the count:
    // failures 1 to 3 ask for a new ad, the fourth does not.
    StartCoroutine(onRewardedInterstitialSkippedEventDelayed(0.2, m_riRequest, rewardedInterstitialRequestCount <= 3));
}

void MyAdsManager::HandleAdDidPresent() {
    Debug::Log("Rewarded interstitial ad has presented.");
}

void MyAdsManager::HandleAdDidDismiss() {
    // The ad is kept until the skip runs: a reward notice after the close must still reach us.
    isRewardedInterstitialShown = false;
    // If the reward is already granted, its own coroutine pays it, drops the ad and reloads, so
    // nothing is left to do here.
    if (m_riInProgress && !isRewardedInterstitialGranted) {
        StartCoroutine(onRewardedInterstitialSkippedEventDelayed(kSkipAfterDismissal, m_riRequest, true));
    }
}

void MyAdsManager::HandleRewardedPaidEvent(const AdValue&) {
    Debug::Log("Rewarded interstitial ad has received a paid event.");
}

Sequence MyAdsManager::delayLoadRewardedInterstitial() {
    co_await constantDelay_Zero_Two;
    Ref<MyAdsManager> self(this);
    auto answer = [self](std::shared_ptr<PrimaryRewardedInterstitialAd> ad, const std::optional<AdError>& error) {
        // The answer may come after this manager is gone, so the reference is tested before any
        // member is touched.
        if (!self) {
            return;
        }
        // Lowered on failure too, or no later load could ever start.
        self->m_rewardedInterstitialLoading = false;
        if (!error && ad) {
            self->rewardedInterstitialAd = std::move(ad);
        }
    };
    PrimaryAdsSdk::Get().LoadRewardedInterstitialAd(primaryRewardedInterstitalId, AdRequest{}, answer);
}

Sequence MyAdsManager::RewardedInterstitialDelayLoad(double time) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    RequestPrimaryRewardedInterstitial();
}

Sequence MyAdsManager::delayShowRewardInterstitial(std::uint64_t request) {
    co_await constantDelay_Zero_Two;
    if (request != m_riRequest) {
        co_return;
    }
    // Tested after the wait because the ad or the connection may have been lost since the request.
    // The caller still gets its skip.
    if (!rewardedInterstitialAd || !isInternetAvailble()) {
        RunRewardedInterstitialSkip();
        co_return;
    }
    // A value left from the previous request would block both the reward and the skip of this one.
    isRewardedInterstitialGranted = false;
    isRewardedInterstitialShown = true;
    auto field = &MyAdsManager::rewardedInterstitialAd;
    rewardedInterstitialAd->OnAdFailedToPresentFullScreenContent.Subscribe(
        Handler(field, &MyAdsManager::HandleAdFailedToPresent));
    rewardedInterstitialAd->OnAdDidPresentFullScreenContent.Subscribe(Handler(field, &MyAdsManager::HandleAdDidPresent));
    rewardedInterstitialAd->OnAdDidDismissFullScreenContent.Subscribe(Handler(field, &MyAdsManager::HandleAdDidDismiss));
    rewardedInterstitialAd->OnPaidEvent.Subscribe(Handler(field, &MyAdsManager::HandleRewardedPaidEvent));
    rewardedInterstitialAd->Show(Handler(field, &MyAdsManager::userEarnedRewardCallback));
}

Sequence MyAdsManager::onRewardedInterstitialCompleteEventDelayed(double time, std::uint64_t request) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    if (request != m_riRequest || !onRewardedInterstitialCompleteAction) {
        co_return;
    }
    BoundAction reward = std::move(onRewardedInterstitialCompleteAction);
    onRewardedInterstitialCompleteAction = {};
    onRewardedInterstitialSkipAction = {};
    // Lowered before the reward runs, so that a new show requested from inside the reward is not
    // refused as already under way.
    m_riInProgress = false;
    Debug::Log("ads: the rewarded interstitial's reward is paid");
    reward();
    // Works once per request: the banner comes back only after a paid reward, since the skip path
    // clears this flag without showing anything.
    if (isShowBannerAfterRewardedInter) {
        StartCoroutine(ShowBannerRountine());
        isShowBannerAfterRewardedInter = false;
    }
    // The watched ad is done with, even if its dismissal is still to come.
    DropRewardedInterstitial();
    StartCoroutine(unloadRewardedInterstitialAction(0.2, request));
    StartCoroutine(RewardedInterstitialDelayLoad(0.6));
}

// Shared by dismissal and failed presentation, which differ in how long they wait and whether a
// reload follows. If it gives up because of a granted reward, the reward's coroutine does the
// clean-up.
Sequence MyAdsManager::onRewardedInterstitialSkippedEventDelayed(double time, std::uint64_t request, bool reload) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    // A reward notice that came meanwhile wins over the dismissal.
    if (request != m_riRequest || !m_riInProgress || isRewardedInterstitialGranted) {
        co_return;
    }
    RunRewardedInterstitialSkip();
    isShowBannerAfterRewardedInter = false;
    DropRewardedInterstitial();
    StartCoroutine(unloadRewardedInterstitialAction(0.2, request));
    if (reload) {
        StartCoroutine(RewardedInterstitialDelayLoad(0.6));
    }
}

// Takes the action as a parameter because the stored members belong to the request under way,
// which must not lose them.
Sequence MyAdsManager::RunSkipLater(BoundAction skip) {
    co_await constantDelay_Zero_Two;
    skip();
}

// The progress test matters when the number is still current: a clean-up that falls due during a
// running show must not take that show's actions away.
Sequence MyAdsManager::unloadRewardedInterstitialAction(double time, std::uint64_t request) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    // Only the actions of the request this was started for; a newer request keeps its own.
    if (request == m_riRequest && !m_riInProgress) {
        onRewardedInterstitialCompleteAction = {};
        onRewardedInterstitialSkipAction = {};
    }
}

// ---------------------------------------------------------------------------------------------------------------
// App-open ad

void MyAdsManager::LoadOpenAppAd() {
    // An ad already held does not prevent a new load. A good answer replaces it, a failed one
    // leaves it in place.
    if (!AppOpenAllowed() || m_appOpenLoading) {
        return;
    }
    m_appOpenLoading = true;
    Ref<MyAdsManager> self(this);
    auto answer = [self](std::shared_ptr<PrimaryAppOpenAd> ad, const std::optional<AdError>& error) {
        if (!self) {
            return;
        }
        self->m_appOpenLoading = false;
        if (!error && ad) {
            self->primaryOpenAppAd = std::move(ad);
        }
    };
    PrimaryAdsSdk::Get().LoadAppOpenAd(primaryOpenAppAdsId, appOpenOrientation, AdRequest{}, answer);
}

void MyAdsManager::ShowOpenAppAdIfAvailable() {
    // isShowingAd is raised by the present event and lowered by the dismissal, so no second show
    // starts in between.
    if (!AppOpenAllowed() || !primaryOpenAppAd || isShowingAd) {
        return;
    }
    auto field = &MyAdsManager::primaryOpenAppAd;
    primaryOpenAppAd->OnAdDidDismissFullScreenContent.Subscribe(
        Handler(field, &MyAdsManager::HandleAdDidDismissFullScreenContent));
    primaryOpenAppAd->OnAdFailedToPresentFullScreenContent.Subscribe(
        Handler(field, &MyAdsManager::HandleAdFailedToPresentFullScreenContent));
    primaryOpenAppAd->OnAdDidPresentFullScreenContent.Subscribe(
        Handler(field, &MyAdsManager::HandleAdDidPresentFullScreenContent));
    primaryOpenAppAd->OnAdDidRecordImpression.Subscribe(Handler(field, &MyAdsManager::HandleAdDidRecordImpression));
    primaryOpenAppAd->OnPaidEvent.Subscribe(Handler(field, &MyAdsManager::HandlePaidEvent));
    primaryOpenAppAd->Show();
}

void MyAdsManager::HandleAdDidDismissFullScreenContent() {
    // The used ad is let go, so nothing can be shown until another load succeeds; none is started
    // here.
    primaryOpenAppAd.reset();
    isShowingAd = false;
}

void MyAdsManager::HandleAdFailedToPresentFullScreenContent(const AdError&) {
    primaryOpenAppAd.reset();
    // The count rises with each retry. Starting from 0, three failures in turn each start a
    // reload, and with the count at 3 the next one does not.
    if (appOpenAdLoadCount <= 2) {
        StartCoroutine(delayLoadAppOpen());
    }
}

void MyAdsManager::HandleAdDidPresentFullScreenContent() {
    isShowingAd = true;
}

void MyAdsManager::HandleAdDidRecordImpression() {}

void MyAdsManager::HandlePaidEvent(const AdValue&) {}

Sequence MyAdsManager::delayLoadAppOpen() {
    co_await constantDelay_Zero_Two;
    LoadOpenAppAd();
    // Counted even if LoadOpenAppAd returned without loading, so retries refused by the switches
    // use up the limit too.
    ++appOpenAdLoadCount;
}

} // namespace tolva
