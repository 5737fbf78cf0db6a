/*
 * Runs the primary and the adaptive banner on one pattern: a show call records that the banner is
 * wanted and creates its view if there is none, and the load callback then decides whether it
 * appears. For each banner a wanted flag holds the last request, a loaded flag is raised by the
 * load callback, and a showing flag is raised only when both are true. The matching screen object
 * is switched on together with the showing flag. A request does nothing while a view is held, so
 * the pointer has to be empty before a new view can be made.
 */
#include "ads/my_ads_manager.hpp"

#include "platform/io/log.hpp"

namespace tolva {

// The visibility last asked for is remembered: a load that comes in after a hide leaves the banner
// hidden and its black screen off, and a show always shows an existing view.

void MyAdsManager::SetScreen(const Ref<GameObject>& screen, bool on) {
    // A screen that is not set is skipped, so callers need not check for one.
    if (screen) {
        screen->SetActive(on);
    }
}

void MyAdsManager::ShowPrimaryBanner() {
    // Offline the call ends before the wish is recorded, so this show is not made up for once the
    // connection returns.
    if (!isInternetAvailble()) {
        return;
    }
    // Must come before the request below, which hides a new view when no banner is wanted.
    m_bannerWanted = true;
    if (!primaryBannerView) {
        RequestAndShowPrimaryBanner(bannerPosition);
        return;
    }
    primaryBannerView->Show();
    // A view that is still loading leaves the flag and the screen alone;
    // HandleOnPrimaryBannerLoaded sets both when the ad arrives.
    if (m_bannerLoaded) {
        isBannerShowing = true;
        SetScreen(simpleBanner, true);
    }
}

void MyAdsManager::HidePrimaryBanner() {
    // Cleared without checking for internet or a view, so a hide also counts offline and before
    // the first request.
    m_bannerWanted = false;
    SetScreen(simpleBanner, false);
    if (primaryBannerView) {
        primaryBannerView->Hide();
        isBannerShowing = false;
    }
}

// While a view exists the call ends at once, so the position passed in matters only when a view is
// created.
void MyAdsManager::RequestAndShowPrimaryBanner(AdPosition _adPosition) {
    if (primaryBannerView) {
        return;
    }
    m_bannerLoaded = false;
    primaryBannerView = PrimaryAdsSdk::Get().CreateBannerView(primaryBannerId, AdSize::Banner(), _adPosition);
    // The handlers are attached before LoadAd, so no answer to the load can be missed.
    primaryBannerView->OnAdLoaded.Subscribe(Handler(&MyAdsManager::primaryBannerView, &MyAdsManager::HandleOnPrimaryBannerLoaded));
    primaryBannerView->OnAdFailedToLoad.Subscribe(
        Handler(&MyAdsManager::primaryBannerView, &MyAdsManager::HandleOnPrimaryBannerFailedToLoad));
    primaryBannerView->OnAdClosed.Subscribe(Handler(&MyAdsManager::primaryBannerView, &MyAdsManager::HandlePrimaryBannerClosed));
    if (!m_bannerWanted) {
        primaryBannerView->Hide();
    }
    primaryBannerView->LoadAd(AdRequest{});
}

// Can load the banner ahead of time: with no show wanted, the view is hidden but still loads,
// ready for a later show.
void MyAdsManager::RequestCallPrimaryBanner() {
    RequestAndShowPrimaryBanner(bannerPosition);
}

void MyAdsManager::HandleOnPrimaryBannerLoaded(const std::string& args) {
    Debug::Log("Banner Loaded: " + args);
    bannerRecheckCounter = 0;
    // Set even if the banner then stays hidden, so the next show can switch the screen on at once.
    m_bannerLoaded = true;
    if (!m_bannerWanted) {
        primaryBannerView->Hide();
        return;
    }
    isBannerShowing = true;
    SetScreen(simpleBanner, true);
}

void MyAdsManager::HandleOnPrimaryBannerFailedToLoad(const AdError&) {
    SetScreen(simpleBanner, false);
    if (bannerRecheckCounter <= 2) {
        StartCoroutine(delayRequestBanner(0.2));
        ++bannerRecheckCounter;
    }
}

void MyAdsManager::HandlePrimaryBannerClosed() {
    Debug::Log("Banner Closed event received.");
    isBannerShowing = false;
    SetScreen(simpleBanner, false);
    StartCoroutine(delayRequestBanner(0.2));
}

void MyAdsManager::showAdaptiveBanner() {
    if (!isInternetAvailble()) {
        return;
    }
    m_adaptiveWanted = true;
    if (!adaptiveBannerView) {
        RequestAdaptiveBanner();
        return;
    }
    adaptiveBannerView->Show();
    if (m_adaptiveLoaded) {
        isAdaptiveBannerShowing = true;
        SetScreen(adaptiveBannerScreen, true);
    }
}

void MyAdsManager::hideAdaptiveBanner() {
    m_adaptiveWanted = false;
    SetScreen(adaptiveBannerScreen, false);
    if (adaptiveBannerView) {
        adaptiveBannerView->Hide();
        isAdaptiveBannerShowing = false;
    }
}

void MyAdsManager::RequestAdaptiveBanner() {
    // The connection is checked here too, because delayRquestAdaptiveOnCallBacks calls this
    // without going through showAdaptiveBanner.
    if (!isInternetAvailble() || adaptiveBannerView) {
        return;
    }
    m_adaptiveLoaded = false;
    // The size is fixed when the view is created, so a change of _BannerType has no effect until
    // the next view.
    const AdSize size = _BannerType == adaptiveBanner::Adaptive ? AdSize::MediumRectangle() : AdSize::Banner();
    adaptiveBannerView = PrimaryAdsSdk::Get().CreateBannerView(primaryAdaptiveId, size, adaptiveBannerPosition);
    adaptiveBannerView->OnAdLoaded.Subscribe(Handler(&MyAdsManager::adaptiveBannerView, &MyAdsManager::HandleAdLoaded));
    adaptiveBannerView->OnAdFailedToLoad.Subscribe(Handler(&MyAdsManager::adaptiveBannerView, &MyAdsManager::HandleAdFailedToLoad));
    adaptiveBannerView->OnAdOpening.Subscribe(Handler(&MyAdsManager::adaptiveBannerView, &MyAdsManager::HandleAdOpened));
    adaptiveBannerView->OnAdClosed.Subscribe(Handler(&MyAdsManager::adaptiveBannerView, &MyAdsManager::HandleAdClosed));
    if (!m_adaptiveWanted) {
        adaptiveBannerView->Hide();
    }
    adaptiveBannerView->LoadAd(AdRequest{});
}

void MyAdsManager::HandleAdLoaded(const std::string&) {
    Debug::Log("HandleAdLoaded event received");
    m_adaptiveLoaded = true;
    if (!m_adaptiveWanted) {
        adaptiveBannerView->Hide();
        return;
    }
    isAdaptiveBannerShowing = true;
    SetScreen(adaptiveBannerScreen, true);
}

void MyAdsManager::HandleAdFailedToLoad(const AdError&) {
    SetScreen(adaptiveBannerScreen, false);
    Debug::Log("HandleFailedToReceiveAd event received with message: ");
}

void MyAdsManager::HandleAdOpened() {
    Debug::Log("HandleAdOpened event received");
}

void MyAdsManager::HandleAdClosed() {
    Debug::Log("HandleAdClosed event received");
    isAdaptiveBannerShowing = false;
    SetScreen(adaptiveBannerScreen, false);
    StartCoroutine(delayRquestAdaptiveOnCallBacks());
}

void MyAdsManager::HandleAdLeftApplication() {
    Debug::Log("HandleAdLeftApplication event received");
}

// ShowPrimaryBanner checks the connection after the wait, not when this is started.
Sequence MyAdsManager::ShowBannerRountine() {
    co_await constantDelay_Zero_Two;
    ShowPrimaryBanner();
}

Sequence MyAdsManager::delayRequestBanner(double time) {
    const WaitForSecondsRealtime wait{time};
    co_await wait;
    if (isBannerShowing) {
        RequestAndShowPrimaryBanner(bannerPosition);
    }
}

Sequence MyAdsManager::delayRquestAdaptiveOnCallBacks() {
    const WaitForSecondsRealtime wait{0.1};
    co_await wait;
    // After the wait the close callback has returned, so the view is not destroyed inside its own
    // event. The pointer must be emptied as well, or RequestAdaptiveBanner would refuse to make a
    // new view.
    if (adaptiveBannerView) {
        adaptiveBannerView->Destroy();
        adaptiveBannerView.reset();
    }
    co_await wait;
    if (isAdaptiveBannerShowing) {
        RequestAdaptiveBanner();
    }
}

} // namespace tolva
