/*
 * Checks the simulated ad networks: when their notices arrive, how a full-screen ad pauses the
 * game, and how the settings file is read. Most tests configure short timings through Quick,
 * create and load an ad, step the world past the latency, show the ad and step on until it ends.
 * Notices arrive in later frames and never inside the call that caused them, so each test steps
 * before it checks what was recorded. Time scale and audio pause are global state that a showing
 * ad changes and puts back.
 */
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/services/simulated_ad_networks.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Records, per notice, the frame and the point of the frame it came at.
class FrameProbe : public Component {
public:
    // Owned by the test, which must set it before the first step because Update writes through it
    // unchecked.
    std::vector<std::string>* trace = nullptr;
    void Update() override { trace->push_back("update " + std::to_string(Time::frameCount())); }
    void LateUpdate() override { trace->push_back("late " + std::to_string(Time::frameCount())); }
};

class SimulatedAdNetworksTest : public ::testing::Test {
protected:
    SimulatedAdNetworksTest() {
        // The audio pause is global, so one left behind by another test is cleared here, and again
        // in the destructor.
        AudioListener::SetPause(false);
        world.BuildScene("Ads", [] {});
    }
    ~SimulatedAdNetworksTest() override { AudioListener::SetPause(false); }

    SimulatedAdNetworks& networks() { return SimulatedAdNetworks::Get(); }
    // The default behaviour with every format of both networks set to load in 0.1 s and run for 1
    // s. A step of 0.2 s is therefore enough to finish a load.
    AdNetworkBehaviour Quick() {
        AdNetworkBehaviour behaviour = AdNetworkBehaviour::Defaults();
        for (AdNetworkSide* side : {&behaviour.primary, &behaviour.ovra}) {
            for (AdFormatBehaviour& format : side->formats) {
                format.latency = 0.1;
                format.duration = 1.0;
            }
        }
        return behaviour;
    }

    TestWorld world;
};

TEST_F(SimulatedAdNetworksTest, NoticesComeInALaterFrameRightAfterTheSequencesAndBeforeLateUpdate) {
    std::vector<std::string> trace;
    GameObject::Create("probe")->AddComponent<FrameProbe>()->trace = &trace;
    AdNetworkBehaviour behaviour = Quick();
    // Even with no latency at all, the answer must wait for the next frame.
    behaviour.primary.formats[static_cast<std::size_t>(AdFormat::Interstitial)].latency = 0.0;
    networks().Configure(behaviour);
    world.Step();
    auto ad = networks().primary().CreateInterstitialAd("unit");
    ad->OnAdLoaded.Subscribe([&trace] { trace.push_back("loaded " + std::to_string(Time::frameCount())); });
    const std::uint64_t asked = Time::frameCount();
    ad->LoadAd(AdRequest{});
    EXPECT_FALSE(ad->IsLoaded()) << "nothing is answered inside the call";
    // Drops the entries of the step before the load, so the trace holds exactly one frame.
    trace.clear();
    world.Step();
    const std::string next = std::to_string(asked + 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"update " + next, "loaded " + next, "late " + next}));
    EXPECT_TRUE(ad->IsLoaded());
}

TEST_F(SimulatedAdNetworksTest, AFullScreenAdPausesTheGameAndPutsBackWhatWasInForceWhenItBegan) {
    networks().Configure(Quick());
    // The state in force when the ad begins, which has to come back when it closes.
    struct Case {
        float timeScale;
        bool audioPaused;
    };
    // Normal play, a game already paused, and slow motion. The last two would fail if closing
    // simply set the time scale to 1 and the audio to unpaused.
    for (const Case& before : {Case{1.0f, false}, Case{0.0f, true}, Case{0.2f, false}}) {
        auto ad = networks().primary().CreateInterstitialAd("unit");
        int closed = 0;
        ad->OnAdClosed.Subscribe([&closed] { ++closed; });
        ad->LoadAd(AdRequest{});
        world.StepSeconds(0.2);
        // Set between loading and Show, since what counts is the state at the moment the ad
        // begins.
        Time::SetTimeScale(before.timeScale);
        AudioListener::SetPause(before.audioPaused);
        ad->Show();
        ASSERT_NE(networks().fullScreenAd(), nullptr);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(AudioListener::pause());
        // Something behind the ad asking for the game to go on changes nothing once the ad closes.
        Time::SetTimeScale(1.0f);
        // Up to 600 frames, about 10 s at 60 frames a second, while the ad itself runs for only 1
        // s.
        ASSERT_TRUE(world.StepUntil([&closed] { return closed > 0; }, 600));
        EXPECT_EQ(Time::timeScale(), before.timeScale);
        EXPECT_EQ(AudioListener::pause(), before.audioPaused);
        EXPECT_EQ(networks().fullScreenAd(), nullptr);
    }
}

TEST_F(SimulatedAdNetworksTest, TheRewardAndCloseNoticesComeInTheConfiguredOrderAndGapAndOnlyForAWatchedAd) {
    struct Case {
        RewardOrder order;
        double gap;
        bool closeEarly;
    };
    for (const Case& c : {Case{RewardOrder::BeforeClose, 0.3, false}, Case{RewardOrder::AfterClose, 0.4, false},
                          Case{RewardOrder::AfterClose, 0.4, true}}) {
        AdNetworkBehaviour behaviour = Quick();
        // A reference into behaviour, so the two lines below change what Configure receives.
        AdFormatBehaviour& rewarded = behaviour.Of(AdNetworkId::Primary, AdFormat::Rewarded);
        rewarded.rewardOrder = c.order;
        rewarded.rewardGap = c.gap;
        networks().Configure(behaviour);
        auto ad = networks().primary().CreateRewardedAd("unit");
        std::vector<std::pair<std::string, double>> notices;
        // Stamped with real time, because the scaled clock stands still while the ad holds the
        // time scale at 0.
        ad->OnUserEarnedReward.Subscribe(
            [&notices](const AdReward&) { notices.emplace_back("reward", Time::realtimeAsDouble()); });
        ad->OnAdClosed.Subscribe([&notices] { notices.emplace_back("close", Time::realtimeAsDouble()); });
        ad->LoadAd(AdRequest{});
        world.StepSeconds(0.2);
        ad->Show();
        if (c.closeEarly) {
            // Half of the 1 s duration, so the ad is closed before it has been watched.
            world.StepSeconds(0.5);
            EXPECT_TRUE(networks().PressClose());
        }
        // Enough for the 1 s duration and the longest gap of 0.4 s, and long enough for an
        // unwanted reward after an early close to show up.
        world.StepSeconds(3.0);
        if (c.closeEarly) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].first, "close");
            EXPECT_FALSE(networks().endedAds().back().rewardPaid);
            continue;
        }
        ASSERT_EQ(notices.size(), 2u);
        const bool rewardFirst = c.order == RewardOrder::BeforeClose;
        EXPECT_EQ(notices[0].first, rewardFirst ? "reward" : "close");
        // Notices fall on frame boundaries, so the gap may be off by up to a frame and a half,
        // 0.025 s.
        EXPECT_NEAR(notices[1].second - notices[0].second, c.gap, 1.5 / 60.0);
        EXPECT_TRUE(networks().endedAds().back().rewardPaid);
    }
}

TEST_F(SimulatedAdNetworksTest, AnAdDestroyedOnScreenStaysUpUntilClosedAndRaisesNothingMore) {
    networks().Configure(Quick());
    auto ad = networks().primary().CreateInterstitialAd("unit");
    int closed = 0;
    ad->OnAdClosed.Subscribe([&closed] { ++closed; });
    ad->LoadAd(AdRequest{});
    world.StepSeconds(0.2);
    ad->Show();
    // Destroying the ad object silences its events but does not take the ad off the screen, so the
    // game stays paused until someone closes it.
    ad->Destroy();
    world.StepSeconds(0.5);
    EXPECT_NE(networks().fullScreenAd(), nullptr);
    EXPECT_TRUE(networks().PressClose());
    world.StepSeconds(0.5);
    EXPECT_EQ(closed, 0);
    // The time scale must come back even though no close notice was raised.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(SimulatedAdNetworksTest, ASecondShowWhileOneIsUpAndAShowOfAnUnloadedAdFail) {
    networks().Configure(Quick());
    auto first = networks().primary().CreateInterstitialAd("first");
    auto second = networks().primary().CreateInterstitialAd("second");
    auto never = networks().primary().CreateInterstitialAd("never loaded");
    std::vector<AdErrorCode> failures;
    // Only the two ads expected to fail are watched, and they share one list so that the order of
    // the failures can be checked too.
    for (auto* ad : {second.get(), never.get()}) {
        ad->OnAdFailedToShow.Subscribe([&failures](const AdError& error) { failures.push_back(error.code); });
    }
    first->LoadAd(AdRequest{});
    second->LoadAd(AdRequest{});
    world.StepSeconds(0.2);
    first->Show();
    second->Show();
    never->Show();
    world.Step(2);
    // In the order of the Show calls. The ad that was never loaded reports AdNotReady although
    // another ad is up, so a missing load outranks a busy screen.
    EXPECT_EQ(failures, (std::vector<AdErrorCode>{AdErrorCode::AlreadyShowing, AdErrorCode::AdNotReady}));
    EXPECT_EQ(networks().fullScreenAd()->unitId, "first");
}

// Plays all three listener roles and writes each call down as text, so one comparison checks the
// calls, their arguments and their order across initialising, loading and showing.
class OvraProbe : public IOvraInitializationListener, public IOvraLoadListener, public IOvraShowListener {
public:
    std::vector<std::string> calls;
    void OnInitializationComplete() override { calls.push_back("initialised"); }
    void OnInitializationFailed(OvraInitializationError error, const std::string&) override {
        calls.push_back("initialisation failed " + std::string(OvraErrorName(error)));
    }
    void OnOvraAdsAdLoaded(const std::string& id) override { calls.push_back("loaded " + id); }
    void OnOvraAdsFailedToLoad(const std::string& id, OvraLoadError error, const std::string&) override {
        calls.push_back("load failed " + id + " " + std::string(OvraErrorName(error)));
    }
    void OnOvraAdsShowFailure(const std::string& id, OvraShowError error, const std::string&) override {
        calls.push_back("show failed " + id + " " + std::string(OvraErrorName(error)));
    }
    void OnOvraAdsShowStart(const std::string& id) override { calls.push_back("start " + id); }
    void OnOvraAdsShowClick(const std::string&) override {}
    void OnOvraAdsShowComplete(const std::string& id, OvraShowCompletionState state) override {
        // Indexed by the numeric value of the state, so the names must follow the order of
        // OvraShowCompletionState.
        static constexpr const char* kStates[] = {"SKIPPED", "COMPLETED", "UNKNOWN"};
        calls.push_back("complete " + id + " " + kStates[static_cast<int>(state)]);
    }
};

TEST_F(SimulatedAdNetworksTest, AnOvraPlacementIsLoadedUntilShownAndAForgottenListenerHearsNothing) {
    networks().Configure(Quick());
    OvraProbe probe;
    OvraAdsSdk& ovra = networks().ovra();
    // Asked before Initialize, so it fails; the same load succeeds once initialisation is
    // complete.
    ovra.Load("Rewarded_Android", &probe);
    ovra.Initialize("game", true, &probe);
    world.StepSeconds(0.5);
    ovra.Load("Rewarded_Android", &probe);
    world.StepSeconds(0.2);
    ovra.Show("Rewarded_Android", &probe);
    world.StepSeconds(3.0);
    // Showing uses up the load: with no new Load in between, this second Show is answered with
    // NOT_READY.
    ovra.Show("Rewarded_Android", &probe);
    world.Step(2);
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"load failed Rewarded_Android INITIALIZE_FAILED", "initialised",
                                                     "loaded Rewarded_Android", "start Rewarded_Android",
                                                     "complete Rewarded_Android COMPLETED",
                                                     "show failed Rewarded_Android NOT_READY"}));
    EXPECT_TRUE(networks().endedAds().back().rewardPaid);

    probe.calls.clear();
    ovra.Load("Interstitial_Android", &probe);
    // Forgotten while the load is still pending. The 0.5 s below is well past the 0.1 s latency,
    // so an answer to a remembered listener would have arrived.
    ovra.ForgetListener(&probe);
    world.StepSeconds(0.5);
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(SimulatedAdNetworksTest, ABadAdsFileIsNamedInTheLogAndTheDefaultsHold) {
    const std::filesystem::path file = world.dataDir() / "ads.json";
    // The text of a settings file and the words the warning must contain. For a bad member that is
    // its dotted path, so that whoever edits the file can find it.
    struct Case {
        const char* text;
        const char* complaint;
    };
    for (const Case& c : {Case{"not json", "is not a JSON object"}, Case{"[1, 2]", "is not a JSON object"},
                          Case{R"({"primary": {"interstitial": {"fill": 3, "latency": 0.2}}})",
                               "primary.interstitial.fill"},
                          Case{R"({"ovra": {"rewarded": {"rewardOrder": "sometimes"}}})", "ovra.rewarded.rewardOrder"},
                          Case{R"({"seed": -4})", "seed"}}) {
        std::ofstream(file) << c.text;
        // Cleared for each case, since "is not a JSON object" is expected twice and the first
        // warning would satisfy the second check.
        world.ClearLog();
        const AdNetworkBehaviour behaviour = AdNetworkBehaviour::Load(file);
        EXPECT_TRUE(world.LogContains(c.complaint, LogLevel::Warning)) << c.text;
        EXPECT_TRUE(world.LogContains(file.string(), LogLevel::Warning)) << c.text;
        // Holds for the fill of 3 as well: the value is dropped for the default of 1.0, not
        // clamped or kept.
        EXPECT_EQ(behaviour.Of(AdNetworkId::Primary, AdFormat::Interstitial).fill, 1.0) << c.text;
        EXPECT_EQ(behaviour.Of(AdNetworkId::Ovra, AdFormat::Rewarded).rewardOrder, RewardOrder::BeforeClose);
    }
    // The good members of a file with one bad member are taken.
    std::ofstream(file) << R"({"primary": {"interstitial": {"fill": 3, "latency": 0.2}}})";
    // Only the bad fill falls back to its default; the latency of 0.2 beside it is kept in place
    // of the default 0.5.
    EXPECT_EQ(AdNetworkBehaviour::Load(file).Of(AdNetworkId::Primary, AdFormat::Interstitial).latency, 0.2);
    // Without the file every load fills after half a second.
    std::filesystem::remove(file);
    const AdNetworkBehaviour none = AdNetworkBehaviour::Load(file);
    EXPECT_EQ(none.Of(AdNetworkId::Primary, AdFormat::Banner).fill, 1.0);
    EXPECT_EQ(none.Of(AdNetworkId::Ovra, AdFormat::Interstitial).latency, 0.5);
}

} // namespace
} // namespace tolva
