#include "ads/my_ads_manager.hpp"

#include "platform/io/log.hpp"

#include <algorithm>

namespace tolva {

namespace {

// How long after a primary close a reward notice may still come, with a frame to spare: until then a
// closed video is neither given up nor destroyed.
constexpr double kRewardWindow = PrimaryAdsSdk::kLongestRewardDelay + 0.05;

} // namespace

void MyAdsManager::ShowRewardedVideo(BoundAction rewardedFuction) {
    if (!isInternetAvailble()) {
        return;
    }
    if (AdsForAboveThree) {
        // The video on screen keeps the action it is paying for.
        if (m_videoStarting || !m_videoShowEnded || !m_ovraVideoShowEnded) {
            Debug::LogWarning("ads: a rewarded video is already under way; the new request is dropped");
            return;
        }
        onRewardedVideoAdsCompleteAction = std::move(rewardedFuction);
        // A new show from here on: the clean-up of an earlier one leaves this action alone.
        ++m_videoShow;
        m_videoRewardNoticed = false;
        const bool primaryFirst = adPriority == AdPriority::Primary;
        if (primaryFirst && IsPrimaryRewardedVideoAvailable()) {
            m_videoStarting = true;
            StartCoroutine(ShowPrimaryRewardedVideo());
        } else if (isOvraVideoReady()) {
            m_videoStarting = true;
            StartCoroutine(ShowOvraRewardedVideo());
        } else if (!primaryFirst && IsPrimaryRewardedVideoAvailable()) {
            m_videoStarting = true;
            StartCoroutine(ShowPrimaryRewardedVideo());
        } else {
            StartCoroutine(delayLoadPrimaryVideo(primaryFirst ? 0.3 : 0.6, 0.2));
            StartCoroutine(delayLoadOvraVideo(primaryFirst ? 0.6 : 0.3));
        }
        return;
    }
    if (AdsForThreeGB) {
        if (isInternetAvailble() && rewardedInterstitialAd) {
            isShowBannerAfterRewardedInter = true;
            ShowRewardedInterstitialAd(std::move(rewardedFuction), BoundAction(this, [this] { unloadingActionsOnSKip(); }));
        }
        return;
    }
    Debug::Log("no video ad to show");
}

bool MyAdsManager::IsRewardedVideoesAvailable() {
    if (!isInternetAvailble()) {
        return false;
    }
    if (AdsForAboveThree) {
        return IsPrimaryRewardedVideoAvailable() || isOvraVideoReady();
    }
    if (AdsForThreeGB) {
        return isRewardedInterstitialAdReady();
    }
    return false;
}

bool MyAdsManager::IsPrimaryRewardedVideoAvailable() const {
    return AdsForAboveThree && primaryRewardBasedVideo != nullptr && primaryRewardBasedVideo->IsLoaded();
}

bool MyAdsManager::isOvraVideoReady() const {
    return AdsForAboveThree && isOvraRewardedVideoLoaded;
}

void MyAdsManager::RequestPrimaryRewardedVideo() {
    if (AdsForThreeGB && !primaryRewardBasedVideo && !m_videoRequestPending) {
        StartCoroutine(delayRqtPrimaryVideo());
    }
}

void MyAdsManager::loadOvraRewardedVideo() {
    if (!AdsForAboveThree || m_ovra == nullptr || m_ovraVideoLoading) {
        return;
    }
    m_ovraVideoLoading = true;
    m_ovra->Load(ovraRewardedId, this);
}

void MyAdsManager::HandleRewardedAdLoaded() {
    primaryVedioCheckCount = 0;
}

void MyAdsManager::HandlePrimaryRewardedFailedToLoad(const AdError&) {
    ++primaryVedioCheckCount;
    if (primaryVedioCheckCount <= 2) {
        StartCoroutine(delayLoadPrimaryVideo(0.6, 0.2));
    }
}

void MyAdsManager::HandlePrimaryEarnedReward(const AdReward&) {
    // One reward per shown ad, however often the network repeats the notice.
    if (m_videoPaidAd == m_videoAd) {
        return;
    }
    m_videoPaidAd = m_videoAd;
    m_videoRewardNoticed = true;
    StartCoroutine(delayRewardOnComplete(0.2, TakeVideoReward()));
    StartCoroutine(delayLoadPrimaryVideo(1.0, 0.2));
}

void MyAdsManager::HandlePrimaryRewardedAdClosed() {
    EndPrimaryVideoShow();
}

void MyAdsManager::HandlePrimaryRewardedAdFailedToShow(const AdError&) {
    EndPrimaryVideoShow();
}

void MyAdsManager::EndPrimaryVideoShow() {
    if (m_videoShowEnded) {
        return;
    }
    m_videoShowEnded = true;
    StartCoroutine(delayUnloadCompleteAction(0.5, m_videoShow));
    // The ad is kept until its reward notice could still come.
    StartCoroutine(delayLoadPrimaryVideo(1.0, m_videoRewardNoticed ? 0.2 : std::max(0.2, kRewardWindow)));
    if (!isAdaptiveBannerShowing) {
        StartCoroutine(ShowBannerRountine());
    }
}

Sequence MyAdsManager::delayRqtPrimaryVideo() {
    m_videoRequestPending = true;
    co_await constantDelay_Zero_Two;
    m_videoRequestPending = false;
    if (primaryRewardBasedVideo) {
        co_return;
    }
    primaryRewardBasedVideo = PrimaryAdsSdk::Get().CreateRewardedAd(primaryRewardedId);
    ++m_videoAd;
    primaryRewardBasedVideo->OnAdLoaded.Subscribe(Handler(&MyAdsManager::primaryRewardBasedVideo, &MyAdsManager::HandleRewardedAdLoaded));
    primaryRewardBasedVideo->OnAdFailedToLoad.Subscribe(
        Handler(&MyAdsManager::primaryRewardBasedVideo, &MyAdsManager::HandlePrimaryRewardedFailedToLoad));
    primaryRewardBasedVideo->OnUserEarnedReward.Subscribe(
        Handler(&MyAdsManager::primaryRewardBasedVideo, &MyAdsManager::HandlePrimaryEarnedReward));
    primaryRewardBasedVideo->OnAdClosed.Subscribe(
        Handler(&MyAdsManager::primaryRewardBasedVideo, &MyAdsManager::HandlePrimaryRewardedAdClosed));
    primaryRewardBasedVideo->OnAdFailedToShow.Subscribe(
        Handler(&MyAdsManager::primaryRewardBasedVideo, &MyAdsManager::HandlePrimaryRewardedAdFailedToShow));
    primaryRewardBasedVideo->LoadAd(AdRequest{});
}

Sequence MyAdsManager::delayLoadPrimaryVideo(double time, double firstWait) {
    const WaitForSecondsRealtime before{firstWait};
    co_await before;
    // A video still on its way to the screen is not pulled from under it.
    if (primaryRewardBasedVideo && m_videoShowEnded) {
        primaryRewardBasedVideo->Destroy();
        primaryRewardBasedVideo.reset();
    }
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    RequestPrimaryRewardedVideo();
}

Sequence MyAdsManager::ShowPrimaryRewardedVideo() {
    HidePrimaryBanner();
    ExpectFullScreenShow(0.2);
    if (isAdaptiveBannerShowing) {
        hideAdaptiveBanner();
    }
    co_await constantDelay_Zero_Two;
    m_videoStarting = false;
    if (IsPrimaryRewardedVideoAvailable() && m_videoShowEnded) {
        m_videoShowEnded = false;
        primaryRewardBasedVideo->Show();
        co_return;
    }
    co_await constantDelay_Zero_Two;
    RequestPrimaryRewardedVideo();
}

Sequence MyAdsManager::ShowOvraRewardedVideo() {
    HidePrimaryBanner();
    ExpectFullScreenShow(0.2);
    if (isAdaptiveBannerShowing) {
        hideAdaptiveBanner();
    }
    co_await constantDelay_Zero_Two;
    m_videoStarting = false;
    if (m_ovra != nullptr) {
        m_ovraVideoShowEnded = false;
        m_ovra->Show(ovraRewardedId, this);
    }
}

Sequence MyAdsManager::delayLoadOvraVideo(double time) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    loadOvraRewardedVideo();
}

BoundAction MyAdsManager::TakeVideoReward() {
    // The reward belongs to the action pending when the notice came; a request made meanwhile keeps
    // its own for its own show.
    BoundAction reward = std::move(onRewardedVideoAdsCompleteAction);
    onRewardedVideoAdsCompleteAction = {};
    return reward;
}

Sequence MyAdsManager::delayRewardOnComplete(double time, BoundAction reward) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    if (reward) {
        Debug::Log("ads: the rewarded video's reward is paid");
        reward();
    }
}

Sequence MyAdsManager::delayUnloadCompleteAction(double time, std::uint64_t show) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    // A reward notice of this show, however late within the network's limit, keeps its reward; a
    // later show keeps the action it was asked with.
    if (show != m_videoShow || m_videoRewardNoticed) {
        co_return;
    }
    onRewardedVideoAdsCompleteAction = {};
}

} // namespace tolva
