#pragma once

// The two ad networks, simulated: the primary network (interstitials, banners, rewarded ads, rewarded
// interstitials, app-open ads) and Ovra (interstitial and rewarded placements), behaving as
// AdNetworkBehaviour says, and the screen they put their ads on.
//
// Notices are delivered at one fixed point of the frame: right after the timed sequences and delayed
// calls have resumed (frame step 5), in the order of their due times, and never in the frame whose call
// posted them. So a sequence that loads an ad always has subscribed before the answer comes.
//
// A full-screen ad takes the screen: the game pauses (time scale 0, audio paused) while it is up, and
// when it closes the time scale and audio pause that were in force when its show began come back. It
// counts down its duration, then pays (rewarded formats) and closes by itself after `autoClose`, unless
// the player has pressed its close button first; closing a rewarded ad before its end gives up the reward.

#include "platform/core/engine.hpp"
#include "platform/kits/services/ad_network_behaviour.hpp"
#include "platform/kits/services/ovra_ads_sdk.hpp"
#include "platform/kits/services/primary_ads_sdk.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tolva {

// A full-screen ad on the simulated screen.
struct ShownAd {
    std::uint64_t show = 0; // counts the shows of the run, from 1
    AdNetworkId network = AdNetworkId::Primary;
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    bool rewarded = false;
    double beganAt = 0.0; // real time
    double duration = 0.0;
};

// A show that has ended, as a viewer would tell it.
struct EndedAd {
    ShownAd ad;
    bool watched = false;    // played to its end before it closed
    bool rewardPaid = false; // the network raised its reward notice (Ovra: a COMPLETED end)
};

struct BannerOnScreen {
    std::uint64_t view = 0;
    AdNetworkId network = AdNetworkId::Primary;
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
};

class SimulatedAdNetworks : public EngineSystem {
public:
    SimulatedAdNetworks();
    ~SimulatedAdNetworks() override;

    // The running engine's networks; the behaviour comes from ads.json in the data folder on first use.
    static SimulatedAdNetworks& Get();

    // Replaces the behaviour (tests) and reseeds the networks' own random numbers.
    void Configure(const AdNetworkBehaviour& behaviour);
    const AdNetworkBehaviour& behaviour() const { return m_behaviour; }

    PrimaryAdsSdk& primary();
    OvraAdsSdk& ovra();

    // The screen. At most one full-screen ad at a time.
    const ShownAd* fullScreenAd() const;
    // Seconds of the shown ad's countdown that are left; 0 once it has played to its end.
    double secondsLeft() const;
    // The player's close button; false when no full-screen ad is up.
    bool PressClose();
    const std::vector<BannerOnScreen>& bannersOnScreen() const { return m_banners; }
    // A press on a banner opens the advertiser's page; the player is back a second later.
    bool ClickBanner(std::uint64_t view);
    const std::vector<EndedAd>& endedAds() const { return m_ended; }

    // What the networks were asked (tests and the run's narration).
    int initializeCalls(AdNetworkId network) const;
    int loadCalls(AdNetworkId network, AdFormat format) const;

    void AfterSequences(float scaledDt, float unscaledDt) override;

    // For the simulated ads: notices and the screen.
    struct Impl;

private:
    friend struct Impl;
    void EnsureBehaviour();
    // `listener` tags a notice for an Ovra listener, so forgetting the listener drops it.
    void Post(double delay, std::function<void()> notice, const void* listener = nullptr);
    void Forget(const void* listener);
    double Roll();
    // Puts a full-screen ad up; onClose posts its end notices and says whether a reward was paid.
    void Present(ShownAd ad, double skipAt, std::function<bool(bool watched)> onClose,
                 const void* listener = nullptr);
    void CloseShown(bool watched);
    void SetBannerOnScreen(std::uint64_t view, bool onScreen, const BannerOnScreen& banner);

    struct Notice {
        double due;
        std::uint64_t order;
        std::uint64_t postedInFrame;
        const void* listener;
        std::function<void()> deliver;
    };
    struct Showing {
        ShownAd ad;
        double skipAt = -1.0;
        float timeScaleBefore = 1.0f;
        bool audioPausedBefore = false;
        std::function<bool(bool)> onClose;
        const void* listener = nullptr;
    };

    AdNetworkBehaviour m_behaviour;
    bool m_configured = false;
    std::mt19937 m_random;
    std::vector<Notice> m_notices;
    std::vector<const void*> m_forgotten;
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_shows = 0;
    std::unique_ptr<Showing> m_showing;
    std::vector<EndedAd> m_ended;
    std::vector<BannerOnScreen> m_banners;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tolva
