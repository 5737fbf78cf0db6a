/*
 * Follows analytics events from LogEvents through an AnalyticsManager in the scene to the lines of
 * analytics.jsonl in the test's data folder. The manager's instance and the client's dependency
 * status are static, so the fixture resets both before and after each test. The tests build a
 * scene, ask for an event, step the world and read the file back.
 */
#include "core/analytics_manager.hpp"
#include "core/log_events.hpp"
#include "platform/io/file_io.hpp"
#include "platform/kits/services/analytics_client.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

struct SentEvent {
    std::string event, parameter, value;
    bool operator==(const SentEvent&) const = default;
};

// A file that was never written counts as no events, so tests that expect nothing sent need no
// file. A line that is not JSON, or lacks a field, throws and so fails the test.
std::vector<SentEvent> ReadEvents(const TestWorld& world) {
    std::vector<SentEvent> events;
    const auto text = ReadFile(world.dataDir() / "analytics.jsonl");
    if (!text) {
        return events;
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const auto json = nlohmann::json::parse(line);
        events.push_back({json.at("event"), json.at("parameter"), json.at("value")});
    }
    return events;
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsManager::ResetForTests();
        AnalyticsClient::SetDependencyStatusForTests(DependencyStatus::Available);
    }
    void TearDown() override {
        AnalyticsManager::ResetForTests();
        AnalyticsClient::SetDependencyStatusForTests(DependencyStatus::Available);
    }
    void BuildRelayScene() {
        world.BuildScene("Relay", [] { GameObject::Create("analytics")->AddComponent<AnalyticsManager>(); });
    }
    TestWorld world;
};

// Asked for at 0.3 s, the event waits 0.6 s and is due at 0.9 s. The check at 0.8 s finds the
// service ready but nothing written; the one at 1.0 s finds the event. With the time scale at 0,
// both waits must run on unscaled time.
TEST_F(AnalyticsTest, AnEventAskedForJustBeforeReadinessIsSentAfterItsDelayAlsoWhilePaused) {
    BuildRelayScene();
    world.StepSeconds(0.3);
    LogEvents::Instance().Event("gt_stunts_level_1_started", "gt_stunts_level_1_started", "started");
    Time::SetTimeScale(0.0f);
    world.StepSeconds(0.5);
    EXPECT_TRUE(AnalyticsManager::isReady.load()) << "the service answers 0.6 s of real time after start";
    EXPECT_TRUE(ReadEvents(world).empty()) << "sent 0.6 s after it was asked for";
    world.StepSeconds(0.2);
    EXPECT_EQ(ReadEvents(world), (std::vector<SentEvent>{
                                     {"gt_stunts_level_1_started", "gt_stunts_level_1_started", "started"}}));
}

TEST_F(AnalyticsTest, AFailedDependencyCheckLogsOnceAndDropsEveryEvent) {
    // Set before the scene is built, so that the manager's check meets the failure from the start.
    AnalyticsClient::SetDependencyStatusForTests(DependencyStatus::UnavailableMissing);
    BuildRelayScene();
    world.StepSeconds(1.0);
    EXPECT_TRUE(world.LogContains("UnavailableMissing", LogLevel::Error));
    LogEvents::Instance().Event("store_opened", "store_opened", "started");
    world.StepSeconds(1.0);
    EXPECT_TRUE(ReadEvents(world).empty());
    EXPECT_FALSE(AnalyticsManager::isReady.load());
}

TEST_F(AnalyticsTest, TheFirstRelaySurvivesSceneLoadsAndALaterCopyGoesAway) {
    SceneManager::Register("Level", [] { GameObject::Create("analytics again")->AddComponent<AnalyticsManager>(); });
    BuildRelayScene();
    world.StepSeconds(1.0);
    Ref<AnalyticsManager> first = AnalyticsManager::instance;
    SceneManager::LoadScene("Level");
    world.Step(2);
    EXPECT_EQ(AnalyticsManager::instance.get(), first.get());
    EXPECT_EQ(GameObject::Find("analytics again"), nullptr);
    LogEvents::Instance().Event("main_menu_started", "main_menu_started", "started");
    world.StepSeconds(0.7);
    // Exactly one line also shows that the second manager did not send the event again.
    EXPECT_EQ(ReadEvents(world).size(), 1u);
}

TEST_F(AnalyticsTest, WithoutARelayEventsAreDroppedSilently) {
    world.BuildScene("Bare", [] {});
    LogEvents::Instance().Event("main_menu_started", "main_menu_started", "started");
    world.StepSeconds(1.0);
    EXPECT_TRUE(ReadEvents(world).empty());
    EXPECT_TRUE(world.log().empty());
}

} // namespace
} // namespace tolva
