#include "ads_fixture.hpp"

#include "core/tolva_ads_manager.hpp"

#include <map>
#include <random>

namespace tolva {
namespace {

using test::AdsTest;

// Thousands of random ad cycles over random network behaviour: fills, failures, notice orders and
// gaps, repeated notices, shows asked for while an ad is up, and screens that go away mid-show.
class AdCyclesTest : public AdsTest {
protected:
    struct Action {
        int runs = 0;
    };
    struct Offer {
        int rewards = 0;
        int skips = 0;
        Ref<GameObject> screen;
    };

    AdNetworkBehaviour RandomBehaviour() {
        AdNetworkBehaviour behaviour = Quick();
        behaviour.seed = static_cast<std::uint32_t>(m_random());
        behaviour.autoClose = Pick(0.0, 0.4);
        for (AdNetworkSide* side : {&behaviour.primary, &behaviour.ovra}) {
            for (AdFormatBehaviour& format : side->formats) {
                format.fill = Pick(0.75, 1.0);
                format.latency = Pick(0.0, 0.4);
                format.showFailure = Pick(0.0, 0.3);
                format.skip = Pick(0.0, 0.4);
                format.skipAfter = Pick(0.0, 0.5);
                format.indeterminate = Pick(0.0, 0.2);
                format.duration = Pick(0.1, 0.8);
                format.rewardOrder = m_random() % 2 == 0 ? RewardOrder::BeforeClose : RewardOrder::AfterClose;
                format.rewardGap = Pick(0.0, PrimaryAdsSdk::kLongestRewardDelay);
                format.duplicate = Pick(0.0, 0.5);
            }
        }
        // A failed load ends the rewarded interstitial for the process; it keeps filling so that its
        // shows go on being exercised.
        behaviour.Of(AdNetworkId::Primary, AdFormat::RewardedInterstitial).fill = 1.0;
        return behaviour;
    }
    double Pick(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }

    // Steps one frame and checks that an ad that has just closed left the game as it found it.
    void Frame() {
        const ShownAd* before = networks().fullScreenAd();
        const std::uint64_t shown = before != nullptr ? before->show : 0;
        if (shown == 0) {
            m_inForce = {Time::timeScale(), AudioListener::pause()};
        } else if (m_random() % 50 == 0) {
            // Something behind the ad asks for the game to run again: it must not stick.
            Time::SetTimeScale(1.0f);
        }
        world().Step();
        const ShownAd* after = networks().fullScreenAd();
        if (shown != 0 && (after == nullptr || after->show != shown)) {
            ++m_closed;
            EXPECT_EQ(Time::timeScale(), m_showsSeen[shown].first) << "show " << shown;
            EXPECT_EQ(AudioListener::pause(), m_showsSeen[shown].second) << "show " << shown;
        }
        if (after != nullptr && m_showsSeen.count(after->show) == 0) {
            m_showsSeen[after->show] = shown != 0 ? m_showsSeen[shown] : m_inForce;
        }
    }

    std::mt19937 m_random{20261225};
    std::pair<float, bool> m_inForce{1.0f, false};
    std::map<std::uint64_t, std::pair<float, bool>> m_showsSeen;
    int m_closed = 0;
    int m_screensGone = 0;

public:
    // Runs the cycles and checks them; the run must show and pay at least this many ads to count.
    void RunCycles(int memoryMb, int cycles, int leastClosed, int leastPaid) {
    Start(memoryMb, Quick());
    world().StepSeconds(10.0);
    std::vector<std::unique_ptr<Action>> videos;
    std::vector<std::unique_ptr<Offer>> offers;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle % 50 == 0) {
            networks().Configure(RandomBehaviour());
            manager->adPriority = m_random() % 2 == 0 ? AdPriority::Primary : AdPriority::Ovra;
        }
        const float scales[] = {0.0f, 0.2f, 1.0f};
        if (networks().fullScreenAd() == nullptr) {
            Time::SetTimeScale(scales[m_random() % 3]);
            AudioListener::SetPause(m_random() % 2 == 0);
        }
        GameObject* screen = GameObject::Create("screen");
        switch (m_random() % 5) {
        case 0:
        case 1: {
            auto& action = videos.emplace_back(std::make_unique<Action>());
            Action* a = action.get();
            Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [a] { ++a->runs; }));
            break;
        }
        case 2: {
            auto& offer = offers.emplace_back(std::make_unique<Offer>());
            Offer* o = offer.get();
            o->screen = screen;
            Tolva_AdsManager::ShowRewardedInterstitial(BoundAction(screen, [o] { ++o->rewards; }),
                                                       BoundAction(screen, [o] { ++o->skips; }));
            break;
        }
        case 3: {
            const PlaceholderName placements[] = {PlaceholderName::OnPause, PlaceholderName::OnComplete,
                                                  PlaceholderName::Gameplay, PlaceholderName::LevelSelection};
            Tolva_AdsManager::ShowInterstitial(placements[m_random() % 4], "Gameplay");
            break;
        }
        default:
            if (m_random() % 2 == 0) {
                Tolva_AdsManager::ShowBanner();
            } else {
                Tolva_AdsManager::HideBanner();
                Tolva_AdsManager::ShowAdaptiveBanner();
            }
            break;
        }
        const int frames = 10 + static_cast<int>(m_random() % 90);
        for (int f = 0; f < frames; ++f) {
            Frame();
            // The screen that asked goes away now and then, mid-show (a scene change).
            if (f == frames / 2 && m_random() % 20 == 0) {
                Destroy(screen);
                ++m_screensGone;
            }
        }
        // A player presses close on an ad still up.
        if (networks().fullScreenAd() != nullptr && m_random() % 2 == 0) {
            networks().PressClose();
        }
    }
    // Let every ad and every waiting action come to its end.
    while (networks().fullScreenAd() != nullptr) {
        networks().PressClose();
        Frame();
    }
    Time::SetTimeScale(1.0f);
    AudioListener::SetPause(false);
    for (int f = 0; f < 60 * 10; ++f) {
        Frame();
    }
    while (networks().fullScreenAd() != nullptr) {
        networks().PressClose();
        Frame();
    }
    world().StepSeconds(3.0);

    int paidShows = 0;
    for (const EndedAd& ended : networks().endedAds()) {
        paidShows += ended.rewardPaid ? 1 : 0;
    }
    int rewardRuns = 0;
    for (const auto& video : videos) {
        EXPECT_LE(video->runs, 1);
        rewardRuns += video->runs;
    }
    int offersAnswered = 0;
    for (const auto& offer : offers) {
        EXPECT_LE(offer->rewards + offer->skips, 1) << "one answer per offer";
        rewardRuns += offer->rewards;
        if (offer->screen) {
            EXPECT_EQ(offer->rewards + offer->skips, 1) << "an offer whose screen is still there is answered";
        }
        offersAnswered += offer->rewards + offer->skips;
    }
    EXPECT_LE(rewardRuns, paidShows) << "no reward without the network's reward notice";
    // Every paid show pays its screen, unless that screen went away first.
    EXPECT_GE(rewardRuns + m_screensGone, paidShows) << "a watched ad keeps its reward";
    // The run did exercise the paths it checks.
    EXPECT_GE(m_closed, leastClosed);
    EXPECT_GE(paidShows, leastPaid);
    EXPECT_GE(offersAnswered, cycles / 10);
    }
};

// Top devices mix both networks' videos; middle ones serve videos through the rewarded interstitial.
TEST_F(AdCyclesTest, RewardsRunAtMostOncePerShowAndOnlyAfterARewardNoticeAndEveryAdPutsTheGameBack) {
    RunCycles(4096, 1500, 200, 100);
    Renew();
    m_showsSeen.clear();
    m_closed = 0;
    m_screensGone = 0;
    // Four failed presentations end the rewarded interstitial for the process, so fewer pay here.
    RunCycles(3000, 1000, 60, 5);
}

} // namespace
} // namespace tolva
