/*
 * Plays both ad networks inside the engine, so the game's ad code runs without a real one. Load
 * and show calls roll a seeded random generator against the configured behaviour and queue their
 * outcome with Post; AfterSequences, run once a frame, closes the ad on screen when its time has
 * come and then delivers the notices that are due. Present freezes the game behind a full-screen
 * ad and CloseShown thaws it, then lets the ad's onClose queue its end notices. Both networks
 * share one screen, one notice queue and one generator, so the order of calls decides which roll
 * each of them gets.
 */
#include "platform/kits/services/simulated_ad_networks.hpp"

#include "platform/audio/audio.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace tolva {

namespace {

// Waits are compared with this much slack, as the scheduler does, so 30 frames of 1/60 s reach 0.5 s.
constexpr double kTolerance = 1e-9;
// A notice that comes twice comes again this much later.
constexpr double kDuplicateGap = 0.05;

// Maps a configured failure to the primary network's codes. These have no time-out, so Timeout
// becomes a NetworkError that only its message tells apart.
AdError PrimaryLoadError(AdLoadFailure failure) {
    switch (failure) {
    case AdLoadFailure::NoFill:
        return {AdErrorCode::NoFill, "No fill."};
    case AdLoadFailure::NetworkError:
        return {AdErrorCode::NetworkError, "Network error."};
    case AdLoadFailure::InvalidRequest:
        return {AdErrorCode::InvalidRequest, "Invalid request."};
    case AdLoadFailure::Timeout:
        return {AdErrorCode::NetworkError, "The request timed out."};
    case AdLoadFailure::InternalError:
        break;
    }
    return {AdErrorCode::InternalError, "Internal error."};
}

// The same failures in Ovra's terms. Here Timeout has a code of its own, while NetworkError
// becomes Unknown.
OvraLoadError OvraLoadErrorOf(AdLoadFailure failure) {
    switch (failure) {
    case AdLoadFailure::NoFill:
        return OvraLoadError::NoFill;
    case AdLoadFailure::NetworkError:
        return OvraLoadError::Unknown;
    case AdLoadFailure::InvalidRequest:
        return OvraLoadError::InvalidArgument;
    case AdLoadFailure::Timeout:
        return OvraLoadError::Timeout;
    case AdLoadFailure::InternalError:
        break;
    }
    return OvraLoadError::InternalError;
}

// Ovra's calls name a placement but no format, so the format is read from the name: Rewarded_Main
// counts as rewarded, Level_End as an interstitial. Load and Show both ask here and so agree on
// the format.
bool IsRewardedPlacement(std::string_view placementId) {
    std::string lower(placementId);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("reward") != std::string::npos;
}

} // namespace

// Installed adapters are borrowed, not owned: whoever installs one must keep it alive until
// another or nullptr takes its place.
PrimaryAdsSdk* g_primaryAdapter = nullptr;
OvraAdsSdk* g_ovraAdapter = nullptr;

std::string_view AdErrorCodeName(AdErrorCode code) {
    switch (code) {
    case AdErrorCode::InternalError:
        return "InternalError";
    case AdErrorCode::InvalidRequest:
        return "InvalidRequest";
    case AdErrorCode::NetworkError:
        return "NetworkError";
    case AdErrorCode::NoFill:
        return "NoFill";
    case AdErrorCode::AdNotReady:
        return "AdNotReady";
    case AdErrorCode::AlreadyShowing:
        break;
    }
    return "AlreadyShowing";
}

// The error's number is the index into the table, so the names must stand in the order of the
// enumeration: number 2 gives INVALID_ARGUMENT. An enumerator added there needs its name here, or
// the index runs past the array. The two overloads below work the same way.
std::string_view OvraErrorName(OvraInitializationError error) {
    static constexpr std::array<std::string_view, 4> kNames = {"UNKNOWN", "INTERNAL_ERROR", "INVALID_ARGUMENT",
                                                               "AD_BLOCKER_DETECTED"};
    return kNames[static_cast<std::size_t>(error)];
}

std::string_view OvraErrorName(OvraLoadError error) {
    static constexpr std::array<std::string_view, 6> kNames = {"UNKNOWN",        "INITIALIZE_FAILED", "INTERNAL_ERROR",
                                                               "INVALID_ARGUMENT", "NO_FILL",         "TIMEOUT"};
    return kNames[static_cast<std::size_t>(error)];
}

std::string_view OvraErrorName(OvraShowError error) {
    static constexpr std::array<std::string_view, 9> kNames = {
        "UNKNOWN",          "NOT_INITIALIZED", "NOT_READY",      "VIDEO_PLAYER_ERROR", "INVALID_ARGUMENT",
        "NO_CONNECTION",    "ALREADY_SHOWING", "INTERNAL_ERROR", "TIMEOUT"};
    return kNames[static_cast<std::size_t>(error)];
}

// ---------------------------------------------------------------------------------------------------------------
// The simulated primary network's ads

struct SimulatedAdNetworks::Impl {
    // primary and ovra get a reference to an Impl still under construction; they only store it,
    // which is allowed, and must not call through it in their constructors.
    explicit Impl(SimulatedAdNetworks& owner) : net(owner), primary(*this), ovra(*this) {}

    // Posts a notice of an ad object: it is dropped when the ad is gone or destroyed by then.
    template <class Ad, class Fn>
    void PostFor(const std::shared_ptr<Ad>& ad, double delay, Fn fn) {
        // The queue holds the ad weakly, so a waiting notice does not keep it alive. `destroyed`
        // is read at delivery, so a Destroy() made after the post still silences it. The locked
        // pointer keeps the ad alive during fn, even if a subscriber lets go of the last other
        // reference.
        std::weak_ptr<Ad> weak = ad;
        net.Post(delay, [weak, fn] {
            std::shared_ptr<Ad> self = weak.lock();
            if (self && !self->destroyed) {
                fn(*self);
            }
        });
    }
    // The close and reward notices of a watched show, in the behaviour's order and gap; each may come twice.
    template <class Ad, class Close, class Reward>
    bool PostEnd(const std::shared_ptr<Ad>& ad, const AdFormatBehaviour& how, bool watched, Close close,
                 Reward reward) {
        // The gap is held between 0 and 0.4 s, so a configured 0.9 becomes 0.4 and the limit
        // promised to waiting callers stands. With a gap of 0.2 and the reward first, the reward
        // comes at 0 and the close at 0.2, their repeats at 0.05 and 0.25; with the close first
        // the two swap places.
        const double gap = std::clamp(how.rewardGap, 0.0, PrimaryAdsSdk::kLongestRewardDelay);
        const bool rewardFirst = how.rewardOrder == RewardOrder::BeforeClose;
        const double closeAt = watched && rewardFirst ? gap : 0.0;
        PostFor(ad, closeAt, close);
        if (net.Roll() < how.duplicate) {
            PostFor(ad, closeAt + kDuplicateGap, close);
        }
        // An unwatched ad closes at once and earns nothing. The result tells CloseShown whether a
        // reward was queued.
        if (!watched) {
            return false;
        }
        const double rewardAt = rewardFirst ? 0.0 : gap;
        PostFor(ad, rewardAt, reward);
        if (net.Roll() < how.duplicate) {
            PostFor(ad, rewardAt + kDuplicateGap, reward);
        }
        return true;
    }
    double Roll() { return net.Roll(); }
    // Names no listener: a primary ad's notices are silenced through PostFor, not through Forget.
    void Present(ShownAd ad, double skipAt, std::function<bool(bool)> onClose) {
        net.Present(std::move(ad), skipAt, std::move(onClose));
    }
    // The moment at which the simulated user skips the ad, or -1 for never. The roll comes first
    // in the condition, so each show draws it whatever the other settings are. Shown at 10 s with
    // skipAfter 2 and duration 5, the ad is skipped at 12; with skipAfter 5 it is not skipped.
    double SkipAt(const AdFormatBehaviour& how, double now) {
        return net.Roll() < how.skip && how.skipAfter < how.duration ? now + how.skipAfter : -1.0;
    }
    // Fills in all that the behaviour and the clock decide; the number of the show is given by
    // Present.
    ShownAd MakeShown(AdNetworkId network, AdFormat format, const std::string& unitId, bool rewarded) {
        ShownAd shown;
        shown.network = network;
        shown.format = format;
        shown.unitId = unitId;
        shown.rewarded = rewarded;
        shown.beganAt = Time::realtimeAsDouble();
        shown.duration = net.m_behaviour.Of(network, format).duration;
        return shown;
    }
    const AdFormatBehaviour& How(AdNetworkId network, AdFormat format) const {
        return net.m_behaviour.Of(network, format);
    }
    // The refusals every full-screen show checks first; true when the show was refused.
    template <class Ad, class Fail>
    bool RefuseShow(const std::shared_ptr<Ad>& ad, bool loaded, AdFormat format, Fail fail) {
        // The order matters twice over: the first reason that applies is the one reported, and the
        // roll for a random failure is drawn only when the ad is ready and the screen is free.
        if (!loaded) {
            PostFor(ad, 0.0, [fail](Ad& self) { fail(self, AdError{AdErrorCode::AdNotReady, "The ad is not ready."}); });
            return true;
        }
        if (net.m_showing) {
            PostFor(ad, 0.0, [fail](Ad& self) {
                fail(self, AdError{AdErrorCode::AlreadyShowing, "Another ad is on the screen."});
            });
            return true;
        }
        if (net.Roll() < How(AdNetworkId::Primary, format).showFailure) {
            PostFor(ad, 0.1, [fail](Ad& self) { fail(self, AdError{AdErrorCode::InternalError, "The ad could not be shown."}); });
            return true;
        }
        return false;
    }

    struct Interstitial;
    struct Banner;
    struct Rewarded;
    struct RewardedInterstitial;
    struct AppOpen;

    // The primary network's face: it creates the ad objects and queues answers, while the ads
    // carry their own state.
    struct Primary : PrimaryAdsSdk {
        explicit Primary(Impl& owner) : impl(owner) {}
        void Initialize(std::function<void()> onInitialized) override;
        std::shared_ptr<PrimaryInterstitialAd> CreateInterstitialAd(std::string_view unitId) override;
        std::shared_ptr<PrimaryBannerView> CreateBannerView(std::string_view unitId, AdSize size,
                                                            AdPosition position) override;
        std::shared_ptr<PrimaryRewardedAd> CreateRewardedAd(std::string_view unitId) override;
        void LoadRewardedInterstitialAd(std::string_view unitId, const AdRequest& request,
                                        RewardedInterstitialAnswer answer) override;
        void LoadAppOpenAd(std::string_view unitId, ScreenOrientation orientation, const AdRequest& request,
                           AppOpenAnswer answer) override;
        Impl& impl;
    };

    // Ovra has no ad objects, so its state lives here, by placement name, and its notices go to
    // listeners passed in with each call.
    struct Ovra : OvraAdsSdk {
        explicit Ovra(Impl& owner) : impl(owner) {}
        void Initialize(std::string_view gameId, bool testMode, IOvraInitializationListener* listener) override;
        bool isInitialized() const override { return initialized; }
        void Load(std::string_view placementId, IOvraLoadListener* listener) override;
        void Show(std::string_view placementId, IOvraShowListener* listener) override;
        void ForgetListener(const void* listener) override;
        Impl& impl;
        // Set when the completion notice is delivered, not when Initialize is called, so a Load in
        // between is still refused.
        bool initialized = false;
        // Placements with an ad ready. Being a set, it holds one ad for a placement however often
        // that was loaded; Show takes it out.
        std::set<std::string> loaded;
    };

    SimulatedAdNetworks& net;
    Primary primary;
    Ovra ovra;
    // Call counts, indexed by the network's number, 0 for the primary one and 1 for Ovra, and in
    // `loads` also by format.
    std::array<int, 2> initCalls{};
    std::array<std::array<int, kAdFormatCount>, 2> loads{};
    std::uint64_t nextBanner = 0;
    // The game owns the views. These weak references serve to find one by number for ClickBanner,
    // and AfterSequences drops those that have expired.
    std::vector<std::weak_ptr<Banner>> bannerViews;
};

// What the interstitial and the rewarded ad share: loading, the refusals of a show, the screen and the
// notices of its end. `Self` raises its own reward notice.
template <class Sdk, class Self, AdFormat kFormat>
struct LoadableAd : Sdk, std::enable_shared_from_this<Self> {
    LoadableAd(SimulatedAdNetworks::Impl& owner, std::string unit) : impl(owner), unitId(std::move(unit)) {}
    // The ad must be owned by a shared_ptr, as the Create functions see to, because
    // shared_from_this throws without one.
    void LoadAd(const AdRequest&) override {
        if (destroyed) {
            return;
        }
        ++impl.loads[0][static_cast<std::size_t>(kFormat)];
        const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, kFormat);
        // Decided at the call and carried by value, so the behaviour may be configured anew before
        // the notice arrives without changing this outcome.
        const bool fills = impl.Roll() < how.fill;
        const AdError error = PrimaryLoadError(how.failure);
        impl.PostFor(this->shared_from_this(), how.latency, [fills, error](Self& self) {
            // Set before the notice is raised, so a subscriber may call Show at once. A reload
            // that fails also takes away the ad loaded before.
            self.loaded = fills;
            if (fills) {
                self.OnAdLoaded.Raise();
            } else {
                self.OnAdFailedToLoad.Raise(error);
            }
        });
    }
    bool IsLoaded() const override { return loaded && !destroyed; }
    void Show() override {
        if (destroyed) {
            return;
        }
        std::shared_ptr<Self> self = this->shared_from_this();
        auto fail = [](Self& ad, const AdError& error) { ad.OnAdFailedToShow.Raise(error); };
        const bool refused = impl.RefuseShow(self, loaded, kFormat, fail);
        // Cleared only after RefuseShow has read it. A refused show uses up the load as well, so
        // the next attempt needs another LoadAd.
        loaded = false;
        if (refused) {
            return;
        }
        constexpr bool rewarded = kFormat == AdFormat::Rewarded;
        const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, kFormat);
        ShownAd shown = impl.MakeShown(AdNetworkId::Primary, kFormat, unitId, rewarded);
        SimulatedAdNetworks::Impl& owner = impl;
        // The closure owns a reference to the ad, so the ad lives while it is on screen even if
        // the game has let go of it. `how` is a copy, so this show ends by the rules it began
        // with.
        impl.Present(shown, impl.SkipAt(how, shown.beganAt), [&owner, self, how](bool watched) {
            return owner.PostEnd(
                self, how, rewarded && watched, [](Self& ad) { ad.OnAdClosed.Raise(); },
                [](Self& ad) { Self::RaiseReward(ad); });
        });
    }
    void Destroy() override { destroyed = true; }

    SimulatedAdNetworks::Impl& impl;
    std::string unitId;
    bool loaded = false;
    bool destroyed = false;
};

struct SimulatedAdNetworks::Impl::Interstitial
    : LoadableAd<PrimaryInterstitialAd, Interstitial, AdFormat::Interstitial> {
    using LoadableAd::LoadableAd;
    // Fills the template's need for the function; an interstitial's end passes watched as false to
    // PostEnd, so no reward is queued.
    static void RaiseReward(Interstitial&) {}
};

struct SimulatedAdNetworks::Impl::Rewarded : LoadableAd<PrimaryRewardedAd, Rewarded, AdFormat::Rewarded> {
    using LoadableAd::LoadableAd;
    static void RaiseReward(Rewarded& ad) { ad.OnUserEarnedReward.Raise(AdReward{"coins", 1.0}); }
};

// A banner is on screen while it is loaded, visible and not destroyed. Each change of one of these
// calls Place, which brings the network's list into line.
struct SimulatedAdNetworks::Impl::Banner : PrimaryBannerView, std::enable_shared_from_this<Banner> {
    Banner(Impl& owner, std::string unit, AdSize adSize, AdPosition adPosition)
        : impl(owner), unitId(std::move(unit)), m_size(adSize), m_position(adPosition), view(++owner.nextBanner) {}
    void LoadAd(const AdRequest&) override {
        if (destroyed) {
            return;
        }
        ++impl.loads[0][static_cast<std::size_t>(AdFormat::Banner)];
        const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, AdFormat::Banner);
        const bool fills = impl.net.Roll() < how.fill;
        const AdError error = PrimaryLoadError(how.failure);
        // On a failure `loaded` keeps its value, so a banner that is already on screen stays there
        // when a refresh brings nothing.
        impl.PostFor(shared_from_this(), how.latency, [fills, error, how](Banner& self) {
            if (!fills) {
                self.OnAdFailedToLoad.Raise(error);
                return;
            }
            self.loaded = true;
            // Put on screen before the notice goes out, so a subscriber finds it in the list.
            self.Place();
            self.OnAdLoaded.Raise("unit " + self.unitId + ", " + std::to_string(self.m_size.width) + " x " +
                                  std::to_string(self.m_size.height));
            // A refresh is a full LoadAd, with its own count and roll, and a hidden banner goes on
            // refreshing. With latency 0.5 and refresh 30, a load at 0 is answered at 0.5, and the
            // next begins at 30.5. Zero or less turns refreshing off.
            if (how.refresh > 0.0) {
                self.impl.PostFor(self.shared_from_this(), how.refresh,
                                  [](Banner& again) { again.LoadAd(AdRequest{}); });
            }
        });
    }
    void Show() override {
        visible = true;
        Place();
    }
    void Hide() override {
        visible = false;
        Place();
    }
    void Destroy() override {
        destroyed = true;
        Place();
    }
    AdSize size() const override { return m_size; }
    AdPosition position() const override { return m_position; }
    void Place() {
        // Safe to repeat: SetBannerOnScreen changes the list only when the view enters or leaves
        // it.
        BannerOnScreen banner{view, AdNetworkId::Primary, unitId, m_size, m_position};
        impl.net.SetBannerOnScreen(view, loaded && visible && !destroyed, banner);
    }
    // A click opens the advertiser's page and comes back a second later. It does not go through
    // Present, so the game is not frozen meanwhile.
    void Click() {
        auto self = shared_from_this();
        impl.PostFor(self, 0.0, [](Banner& ad) { ad.OnAdOpening.Raise(); });
        impl.PostFor(self, 1.0, [](Banner& ad) { ad.OnAdClosed.Raise(); });
    }

    Impl& impl;
    std::string unitId;
    AdSize m_size;
    AdPosition m_position;
    // The view's number, counted from 1; it ties the list entry and ClickBanner to this object.
    std::uint64_t view;
    bool loaded = false;
    // True from the start, so a loaded view appears without a call to Show.
    bool visible = true;
    bool destroyed = false;
};

// Created already loaded and good for one show, so !shown takes the place of a loaded flag.
struct SimulatedAdNetworks::Impl::RewardedInterstitial : PrimaryRewardedInterstitialAd,
                                                         std::enable_shared_from_this<RewardedInterstitial> {
    RewardedInterstitial(Impl& owner, std::string unit) : impl(owner), unitId(std::move(unit)) {}
    void Show(std::function<void(const AdReward&)> userEarnedReward) override {
        if (destroyed) {
            return;
        }
        auto self = shared_from_this();
        auto fail = [](RewardedInterstitial& ad, const AdError& error) {
            ad.OnAdFailedToPresentFullScreenContent.Raise(error);
        };
        if (impl.RefuseShow(self, !shown, AdFormat::RewardedInterstitial, fail)) {
            return;
        }
        // Set only once the show was accepted: after a refusal for a busy screen the same ad may
        // be tried again, unlike the ads built on LoadableAd.
        shown = true;
        // Kept in the ad, since the reward comes after Show has returned. It is called and not
        // moved out, because a duplicated notice may call it a second time.
        earned = std::move(userEarnedReward);
        const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, AdFormat::RewardedInterstitial);
        impl.PostFor(self, 0.0, [](RewardedInterstitial& ad) { ad.OnAdDidPresentFullScreenContent.Raise(); });
        // The repeat gap serves here as plain spacing, so the paid event comes 0.05 s after the
        // presented notice.
        impl.PostFor(self, kDuplicateGap, [](RewardedInterstitial& ad) { ad.OnPaidEvent.Raise(AdValue{1200, "USD"}); });
        ShownAd on = impl.MakeShown(AdNetworkId::Primary, AdFormat::RewardedInterstitial, unitId, true);
        Impl& owner = impl;
        impl.net.Present(on, impl.SkipAt(how, on.beganAt), [&owner, self, how](bool watched) {
            return owner.PostEnd(
                self, how, watched, [](RewardedInterstitial& ad) { ad.OnAdDidDismissFullScreenContent.Raise(); },
                [](RewardedInterstitial& ad) {
                    if (ad.earned) {
                        ad.earned(AdReward{"coins", 2.0});
                    }
                });
        });
    }
    void Destroy() override { destroyed = true; }

    Impl& impl;
    std::string unitId;
    std::function<void(const AdReward&)> earned;
    bool shown = false;
    bool destroyed = false;
};

// Like the rewarded interstitial, it arrives loaded and can be shown once, but it earns nothing.
struct SimulatedAdNetworks::Impl::AppOpen : PrimaryAppOpenAd, std::enable_shared_from_this<AppOpen> {
    AppOpen(Impl& owner, std::string unit) : impl(owner), unitId(std::move(unit)) {}
    void Show() override {
        if (destroyed) {
            return;
        }
        auto self = shared_from_this();
        auto fail = [](AppOpen& ad, const AdError& error) { ad.OnAdFailedToPresentFullScreenContent.Raise(error); };
        if (impl.RefuseShow(self, !shown, AdFormat::AppOpen, fail)) {
            return;
        }
        shown = true;
        const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, AdFormat::AppOpen);
        // The delays fix the order of the three notices: presented at 0, impression at 0.05 s,
        // paid at 0.1 s.
        impl.PostFor(self, 0.0, [](AppOpen& ad) { ad.OnAdDidPresentFullScreenContent.Raise(); });
        impl.PostFor(self, kDuplicateGap, [](AppOpen& ad) { ad.OnAdDidRecordImpression.Raise(); });
        impl.PostFor(self, 2 * kDuplicateGap, [](AppOpen& ad) { ad.OnPaidEvent.Raise(AdValue{800, "USD"}); });
        ShownAd on = impl.MakeShown(AdNetworkId::Primary, AdFormat::AppOpen, unitId, false);
        Impl& owner = impl;
        impl.net.Present(on, impl.SkipAt(how, on.beganAt), [&owner, self, how](bool) {
            // Passes watched as false whatever the user did, so the close comes at once and no
            // reward roll is drawn.
            return owner.PostEnd(self, how, false, [](AppOpen& ad) { ad.OnAdDidDismissFullScreenContent.Raise(); },
                                 [](AppOpen&) {});
        });
    }
    void Destroy() override { destroyed = true; }

    Impl& impl;
    std::string unitId;
    bool shown = false;
    bool destroyed = false;
};

void SimulatedAdNetworks::Impl::Primary::Initialize(std::function<void()> onInitialized) {
    ++impl.initCalls[0];
    Debug::Log("ads: the primary network initialises");
    // The network's start cannot fail here, and each call gets its own answer, a second one
    // included.
    impl.net.Post(impl.net.m_behaviour.primary.initLatency, [done = std::move(onInitialized)] {
        if (done) {
            done();
        }
    });
}

std::shared_ptr<PrimaryInterstitialAd> SimulatedAdNetworks::Impl::Primary::CreateInterstitialAd(std::string_view unitId) {
    // make_shared gives the ad the owner that its shared_from_this calls rely on.
    return std::make_shared<Interstitial>(impl, std::string(unitId));
}

std::shared_ptr<PrimaryBannerView> SimulatedAdNetworks::Impl::Primary::CreateBannerView(std::string_view unitId,
                                                                                       AdSize size,
                                                                                       AdPosition position) {
    auto banner = std::make_shared<Banner>(impl, std::string(unitId), size, position);
    impl.bannerViews.push_back(banner);
    return banner;
}

std::shared_ptr<PrimaryRewardedAd> SimulatedAdNetworks::Impl::Primary::CreateRewardedAd(std::string_view unitId) {
    return std::make_shared<Rewarded>(impl, std::string(unitId));
}

void SimulatedAdNetworks::Impl::Primary::LoadRewardedInterstitialAd(std::string_view unitId, const AdRequest&,
                                                                   RewardedInterstitialAnswer answer) {
    ++impl.loads[0][static_cast<std::size_t>(AdFormat::RewardedInterstitial)];
    const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, AdFormat::RewardedInterstitial);
    const bool fills = impl.net.Roll() < how.fill;
    const AdError error = PrimaryLoadError(how.failure);
    Impl& owner = impl;
    // The ad object is made only when the answer is delivered, so there is nothing yet for PostFor
    // to watch. The request is posted directly and cannot be called back.
    impl.net.Post(how.latency, [&owner, fills, error, unit = std::string(unitId), answer = std::move(answer)] {
        if (!answer) {
            return;
        }
        if (fills) {
            answer(std::make_shared<RewardedInterstitial>(owner, unit), std::nullopt);
        } else {
            answer(nullptr, error);
        }
    });
}

// Works like LoadRewardedInterstitialAd; the orientation has no effect on the simulated ad.
void SimulatedAdNetworks::Impl::Primary::LoadAppOpenAd(std::string_view unitId, ScreenOrientation,
                                                      const AdRequest&, AppOpenAnswer answer) {
    ++impl.loads[0][static_cast<std::size_t>(AdFormat::AppOpen)];
    const AdFormatBehaviour& how = impl.How(AdNetworkId::Primary, AdFormat::AppOpen);
    const bool fills = impl.net.Roll() < how.fill;
    const AdError error = PrimaryLoadError(how.failure);
    Impl& owner = impl;
    impl.net.Post(how.latency, [&owner, fills, error, unit = std::string(unitId), answer = std::move(answer)] {
        if (!answer) {
            return;
        }
        if (fills) {
            answer(std::make_shared<AppOpen>(owner, unit), std::nullopt);
        } else {
            answer(nullptr, error);
        }
    });
}

// ---------------------------------------------------------------------------------------------------------------
// The simulated Ovra network

void SimulatedAdNetworks::Impl::Ovra::Initialize(std::string_view gameId, bool testMode,
                                                 IOvraInitializationListener* listener) {
    ++impl.initCalls[1];
    Debug::Log("ads: Ovra initialises game " + std::string(gameId) + (testMode ? " in test mode" : ""));
    const AdNetworkSide& side = impl.net.m_behaviour.ovra;
    const bool fails = side.initFails;
    Ovra* self = this;
    // The listener is kept as a plain pointer, so it must not be null and must live until the
    // notice has come or ForgetListener was called. The tag is its dynamic_cast to const void*,
    // the address of the whole object: a class that implements several listener interfaces has one
    // tag for all of them, and ForgetListener must be given that same address.
    impl.net.Post(
        side.initLatency,
        [self, listener, fails] {
            if (fails) {
                listener->OnInitializationFailed(OvraInitializationError::InternalError,
                                                 "The simulated network was told to fail.");
                return;
            }
            // Set before the listener is told, so it may call Load from within the notice.
            self->initialized = true;
            listener->OnInitializationComplete();
        },
        dynamic_cast<const void*>(listener));
}

void SimulatedAdNetworks::Impl::Ovra::Load(std::string_view placementId, IOvraLoadListener* listener) {
    const AdFormat format = IsRewardedPlacement(placementId) ? AdFormat::Rewarded : AdFormat::Interstitial;
    // Counted before the check below, so a load refused for want of initialisation is counted too.
    ++impl.loads[1][static_cast<std::size_t>(format)];
    const std::string id(placementId);
    const void* tag = dynamic_cast<const void*>(listener);
    if (!initialized) {
        impl.net.Post(
            0.0,
            [listener, id] {
                listener->OnOvraAdsFailedToLoad(id, OvraLoadError::InitializeFailed, "Ovra is not initialised.");
            },
            tag);
        return;
    }
    const AdFormatBehaviour& how = impl.How(AdNetworkId::Ovra, format);
    const bool fills = impl.net.Roll() < how.fill;
    const OvraLoadError error = OvraLoadErrorOf(how.failure);
    Ovra* self = this;
    impl.net.Post(
        how.latency,
        [self, listener, id, fills, error] {
            if (fills) {
                // The placement becomes ready only with this notice, so a listener forgotten
                // earlier takes the load with it.
                self->loaded.insert(id);
                listener->OnOvraAdsAdLoaded(id);
            } else {
                listener->OnOvraAdsFailedToLoad(id, error, "The simulated network has no ad for this placement.");
            }
        },
        tag);
}

void SimulatedAdNetworks::Impl::Ovra::Show(std::string_view placementId, IOvraShowListener* listener) {
    const std::string id(placementId);
    const void* tag = dynamic_cast<const void*>(listener);
    SimulatedAdNetworks& net = impl.net;
    // Each refusal goes out as a notice, never from within Show, and carries the tag so that
    // Forget can drop it.
    auto fail = [&net, listener, id, tag](double delay, OvraShowError error, std::string message) {
        net.Post(
            delay, [listener, id, error, message] { listener->OnOvraAdsShowFailure(id, error, message); }, tag);
    };
    const AdFormat format = IsRewardedPlacement(placementId) ? AdFormat::Rewarded : AdFormat::Interstitial;
    const AdFormatBehaviour& how = impl.How(AdNetworkId::Ovra, format);
    if (!initialized) {
        fail(0.0, OvraShowError::NotInitialized, "Ovra is not initialised.");
        return;
    }
    // Looks up and takes the loaded ad in one step. It stays taken if a later check refuses the
    // show, so the placement has to be loaded again.
    if (loaded.erase(id) == 0) {
        fail(0.0, OvraShowError::NotReady, "The placement is not loaded.");
        return;
    }
    if (net.m_showing) {
        fail(0.0, OvraShowError::AlreadyShowing, "Another ad is on the screen.");
        return;
    }
    if (net.Roll() < how.showFailure) {
        fail(0.1, OvraShowError::VideoPlayerError, "The video could not be played.");
        return;
    }
    net.Post(0.0, [listener, id] { listener->OnOvraAdsShowStart(id); }, tag);
    ShownAd shown = impl.MakeShown(AdNetworkId::Ovra, format, id, format == AdFormat::Rewarded);
    // Runs when the ad closes. Ovra reports close and reward as one notice whose state tells them
    // apart, so PostEnd with its gap and order is not used.
    net.Present(shown, impl.SkipAt(how, shown.beganAt), [&net, listener, id, tag, how](bool watched) {
        // An unclear outcome hides the real one: even a fully watched ad then reports UNKNOWN and
        // counts as unpaid.
        const bool unknown = net.Roll() < how.indeterminate;
        const OvraShowCompletionState state = unknown   ? OvraShowCompletionState::UNKNOWN
                                              : watched ? OvraShowCompletionState::COMPLETED
                                                        : OvraShowCompletionState::SKIPPED;
        auto complete = [listener, id, state] { listener->OnOvraAdsShowComplete(id, state); };
        net.Post(0.0, complete, tag);
        if (net.Roll() < how.duplicate) {
            net.Post(kDuplicateGap, complete, tag);
        }
        // Paid means a rewarded placement that was reported as completed; a watched interstitial
        // is not.
        return state == OvraShowCompletionState::COMPLETED && IsRewardedPlacement(id);
    }, tag);
}

void SimulatedAdNetworks::Impl::Ovra::ForgetListener(const void* listener) {
    impl.net.Forget(listener);
}

// ---------------------------------------------------------------------------------------------------------------
// The networks

PrimaryAdsSdk& PrimaryAdsSdk::Get() {
    // Looked up anew at each call, so an adapter installed later takes effect at the next Get;
    // objects obtained before keep their network.
    return g_primaryAdapter != nullptr ? *g_primaryAdapter : SimulatedAdNetworks::Get().primary();
}

void PrimaryAdsSdk::Install(PrimaryAdsSdk* adapter) {
    g_primaryAdapter = adapter;
}

OvraAdsSdk& OvraAdsSdk::Get() {
    return g_ovraAdapter != nullptr ? *g_ovraAdapter : SimulatedAdNetworks::Get().ovra();
}

void OvraAdsSdk::Install(OvraAdsSdk* adapter) {
    g_ovraAdapter = adapter;
}

SimulatedAdNetworks::SimulatedAdNetworks() : m_impl(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
SimulatedAdNetworks::~SimulatedAdNetworks() = default;

// Reaching the networks this way makes sure that they have a behaviour before the first roll.
SimulatedAdNetworks& SimulatedAdNetworks::Get() {
    SimulatedAdNetworks& networks = Engine::Get().System<SimulatedAdNetworks>();
    networks.EnsureBehaviour();
    return networks;
}

void SimulatedAdNetworks::EnsureBehaviour() {
    // The file is read at most once, and not at all if Configure was called first, which lets a
    // caller set its own behaviour.
    if (!m_configured) {
        Configure(AdNetworkBehaviour::Load(Application::persistentDataPath() / "ads.json"));
    }
}

void SimulatedAdNetworks::Configure(const AdNetworkBehaviour& behaviour) {
    m_behaviour = behaviour;
    m_configured = true;
    // Starts the rolls afresh: the same seed and the same order of calls give the same outcomes
    // again.
    m_random.seed(behaviour.seed);
}

PrimaryAdsSdk& SimulatedAdNetworks::primary() {
    return m_impl->primary;
}

OvraAdsSdk& SimulatedAdNetworks::ovra() {
    return m_impl->ovra;
}

int SimulatedAdNetworks::initializeCalls(AdNetworkId network) const {
    return m_impl->initCalls[static_cast<std::size_t>(network)];
}

int SimulatedAdNetworks::loadCalls(AdNetworkId network, AdFormat format) const {
    return m_impl->loads[static_cast<std::size_t>(network)][static_cast<std::size_t>(format)];
}

// From 0 up to but not including 1. Callers test Roll() < chance, so a chance of 0 never happens
// and a chance of 1 always does.
double SimulatedAdNetworks::Roll() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
}

// Due times are in real time, so notices keep coming while an ad holds the time scale at 0. A
// negative delay counts as 0. The running number settles ties, and the frame number keeps the
// notice from going out in the frame that posted it.
void SimulatedAdNetworks::Post(double delay, std::function<void()> notice, const void* listener) {
    m_notices.push_back({Time::realtimeAsDouble() + std::max(0.0, delay), m_nextOrder++, Time::frameCount(),
                         listener, std::move(notice)});
}

void SimulatedAdNetworks::Forget(const void* listener) {
    if (listener == nullptr) {
        return;
    }
    // A listener can be waiting in three places: this queue, the batch AfterSequences is
    // delivering right now, which m_forgotten guards, and the ad on screen.
    std::erase_if(m_notices, [listener](const Notice& notice) { return notice.listener == listener; });
    m_forgotten.push_back(listener);
    if (m_showing && m_showing->listener == listener) {
        // The ad itself stays up and still thaws the game when it closes; it just tells nobody and
        // counts as unpaid.
        m_showing->onClose = nullptr;
    }
}

// The pointer is good only until that ad closes.
const ShownAd* SimulatedAdNetworks::fullScreenAd() const {
    return m_showing ? &m_showing->ad : nullptr;
}

// For an ad begun at 10 s with duration 5, this is 3 at 12 s and 0 from 15 s on.
double SimulatedAdNetworks::secondsLeft() const {
    if (!m_showing) {
        return 0.0;
    }
    return std::max(0.0, m_showing->ad.beganAt + m_showing->ad.duration - Time::realtimeAsDouble());
}

// The screen must be free, which the Show methods check first. Over another ad, the values saved
// here would be the frozen ones, and the game would stay still after the close.
void SimulatedAdNetworks::Present(ShownAd ad, double skipAt, std::function<bool(bool)> onClose,
                                  const void* listener) {
    auto showing = std::make_unique<Showing>();
    ad.show = ++m_shows;
    showing->ad = std::move(ad);
    showing->skipAt = skipAt;
    // Saved before the freeze below, since CloseShown puts back exactly these.
    showing->timeScaleBefore = Time::timeScale();
    showing->audioPausedBefore = AudioListener::pause();
    showing->onClose = std::move(onClose);
    showing->listener = listener;
    m_showing = std::move(showing);
    // The game stands still behind the ad, as a phone's game does while the ad's own screen is up.
    Time::SetTimeScale(0.0f);
    AudioListener::SetPause(true);
}

void SimulatedAdNetworks::CloseShown(bool watched) {
    // Needs an ad on screen. Moving it out first frees the screen, and the game runs again before
    // onClose queues the end notices.
    std::unique_ptr<Showing> showing = std::move(m_showing);
    Time::SetTimeScale(showing->timeScaleBefore);
    AudioListener::SetPause(showing->audioPausedBefore);
    const bool paid = showing->onClose ? showing->onClose(watched) : false;
    m_ended.push_back({showing->ad, watched, paid});
}

bool SimulatedAdNetworks::PressClose() {
    if (!m_showing) {
        return false;
    }
    // A press counts as watched once the full duration has passed: begun at 10 s with duration 5,
    // a press at 12 skips the ad and one at 15 completes it.
    CloseShown(Time::realtimeAsDouble() + kTolerance >= m_showing->ad.beganAt + m_showing->ad.duration);
    return true;
}

void SimulatedAdNetworks::SetBannerOnScreen(std::uint64_t view, bool onScreen, const BannerOnScreen& banner) {
    // An entry already in the list is left as it is, so repeated calls add no duplicates and keep
    // the order in which the views appeared.
    auto it = std::find_if(m_banners.begin(), m_banners.end(),
                           [view](const BannerOnScreen& shown) { return shown.view == view; });
    if (onScreen && it == m_banners.end()) {
        m_banners.push_back(banner);
    } else if (!onScreen && it != m_banners.end()) {
        m_banners.erase(it);
    }
}

// False when no living view has this number.
bool SimulatedAdNetworks::ClickBanner(std::uint64_t view) {
    for (const std::weak_ptr<Impl::Banner>& weak : m_impl->bannerViews) {
        std::shared_ptr<Impl::Banner> banner = weak.lock();
        if (banner && banner->view == view && !banner->destroyed) {
            banner->Click();
            return true;
        }
    }
    return false;
}

void SimulatedAdNetworks::AfterSequences(float, float) {
    const double now = Time::realtimeAsDouble();
    const std::uint64_t frame = Time::frameCount();
    if (m_showing) {
        const Showing& shown = *m_showing;
        const double end = shown.ad.beganAt + shown.ad.duration;
        // The skip is tested before the automatic close. With an ad begun at 10 s, duration 5 and
        // autoClose 1, a skipAt of 12 ends it unwatched at 12, and without a skip it closes as
        // watched at 16. A negative autoClose leaves a finished ad up until PressClose. CloseShown
        // frees what `shown` refers to, so nothing may read it afterwards.
        if (shown.skipAt >= 0.0 && now + kTolerance >= shown.skipAt) {
            CloseShown(false);
        } else if (m_behaviour.autoClose >= 0.0 && now + kTolerance >= end + m_behaviour.autoClose) {
            CloseShown(true);
        }
    }
    // Due notices leave the queue first, so what they post waits for a later frame.
    std::vector<Notice> due;
    // After an erase the next notice moves into place i, so i advances only when nothing was
    // taken. The end notices of an ad closed just above carry this frame's number and stay queued.
    for (std::size_t i = 0; i < m_notices.size();) {
        if (m_notices[i].postedInFrame < frame && m_notices[i].due <= now + kTolerance) {
            due.push_back(std::move(m_notices[i]));
            m_notices.erase(m_notices.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // After a long frame several notices can be due together; they still go out by due time, then
    // in the order of posting. std::sort does not keep equal elements in place, hence the number.
    std::sort(due.begin(), due.end(), [](const Notice& a, const Notice& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Only listeners forgotten during this delivery matter: an earlier Forget has already taken
    // its notices out of the queue.
    m_forgotten.clear();
    for (Notice& notice : due) {
        // A notice without a listener, as the primary network posts them, cannot be forgotten and
        // is delivered.
        if (notice.listener != nullptr &&
            std::find(m_forgotten.begin(), m_forgotten.end(), notice.listener) != m_forgotten.end()) {
            continue;
        }
        // May post, forget or show an ad; the loop runs over the local batch, so changes to the
        // queue do not disturb it.
        notice.deliver();
    }
    std::erase_if(m_impl->bannerViews, [](const std::weak_ptr<Impl::Banner>& weak) { return weak.expired(); });
}

} // namespace tolva
