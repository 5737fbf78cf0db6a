#pragma once

// The primary ad network's client SDK as the game sees it: interstitials, banner views, rewarded ads,
// rewarded interstitials and app-open ads. A real network's adapter implements these classes and is
// installed with PrimaryAdsSdk::Install; without one the simulated network of SimulatedAdNetworks answers.
//
// Every notice comes on the main thread, in a later frame than the call that caused it, after the
// caller has had the chance to subscribe, at one fixed point of the frame: right after the timed
// sequences and delayed calls resume (frame step 5), before LateUpdate. Once Destroy() has been called
// an ad raises no more notices; an ad destroyed while it is on screen stays there until it is closed.
//
// While a full-screen ad is up the game stands still (time scale 0, audio paused), as a phone's game
// does under the network's own ad screen; its close puts back the time scale and audio pause that were
// in force when its show began. The ad manager relies on this and never touches either itself.

#include "platform/kits/services/ad_notice.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// In device-independent pixels.
struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize Banner() { return {320, 50}; }
    static constexpr AdSize MediumRectangle() { return {300, 250}; }
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// A default request: no targeting, no extras.
struct AdRequest {};

// The network's error codes.
enum class AdErrorCode { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3, AdNotReady = 4,
                         AlreadyShowing = 5 };

struct AdError {
    AdErrorCode code = AdErrorCode::InternalError;
    std::string message;
};

struct AdReward {
    std::string type;
    double amount = 0.0;
};

// A paid event: what the impression earned.
struct AdValue {
    long long valueMicros = 0;
    std::string currencyCode;
};

class PrimaryInterstitialAd {
public:
    virtual ~PrimaryInterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    AdNotice<> OnAdLoaded;
    AdNotice<const AdError&> OnAdFailedToLoad;
    AdNotice<> OnAdClosed;
    AdNotice<const AdError&> OnAdFailedToShow;
};

class PrimaryBannerView {
public:
    virtual ~PrimaryBannerView() = default;
    // A loaded view is on screen unless it has been hidden; every refresh raises OnAdLoaded again.
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;

    // The argument tells what was loaded, for the log.
    AdNotice<const std::string&> OnAdLoaded;
    AdNotice<const AdError&> OnAdFailedToLoad;
    AdNotice<> OnAdOpening;
    AdNotice<> OnAdClosed;
};

class PrimaryRewardedAd {
public:
    virtual ~PrimaryRewardedAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    AdNotice<> OnAdLoaded;
    AdNotice<const AdError&> OnAdFailedToLoad;
    AdNotice<const AdReward&> OnUserEarnedReward;
    AdNotice<> OnAdClosed;
    AdNotice<const AdError&> OnAdFailedToShow;
};

// Handed over loaded by PrimaryAdsSdk::LoadRewardedInterstitialAd.
class PrimaryRewardedInterstitialAd {
public:
    virtual ~PrimaryRewardedInterstitialAd() = default;
    virtual void Show(std::function<void(const AdReward&)> userEarnedReward) = 0;
    virtual void Destroy() = 0;

    AdNotice<const AdError&> OnAdFailedToPresentFullScreenContent;
    AdNotice<> OnAdDidPresentFullScreenContent;
    AdNotice<> OnAdDidDismissFullScreenContent;
    AdNotice<const AdValue&> OnPaidEvent;
};

// Handed over loaded by PrimaryAdsSdk::LoadAppOpenAd.
class PrimaryAppOpenAd {
public:
    virtual ~PrimaryAppOpenAd() = default;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    AdNotice<> OnAdDidDismissFullScreenContent;
    AdNotice<const AdError&> OnAdFailedToPresentFullScreenContent;
    AdNotice<> OnAdDidPresentFullScreenContent;
    AdNotice<> OnAdDidRecordImpression;
    AdNotice<const AdValue&> OnPaidEvent;
};

class PrimaryAdsSdk {
public:
    // The primary network's reward notice of a show comes at most this long after that show's close
    // notice (and never before the ad has been presented). Waits that decide "no reward came" use it.
    static constexpr double kLongestRewardDelay = 0.4;

    virtual ~PrimaryAdsSdk() = default;

    // The installed adapter, else the simulated network of the running engine.
    static PrimaryAdsSdk& Get();
    // A real network's adapter; nullptr goes back to the simulated network.
    static void Install(PrimaryAdsSdk* adapter);

    // Calls onInitialized once for this call when the SDK is ready.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual std::shared_ptr<PrimaryInterstitialAd> CreateInterstitialAd(std::string_view unitId) = 0;
    virtual std::shared_ptr<PrimaryBannerView> CreateBannerView(std::string_view unitId, AdSize size,
                                                                AdPosition position) = 0;
    virtual std::shared_ptr<PrimaryRewardedAd> CreateRewardedAd(std::string_view unitId) = 0;

    // The answer carries the loaded ad, or no ad and the error.
    using RewardedInterstitialAnswer =
        std::function<void(std::shared_ptr<PrimaryRewardedInterstitialAd>, const std::optional<AdError>&)>;
    virtual void LoadRewardedInterstitialAd(std::string_view unitId, const AdRequest& request,
                                            RewardedInterstitialAnswer answer) = 0;
    using AppOpenAnswer = std::function<void(std::shared_ptr<PrimaryAppOpenAd>, const std::optional<AdError>&)>;
    virtual void LoadAppOpenAd(std::string_view unitId, ScreenOrientation orientation, const AdRequest& request,
                               AppOpenAnswer answer) = 0;
};

std::string_view AdErrorCodeName(AdErrorCode code);

} // namespace tolva
