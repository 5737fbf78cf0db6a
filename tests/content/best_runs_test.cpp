// Best runs on a shipped level: the run's recording plays back along the car's path, only a faster run
// replaces the ghost, the checkpoint gap is the time against the ghost, and a ghost file that cannot be
// trusted is set aside while the level starts as usual.

#include "content/finish_moment.hpp"
#include "core/run_records.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/best_run_tracker.hpp"
#include "stunt/ghost_car.hpp"
#include "stunt/vehicle_manager.hpp"

#include "shipped_level_fixture.hpp"

#include <regex>

namespace tolva {
namespace {

constexpr int kGT = 0;

class BestRunsTest : public ::testing::Test, public test::ShippedLevelFixture {
protected:
    BestRunsTest() {
        RunRecords::ResetForTests();
        BestRunTracker::instance = nullptr;
    }
    ~BestRunsTest() override { RunRecords::ResetForTests(); }

    static BestRunTracker* tracker() { return BestRunTracker::instance.get(); }
    static std::filesystem::path ghostFile() { return RunRecords::GhostPath("gt-01"); }

    // The autopilot drives for a while; then the car is put on the finish line.
    void Run(double drivingSeconds) {
        StartLevel(kGT);
        ASSERT_NE(tracker(), nullptr);
        car()->GetComponent<AIDriver>()->SetEnabled(true);
        world.StepSeconds(drivingSeconds);
        Finish();
    }
    void Finish() {
        const GameObject* finish = GameObject::Find("Finish");
        ASSERT_NE(finish, nullptr);
        PutCar(finish->transform()->position());
        ASSERT_TRUE(world.StepUntil([] { return tracker()->finished(); }, 60));
        BackgroundWriter::Shared().Flush();
    }
    void PutCar(const Vector3& position) {
        car()->transform()->SetPosition(position);
        car()->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    }
    static std::optional<GhostRun> SavedGhost() {
        const std::optional<std::string> bytes = ReadFile(ghostFile());
        return bytes ? GhostRun::Decode(*bytes) : std::nullopt;
    }
    std::string ResultTime() const { return tracker()->levelCompleteTime->text; }
    // The level's first checkpoint, the one a checkpoint gap is measured at here.
    static const Collider* FirstCheckpoint() {
        for (const Collider* c : FindObjectsOfType<Collider>()) {
            if (c->CompareTag("CheckPoint")) {
                return c;
            }
        }
        return nullptr;
    }
};

TEST_F(BestRunsTest, TheRecordingPlaysBackAlongThePathTheCarDrove) {
    StartLevel(kGT);
    car()->GetComponent<AIDriver>()->SetEnabled(true);
    std::vector<std::pair<float, Vector3>> driven;
    for (int frame = 0; frame < 6 * 60; ++frame) {
        world.Step();
        driven.emplace_back(tracker()->clock(), car()->transform()->position());
    }
    Finish();
    EXPECT_EQ(ResultTime().rfind("NEW BEST 0:0", 0), 0u) << ResultTime();

    const std::optional<GhostRun> ghost = SavedGhost();
    ASSERT_TRUE(ghost) << "the first finish keeps its run as the ghost";
    EXPECT_EQ(ghost->track, tracker()->trackDigest());
    EXPECT_FLOAT_EQ(ghost->finishSeconds, tracker()->clock());
    EXPECT_NEAR(static_cast<float>(ghost->poses.size()) / ghost->finishSeconds, 30.0f, 1.5f) << "about 30 a second";
    EXPECT_GT(Vector3::Distance(driven.front().second, driven.back().second), 60.0f) << "the car went somewhere";
    float worst = 0.0f;
    // The last sample is the car the test put on the finish line: the path ends at the one before.
    const float lastDriven = ghost->poses.at(ghost->poses.size() - 2).time;
    for (const auto& [t, position] : driven) {
        if (t > lastDriven) {
            break;
        }
        worst = std::max(worst, Vector3::Distance(ghost->PoseAt(t).position, position));
    }
    EXPECT_LT(worst, 0.25f) << "metres between the ghost and where the car was at the same moment";
    EXPECT_EQ(RunRecords::StoredBestTime("gt-01"), std::optional<double>(ghost->finishSeconds));
}

TEST_F(BestRunsTest, OnlyAFasterRunReplacesTheGhost) {
    Run(2.0);
    const double first = tracker()->clock();
    const std::optional<std::string> firstGhost = ReadFile(ghostFile());
    ASSERT_TRUE(firstGhost);

    // Slower: the ghost rides along, the old best and its ghost stay.
    Run(4.0);
    GhostCar* ghost = tracker()->ghost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(tracker()->previousBest());
    EXPECT_FALSE(tracker()->newBest());
    EXPECT_EQ(ReadFile(ghostFile()), firstGhost);
    EXPECT_EQ(RunRecords::StoredBestTime("gt-01"), std::optional<double>(static_cast<float>(first)));
    EXPECT_EQ(ResultTime(), "TIME " + RunRecords::FormatRunTime(tracker()->clock()) + "   BEST " +
                                RunRecords::FormatRunTime(static_cast<float>(first)));
    // The ghost is looks only: nothing in it collides, drives or races.
    const GameObject* body = ghost->gameObject();
    EXPECT_TRUE(body->GetComponentsInChildren<Collider>(true).empty());
    EXPECT_EQ(body->GetComponentInChildren<Rigidbody>(true), nullptr);
    EXPECT_EQ(body->GetComponentInChildren<VehicleManager>(true), nullptr);
    EXPECT_EQ(body->tag, "Untagged");
    const auto looks = body->GetComponentsInChildren<MeshRenderer>(true);
    ASSERT_FALSE(looks.empty());
    for (const MeshRenderer* look : looks) {
        EXPECT_TRUE(look->material()->transparent);
        EXPECT_LT(look->material()->color.a, 0.5f);
    }

    // Faster: a new best and a new ghost.
    Run(0.5);
    EXPECT_TRUE(tracker()->newBest());
    EXPECT_LT(tracker()->clock(), first);
    EXPECT_EQ(ResultTime(), "NEW BEST " + RunRecords::FormatRunTime(tracker()->clock()));
    const std::optional<GhostRun> replaced = SavedGhost();
    ASSERT_TRUE(replaced);
    EXPECT_FLOAT_EQ(replaced->finishSeconds, tracker()->clock());
}

TEST_F(BestRunsTest, TheGapAtACheckpointIsTheTimeAgainstTheGhost) {
    // The same drive each time: the car is put through the first checkpoint a second after play starts.
    const auto drive = [this] {
        StartLevel(kGT);
        world.Step(60);
        const Collider* first = FirstCheckpoint();
        ASSERT_NE(first, nullptr);
        PutCar(first->transform()->position());
        world.Step(5);
        ASSERT_GE(tracker()->recording().checkpointTimes.at(0), 0.0f);
        Finish();
    };
    drive();
    GhostRun ghost = *SavedGhost();
    const float split = ghost.checkpointTimes.at(0);

    struct Case {
        float ghostLater; // seconds the ghost passed the checkpoint after this run's split
        const char* shown;
        bool ahead;
    };
    for (const Case& c : {Case{0.8f, "-0.8 s", true}, Case{-1.3f, "+1.3 s", false}}) {
        SCOPED_TRACE(c.shown);
        ghost.checkpointTimes[0] = split + c.ghostLater;
        ASSERT_TRUE(WriteFileAtomic(ghostFile(), ghost.Encode()));
        StartLevel(kGT);
        world.Step(60);
        const Text* gap = tracker()->gapText.get();
        ASSERT_NE(gap, nullptr);
        EXPECT_FALSE(gap->gameObject()->activeInHierarchy()) << "no gap before a checkpoint";
        PutCar(FirstCheckpoint()->transform()->position());
        world.Step(5);
        ASSERT_EQ(tracker()->gaps.size(), 1u);
        EXPECT_NEAR(tracker()->gaps[0].gap, -c.ghostLater, 0.001f);
        EXPECT_EQ(gap->text, c.shown);
        EXPECT_TRUE(gap->gameObject()->activeInHierarchy());
        EXPECT_EQ(gap->color, c.ahead ? tracker()->aheadColor : tracker()->behindColor);
        world.StepSeconds(tracker()->gapShownFor + 0.1);
        EXPECT_FALSE(gap->gameObject()->activeInHierarchy()) << "the gap goes after a moment";
    }

    // Switched off: no ghost rides and no gap is shown, though the run is still timed.
    RunRecords::SetGhostsEnabled(false);
    drive();
    EXPECT_EQ(tracker()->ghost(), nullptr);
    EXPECT_EQ(FindObjectOfType<GhostCar>(), nullptr);
    EXPECT_TRUE(tracker()->gaps.empty());
    EXPECT_NE(ResultTime().find("BEST"), std::string::npos);
    RunRecords::SetGhostsEnabled(true);
}

TEST_F(BestRunsTest, AGhostFileThatCannotBeTrustedIsSetAsideAndTheLevelStarts) {
    Run(0.5);
    const GhostRun good = *SavedGhost();
    GhostRun otherTrack = good;
    otherTrack.track = "00ff";
    const std::string bytes = good.Encode();
    std::string otherVersion = bytes;
    otherVersion[8] = 2;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"recorded on another layout", otherTrack.Encode(), "another layout"},
        {"cut short", bytes.substr(0, bytes.size() * 2 / 3), "cut short"},
        {"damaged", std::string(bytes.size(), 'x'), "not a ghost file"},
        {"of another version", otherVersion, "version 2"},
        {"far larger than any ghost", std::string(GhostRun::kLargestFile + 1, 'x'), "far too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomic(ghostFile(), c.bytes));
        world.ClearLog();
        StartLevel(kGT); // fails the test if the level does not hand the car over
        EXPECT_EQ(tracker()->ghost(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(ghostFile()));
        EXPECT_TRUE(world.LogContains(c.reason, LogLevel::Warning));
        EXPECT_TRUE(world.LogContains("Ghost-gt-01.ghost.corrupt-"));
    }
}

} // namespace
} // namespace tolva
