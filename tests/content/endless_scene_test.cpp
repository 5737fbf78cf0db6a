/*
 * Plays the built "Endless" scene frame by frame and checks the highway as a run meets it: lane
 * keeping, what stands on the road, the spinning pickups, the arrow keys and the dated daily run.
 * Each scene test registers the scenes, starts "Endless" and steps the world before it reads the
 * controllers, which it reaches through their static Instance(). DriveTheRoad boils one run down
 * to a comparable Road, so two runs of a day can be tested for equality. Saves, buttons and run
 * records are process-wide, so the fixture resets them around each test.
 */
#include "content/game_scenes.hpp"
#include "content/vehicles.hpp"
#include "core/ad_services.hpp"
#include "core/daily_run.hpp"
#include "core/run_records.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "endless/checkpoint.hpp"
#include "endless/environment_regenerator.hpp"
#include "endless/fog_changer.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/lane_manager.hpp"
#include "endless/pickup.hpp"
#include "endless/road_dice.hpp"
#include "endless/traffic_car.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/core/input.hpp"
#include "platform/physics/collider.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace tolva {
namespace {

// Reset runs on both sides of a test: the constructor clears what an earlier test in the process
// left, the destructor what this one did. The world member is built before the constructor's body
// and destroyed after the destructor's, so it exists during both resets.
class EndlessSceneTest : public ::testing::Test {
protected:
    EndlessSceneTest() { Reset(); }
    ~EndlessSceneTest() override { Reset(); }
    static void Reset() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VirtualButtons::ResetForTests();
        AdManagerApi::Register(nullptr);
        AdPlacementSwitches::Register(nullptr);
        // The event is static, so without this a listener from one test's scene would still be
        // subscribed in the next.
        Checkpoint::OnCheckpointPicked.Clear();
        RoadDice::UseEngineRandom();
        RunRecords::ResetForTests();
    }
    test::TestWorld world;
};

// A car knocked off the highway to either side is pulled back into its lane within a few seconds and
// the run goes on. (The car rides at a fixed height: it cannot leave the road upwards or fall off it.)
TEST_F(EndlessSceneTest, ACarKnockedOffTheRoadIsBackInItsLaneWithinSeconds) {
    RegisterGameScenes();
    ASSERT_TRUE(world.engine().StartScene("Endless"));
    // The condition is tried from the first frames, when there may be no controller yet, hence the
    // null check first. It also waits for playerRb because the knocks below write to it. The limit
    // is 600 frames, ten seconds at 60 a second.
    ASSERT_TRUE(world.StepUntil(
        [] {
            const GameplayController* run = GameplayController::Instance();
            return run != nullptr && run->currentGameState == GameState::PLAYING && run->playerRb;
        },
        60 * 10));
    world.StepSeconds(1.0);
    GameplayController* run = GameplayController::Instance();
    const LaneManager* lanes = LaneManager::Instance();
    for (const float off : {12.0f, -12.0f}) {
        SCOPED_TRACE("knocked " + std::to_string(off) + " m sideways");
        const Vector3 at = run->player->transform()->position();
        run->player->transform()->SetPosition({at.x + off, at.y, at.z});
        run->playerRb->SetVelocity(Vector3::zero());
        // Minus one marks "never back". A car that does not return within 6 seconds fails the
        // first check below, while one that takes between 4 and 6 seconds fails only the second,
        // which then reports its time.
        double back = -1.0;
        for (double t = 0.0; t < 6.0; t += test::TestWorld::kFrame) {
            world.Step();
            const Vector3 p = run->player->transform()->position();
            // The current lane is asked for again each frame, so the car is measured against
            // whichever lane the manager holds at that moment.
            if (std::fabs(p.x - lanes->CurrentLane()->position().x) < 1.0f &&
                std::fabs(p.y - at.y) < 0.1f) {
                back = t;
                break;
            }
        }
        const Vector3 now = run->player->transform()->position();
        EXPECT_GE(back, 0.0) << "never back in its lane: at " << now.x << ", " << now.y << " lane "
                             << lanes->CurrentLane()->position().x;
        EXPECT_LT(back, 4.0);
        EXPECT_EQ(run->currentGameState, GameState::PLAYING);
    }
}

TEST_F(EndlessSceneTest, TheHighwayHasItsLanesCarsZonesAndTraffic) {
    RegisterGameScenes();
    ASSERT_TRUE(world.engine().StartScene("Endless"));
    world.StepSeconds(2.0);

    const LaneManager* lanes = LaneManager::Instance();
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(lanes->totalLanes.size(), 5u);
    const GameplayController* run = GameplayController::Instance();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->players.size(), Vehicles().size()) << "one car per garage vehicle";
    ASSERT_TRUE(run->player);
    EXPECT_EQ(run->currentGameState, GameState::PLAYING);

    const TrafficPooling* traffic = TrafficPooling::Instance();
    ASSERT_NE(traffic, nullptr);
    EXPECT_GE(traffic->_trafficCars.size(), 28u);
    std::set<std::string> kinds;
    for (const Ref<TrafficCar>& car : traffic->_trafficCars) {
        kinds.insert(car->gameObject()->name);
    }
    EXPECT_GE(kinds.size(), 4u);

    const auto* road = FindObjectOfType<EnvironmentRegenerator>();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->patches.size(), 5u);
    // A set drops duplicates, so five entries mean five different zones, not merely five fog
    // changers.
    std::set<int> zones;
    for (const FogChanger* fog : FindObjectsOfType<FogChanger>()) {
        zones.insert(static_cast<int>(fog->NextPatch));
    }
    EXPECT_EQ(zones.size(), 5u) << "city, autumn, desert, snow and the bridge";
    int bolts = 0;
    for (const Pickup* pickup : FindObjectsOfType<Pickup>()) {
        bolts += pickup->pickupType == PickupType::BOLT ? 1 : 0;
        // Where the car rides, so driving through collects it.
        EXPECT_NEAR(pickup->transform()->position().y, 1.0f, 0.5f);
    }
    EXPECT_EQ(bolts % 3, 0) << "bolts come in sets of three: the third fills the booster";

    // The road's collision is boxes, not a triangle mesh.
    EXPECT_TRUE(FindObjectsOfType<MeshCollider>().empty());
    for (const char* name : {"LEFT", "RIGHT"}) {
        bool found = false;
        for (const OnScreenButton* button : FindObjectsOfType<OnScreenButton>()) {
            found = found || button->buttonName == name;
        }
        EXPECT_TRUE(found) << name;
    }
}

// The pickups spin upright, but only their models: the triggers stay put, so the physics world is not
// told about a hundred moved colliders every frame.
TEST_F(EndlessSceneTest, PickupsSpinTheirModelsUprightAndLeaveTheirTriggersStill) {
    RegisterGameScenes();
    ASSERT_TRUE(world.engine().StartScene("Endless"));
    world.StepSeconds(0.5);
    // The transforms are kept as pointers and read again later, but the rotations are copies taken
    // now, so the two can be compared after the world has moved on.
    struct Sample {
        const Transform* root;
        const Transform* model;
        Quaternion rootRotation;
        Quaternion modelRotation;
    };
    std::vector<Sample> samples;
    for (const Pickup* pickup : FindObjectsOfType<Pickup>()) {
        const Transform* root = pickup->transform();
        ASSERT_EQ(root->childCount(), 1) << pickup->gameObject()->name;
        const Transform* model = root->GetChild(0);
        samples.push_back({root, model, root->rotation(), model->rotation()});
    }
    ASSERT_GT(samples.size(), 100u);
    // Kept short because an angle between rotations cannot count whole turns: a model that came
    // full circle would read as unmoved. Ten degrees in 0.2 seconds asks for a spin faster than 50
    // degrees a second.
    world.StepSeconds(0.2);
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.model->gameObject()->name);
        EXPECT_LT(Quaternion::Angle(s.rootRotation, s.root->rotation()), 0.01f);
        EXPECT_GT(Quaternion::Angle(s.modelRotation, s.model->rotation()), 10.0f);
        // A spin about the upright axis leaves the model's up direction alone, so a difference
        // here means that the model tilts.
        EXPECT_LT(Vector3::Angle(s.model->rotation() * Vector3::up(), s.root->rotation() * Vector3::up()), 0.1f);
    }
}

TEST_F(EndlessSceneTest, TheArrowKeysPressTheOnScreenLaneButtons) {
    RegisterGameScenes();
    ASSERT_TRUE(world.engine().StartScene("Endless"));
    world.StepSeconds(1.0);
    LaneManager* lanes = LaneManager::Instance();
    // Lanes count from 0 and rise to the right, so the run starts in the middle one of five. Each
    // key is held for two frames and then released, and has to move the car by one lane only: 2 to
    // 3, then back to 2.
    ASSERT_EQ(lanes->currentLane, 2);
    Input::QueueKey(KeyCode::RightArrow, true);
    world.Step(2);
    Input::QueueKey(KeyCode::RightArrow, false);
    world.Step(2);
    EXPECT_EQ(lanes->currentLane, 3);
    Input::QueueKey(KeyCode::LeftArrow, true);
    world.Step(2);
    Input::QueueKey(KeyCode::LeftArrow, false);
    world.Step(2);
    EXPECT_EQ(lanes->currentLane, 2);
}


// What a run meets on the road: the zones in order, where the pickups lie, and the traffic dealt.
struct Road {
    std::vector<int> zones;
    std::vector<std::string> pickups;
    int placements = 0;
    std::uint64_t traffic = 0;
    // Compares every field, and the vectors element by element, so the order in them matters and
    // both runs must be stepped for the same time to reach the same placements.
    bool operator==(const Road&) const = default;
};

// The day is set before the scene starts, so the road is built with it in place. Zones and pickups
// are read after a single frame, before the drive can change them; the traffic is read after it.
// The scene check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
// value.
Road DriveTheRoad(test::TestWorld& world, const std::string& day) {
    GameManager::Instance().dailyRunDate = day;
    EXPECT_TRUE(world.engine().StartScene("Endless"));
    world.Step();
    Road road;
    const auto* regenerator = FindObjectOfType<EnvironmentRegenerator>();
    for (const Ref<GameObject>& patch : regenerator->patches) {
        road.zones.push_back(static_cast<int>(patch->GetComponentInChildren<FogChanger>(true)->NextPatch));
    }
    for (const Pickup* pickup : FindObjectsOfType<Pickup>()) {
        const Vector3 p = pickup->transform()->position();
        // Type, then x and z in whole metres: a pickup of type 1 at x 3.6 and z 120.2 becomes
        // "1@4,120". Rounding keeps tiny float differences from mattering in most places.
        road.pickups.push_back(std::to_string(static_cast<int>(pickup->pickupType)) + "@" +
                               std::to_string(static_cast<int>(std::round(p.x))) + "," +
                               std::to_string(static_cast<int>(std::round(p.z))));
    }
    std::sort(road.pickups.begin(), road.pickups.end());
    // Long enough for the pool to be made and every vehicle placed at least once.
    world.StepSeconds(8.0);
    road.placements = TrafficPooling::Instance()->placements;
    road.traffic = TrafficPooling::Instance()->earlyPlacementDigest;
    return road;
}

TEST_F(EndlessSceneTest, TheDailyRunMeetsTheSameRoadAllDayAndAnotherTheNextDay) {
    RegisterGameScenes();
    const Road free = DriveTheRoad(world, "");
    EXPECT_EQ(free.zones, (std::vector<int>{0, 1, 2, 3, 4})) << "a free run drives the road as it was built";
    ASSERT_TRUE(GameplayController::Instance()->dailyRunText);
    EXPECT_FALSE(GameplayController::Instance()->dailyRunText->gameObject()->activeInHierarchy())
        << "a free run is no daily run";

    const Road christmas = DriveTheRoad(world, "2026-12-25");
    // Without enough placements the traffic digests compared below would say little.
    ASSERT_GT(christmas.placements, 20) << "the traffic came in";
    EXPECT_EQ(christmas.zones.front(), 0) << "every road starts in the city";
    const Text* daily = GameplayController::Instance()->dailyRunText.get();
    EXPECT_TRUE(daily->gameObject()->activeInHierarchy());
    EXPECT_EQ(daily->text, "DAILY RUN 2026-12-25   BEST -");

    // Another run of the day after the engine's generator was used for other things.
    Random::InitState(4242);
    // These draws move the engine's generator on, so a daily road that took its numbers from there
    // would come out different in the next comparison.
    for (int i = 0; i < 100; ++i) {
        Random::Range(0, 10);
    }
    EXPECT_EQ(DriveTheRoad(world, "2026-12-25"), christmas) << "every run of a day meets the same road";

    const Road boxingDay = DriveTheRoad(world, "2026-12-26");
    EXPECT_NE(boxingDay.traffic, christmas.traffic) << "the next day's traffic is its own";
    // Either difference will do, since the first zone is fixed and two days may well share an
    // order: with each zone used once, only 24 are possible.
    EXPECT_TRUE(boxingDay.zones != christmas.zones || boxingDay.pickups != christmas.pickups)
        << "and so is its road";
}

} // namespace
} // namespace tolva
