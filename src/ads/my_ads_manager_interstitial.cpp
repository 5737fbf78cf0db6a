/*
 * Shows interstitials from two sources, primary and Ovra, and replaces a used primary ad with a
 * fresh one. ShowInterstitialAds tries the source that adPriority prefers, falls back on the
 * other, and starts loading both if neither is ready. A primary ad goes round a loop: request,
 * delayed creation and load, delayed show, then destruction and a new request after it closes or
 * fails to show. The primaryInterstitial pointer steers this loop, since a request is accepted
 * only while it is empty.
 */
#include "ads/my_ads_manager.hpp"

namespace tolva {

void MyAdsManager::ShowInterstitialAds() {
    if (!isInternetAvailble()) {
        return;
    }
    if (adPriority == AdPriority::Primary) {
        if (isprimaryInterstitialLoaded()) {
            ShowPrimaryInterstitial();
        } else if (isOvraInterstitailLoaded) {
            StartCoroutine(ShowOvraInterstitial());
        } else {
            // No ad is shown by this call. The preferred source starts loading first: here primary
            // waits 0.2 s and Ovra 0.6 s, and the branch for the other priority swaps the two.
            StartCoroutine(DelayRequestPrimaryInterstitial(0.2));
            StartCoroutine(delayLoadOvraInterstitial(0.6));
        }
        return;
    }
    if (isOvraInterstitailLoaded) {
        StartCoroutine(ShowOvraInterstitial());
    } else if (isprimaryInterstitialLoaded()) {
        ShowPrimaryInterstitial();
    } else {
        StartCoroutine(DelayRequestPrimaryInterstitial(0.6));
        StartCoroutine(delayLoadOvraInterstitial(0.2));
    }
}

bool MyAdsManager::isInterstitialAdsLoaded() {
    return isInternetAvailble() && (isOvraInterstitailLoaded || isprimaryInterstitialLoaded());
}

bool MyAdsManager::isprimaryInterstitialLoaded() const {
    return primaryInterstitial != nullptr && primaryInterstitial->IsLoaded();
}

void MyAdsManager::RequestPrimaryInterstitial() {
    // The pointer stays empty during the wait in delayReqtPrimaryInterstitial, so the pending flag
    // is what turns away a second request in that gap.
    if (!primaryInterstitial && !m_interstitialRequestPending) {
        StartCoroutine(delayReqtPrimaryInterstitial());
    }
}

void MyAdsManager::ShowPrimaryInterstitial() {
    if (!isprimaryInterstitialLoaded()) {
        return;
    }
    HidePrimaryBanner();
    // The 0.1 equals the wait in ShowInterstitialDelay.
    ExpectFullScreenShow(0.1);
    StartCoroutine(ShowInterstitialDelay());
}

void MyAdsManager::loadOvraInterstitial() {
    if (!AdsForAboveThree || m_ovra == nullptr || m_ovraInterstitialLoading) {
        return;
    }
    m_ovraInterstitialLoading = true;
    m_ovra->Load(ovraInterstitalId, this);
}

void MyAdsManager::HandleOnInterstitalLoaded() {
    interRecheckCounter = 0;
}

void MyAdsManager::HandleOnInterstitialFailedToLoad(const AdError&) {
    // After a good load the counter is 0, so three failures in a row see 0, 1 and 2 and each start
    // a retry; the fourth sees 3 and stops. The retry uses ReqtInterstitialDelay because the
    // failed ad must be destroyed before a new request is accepted.
    if (interRecheckCounter <= 2) {
        StartCoroutine(ReqtInterstitialDelay());
        ++interRecheckCounter;
    }
}

void MyAdsManager::HandleOnInterstitialFailedToShow(const AdError&) {
    EndPrimaryInterstitialShow();
}

void MyAdsManager::HandleOnInterstitialClosed() {
    EndPrimaryInterstitialShow();
}

void MyAdsManager::EndPrimaryInterstitialShow() {
    // A close (or failure) that comes twice for one ad starts one reload.
    if (m_interstitialEnded == primaryInterstitial.get()) {
        return;
    }
    // The ended ad is remembered by its address alone, which is why creating a new ad has to clear
    // this marker.
    m_interstitialEnded = primaryInterstitial.get();
    StartCoroutine(ReqtInterstitialDelay());
}

// Each flag works once and is cleared only when its banner is asked for. If the other banner is
// showing, the flag stays set for a later interstitial.
void MyAdsManager::ApplyBannerRuleAfterInterstitial() {
    if (isShowBannerAfterInterCallBack && !isAdaptiveBannerShowing) {
        StartCoroutine(ShowBannerRountine());
        isShowBannerAfterInterCallBack = false;
    }
    if (isShowAdaptiveAfterInterCallBack && !isBannerShowing) {
        showAdaptiveBanner();
        isShowAdaptiveAfterInterCallBack = false;
    }
}

Sequence MyAdsManager::DelayRequestPrimaryInterstitial(double time) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    RequestPrimaryInterstitial();
}

Sequence MyAdsManager::delayReqtPrimaryInterstitial() {
    if (primaryInterstitial) {
        primaryInterstitial->Destroy();
        primaryInterstitial.reset();
    }
    m_interstitialRequestPending = true;
    co_await constantDelay_Zero_Two;
    m_interstitialRequestPending = false;
    // Another coroutine may have created an ad during the wait; that one is kept.
    if (primaryInterstitial) {
        co_return;
    }
    primaryInterstitial = PrimaryAdsSdk::Get().CreateInterstitialAd(primaryInterstitalId);
    // A new ad may be given the address of the destroyed one. Without this reset its close would
    // look like a repeat, and no reload would follow.
    m_interstitialEnded = nullptr;
    primaryInterstitial->OnAdLoaded.Subscribe(Handler(&MyAdsManager::primaryInterstitial, &MyAdsManager::HandleOnInterstitalLoaded));
    primaryInterstitial->OnAdFailedToLoad.Subscribe(
        Handler(&MyAdsManager::primaryInterstitial, &MyAdsManager::HandleOnInterstitialFailedToLoad));
    primaryInterstitial->OnAdClosed.Subscribe(Handler(&MyAdsManager::primaryInterstitial, &MyAdsManager::HandleOnInterstitialClosed));
    primaryInterstitial->OnAdFailedToShow.Subscribe(
        Handler(&MyAdsManager::primaryInterstitial, &MyAdsManager::HandleOnInterstitialFailedToShow));
    primaryInterstitial->LoadAd(AdRequest{});
}

Sequence MyAdsManager::ShowInterstitialDelay() {
    const WaitForSecondsRealtime wait{0.1};
    co_await wait;
    // The ad may have been destroyed during the wait.
    if (primaryInterstitial) {
        primaryInterstitial->Show();
    }
}

Sequence MyAdsManager::ReqtInterstitialDelay() {
    co_await constantDelay_Zero_Two;
    if (primaryInterstitial) {
        primaryInterstitial->Destroy();
        primaryInterstitial.reset();
    }
    // This only starts the delayed request, so the banner rule below runs without waiting for the
    // new ad.
    StartCoroutine(DelayRequestPrimaryInterstitial(0.6));
    ApplyBannerRuleAfterInterstitial();
}

Sequence MyAdsManager::delayLoadOvraInterstitial(double time) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    loadOvraInterstitial();
}

Sequence MyAdsManager::ShowOvraInterstitial() {
    HidePrimaryBanner();
    ExpectFullScreenShow(0.2);
    co_await constantDelay_Zero_Two;
    if (m_ovra != nullptr) {
        // Lowered only when Show is really called, so a missing m_ovra leaves the flag as it was.
        m_ovraInterstitialShowEnded = false;
        m_ovra->Show(ovraInterstitalId, this);
    }
}

} // namespace tolva
