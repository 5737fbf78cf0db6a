#include "content/racing_line.hpp"
#include "content/stunt_levels.hpp"
#include "platform/graphics/light.hpp"
#include "content/vehicles.hpp"
#include "platform/core/input.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/io/file_io.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/tweens/scenery_tween_animator.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/text.hpp"
#include "stunt/finish_animation.hpp"
#include "stunt/trigger_animations.hpp"

#include "shipped_level_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tolva {
namespace {

// The analytics events a level wrote, in order.
std::vector<std::string> AnalyticsEvents(const test::TestWorld& world) {
    std::vector<std::string> names;
    std::istringstream lines(ReadFile(world.dataDir() / "analytics.jsonl").value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            names.push_back(nlohmann::json::parse(line).at("event"));
        }
    }
    return names;
}

// How the player loses the first level of a mode.
enum class HowLost { HeldStill, SteeredOff, BehindTheRivals };

struct LossCase {
    const char* name;
    int mode;
    HowLost how;
    const char* failedEvent;
};

class LevelLossTest : public ::testing::TestWithParam<LossCase>, public test::ShippedLevelFixture {
protected:
    void TearDown() override {
        Input::ClearAxisOverride("Vertical");
        Input::ClearAxisOverride("Horizontal");
    }

    std::vector<std::string> EventNames() const { return AnalyticsEvents(world); }

    static void Place(GameObject& car, const Vector3& position, const Quaternion& rotation) {
        car.transform()->SetPositionAndRotation(position, rotation);
        if (auto* body = car.GetComponent<Rigidbody>()) {
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
        }
    }

    void Throttle(float forward, float steer) {
        Input::SetAxisOverride("Vertical", forward);
        Input::SetAxisOverride("Horizontal", steer);
    }
};

// Each mode's first level, lost the way a new player might lose it: it is paid and logged once, the
// final panel comes once, and the car stays out of play however hard the keys are pressed.
TEST_P(LevelLossTest, IsPaidAndLoggedOnceAndTheCarStaysOutOfPlay) {
    const LossCase c = GetParam();
    const StuntLevelData& data = StuntLevel(c.mode, 0);
    StartLevel(c.mode);
    const int before = SaveData::Instance().Coins;

    switch (c.how) {
    case HowLost::HeldStill:
        world.StepUntil([this] { return level()->IsLevelOver(); }, 60 * (data.timeInSeconds + 5));
        break;
    case HowLost::SteeredOff:
        // Full throttle and full lock: off the floating road, again after every respawn.
        Throttle(1.0f, 1.0f);
        world.StepUntil([this] { return level()->IsLevelOver(); }, 60 * (data.timeInSeconds + 5));
        EXPECT_GT(level()->deadCount, 0) << "the level was lost by falling, not by the clock";
        break;
    case HowLost::BehindTheRivals: {
        ASSERT_TRUE(world.StepUntil([] { return GameManager::Instance().playerRank > 0; }, 60 * 200))
            << "no rival reached the finish";
        const GameObject* finish = GameObject::Find("Finish");
        ASSERT_NE(finish, nullptr);
        Place(*car(), finish->transform()->position() - finish->transform()->forward() * 6.0f,
              finish->transform()->rotation());
        Throttle(1.0f, 0.0f);
        world.StepUntil([this] { return level()->IsLevelOver(); }, 60 * 10);
        break;
    }
    }
    ASSERT_TRUE(level()->IsLevelOver()) << "the level was never lost";
    EXPECT_FALSE(level()->IsLevelWon());

    // Foot down on the keys while the panels come up: the car is out of play and stays where it is.
    Throttle(1.0f, 0.0f);
    world.StepSeconds(2.0);
    const Vector3 parked = car()->transform()->position();
    world.StepSeconds(12.0);
    const auto* kit = car()->GetComponent<CarController>();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->throttleInput, 0.0f) << "the keys drive a lost car";
    if (c.how != HowLost::SteeredOff) {
        // A car that fell off the road falls on; one on the road stays where it stopped.
        EXPECT_LT(Vector3::Distance(car()->transform()->position(), parked), 1.0f);
    }
    EXPECT_TRUE(GameManager::Instance().isFinished);

    const Gameplay_UI& ui = level()->gameplay_UI;
    EXPECT_TRUE((ui.levelFailPanel && ui.levelFailPanel->activeInHierarchy()) ||
                (ui.revivePanel && ui.revivePanel->activeInHierarchy()));
    EXPECT_FALSE(ui.levelCompletePanel && ui.levelCompletePanel->activeInHierarchy());
    // The clock holds from the loss on; what it shows is what the time bonus was worked out from.
    int secondsLeft = 0;
    const std::string clock = ui.levelTime ? ui.levelTime->text : std::string();
    if (clock.size() == 7) {
        secondsLeft = std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(5, 2));
    }
    int bonus = 0;
    if (data.isTimeBased && data.timeInSeconds > 0) {
        bonus = std::max(0, static_cast<int>(std::floor(static_cast<float>(secondsLeft - 1) /
                                                        static_cast<float>(data.timeInSeconds) *
                                                        static_cast<float>(data.timeReward))));
    }
    if (c.how == HowLost::HeldStill) {
        EXPECT_EQ(clock, "00 : 00");
        EXPECT_EQ(bonus, 0) << "no bonus, and nothing taken, at 0:00";
    }
    EXPECT_EQ(SaveData::Instance().Coins - before, data.loseReward + bonus + GameManager::Instance().collectedCoins)
        << "the loss reward, the time bonus and the coins picked up, once";

    const std::vector<std::string> events = EventNames();
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string(c.failedEvent)), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("_completed") != std::string::npos; }),
              0);
    if (c.how == HowLost::BehindTheRivals) {
        // The race's finish plays its defeat reel for a player who came in behind.
        const GameObject* defeat = GameObject::Find("DefeatCam3");
        ASSERT_NE(defeat, nullptr);
        EXPECT_TRUE(defeat->activeInHierarchy());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LevelLossTest,
    ::testing::Values(LossCase{"GtOnTime", 0, HowLost::HeldStill, "gt_stunts_level_1_failed"},
                      LossCase{"MegaOnTime", 1, HowLost::HeldStill, "mega_ramp_level_1_failed"},
                      LossCase{"ImpossibleOffTheRoad", 2, HowLost::SteeredOff, "impossible_level_1_failed"},
                      LossCase{"RaceBehindTheRivals", 3, HowLost::BehindTheRivals, "multiplayer_level_1_failed"}),
    [](const ::testing::TestParamInfo<LossCase>& p) { return std::string(p.param.name); });

// A shipped level; `event` is a special event level's index, or -1 for the mode's level `level`.
struct ShippedLevelCase {
    int mode;
    int level;
    int event;
};

class OffTheTrackTest : public ::testing::TestWithParam<ShippedLevelCase>, public test::ShippedLevelFixture {
protected:
    void TearDown() override { Input::ClearAxisOverride("Vertical"); }

    // Drives the car off the side of the road: beside it, past any wall, heading away at speed.
    void DriveOff(float along) {
        const RacingLine* line = FindObjectOfType<RacingLine>();
        ASSERT_NE(line, nullptr);
        const RacingLinePoint* at = &line->points.front();
        for (const RacingLinePoint& p : line->points) {
            if (!p.airborne && p.kind == PieceKind::Straight && p.distance >= along) {
                at = &p;
                break;
            }
        }
        const Transform* frame = line->transform();
        const Vector3 right = frame->TransformDirection(at->right);
        const Vector3 beside = frame->TransformPoint(at->position) + right * (at->halfWidth + 6.0f) + Vector3::up();
        car()->transform()->SetPositionAndRotation(beside, Quaternion::LookRotation(right, Vector3::up()));
        auto* body = car()->GetComponent<Rigidbody>();
        body->SetVelocity(right * 12.0f);
        body->SetAngularVelocity(Vector3::zero());
        Input::SetAxisOverride("Vertical", 1.0f);
    }
};

// Every shipped level catches a car that leaves it, within seconds, at the cost of a chance, and the
// drive off the track one more time than the level allows loses it: paid and logged once.
TEST_P(OffTheTrackTest, IsLostWhenTheCarLeavesTheTrackOnceMoreThanItsChancesAllow) {
    const ShippedLevelCase c = GetParam();
    GameManager::Instance().selectedSpecialLevel = c.event;
    const StuntLevelData& data =
        c.event >= 0 ? SpecialLevels()[static_cast<std::size_t>(c.event)].level : StuntLevel(c.mode, c.level);
    StartLevel(c.mode, c.level);
    const int before = SaveData::Instance().Coins;
    for (int drive = 0; drive <= data.survivalChances; ++drive) {
        SCOPED_TRACE("drive off " + std::to_string(drive + 1));
        ASSERT_TRUE(world.StepUntil([this] { return InPlay(); }, 60 * 8)) << "the car never came back";
        // Along the road from the start each time, so no checkpoint moves the respawn point.
        DriveOff(40.0f + 25.0f * static_cast<float>(drive));
        ASSERT_TRUE(world.StepUntil([this] { return !InPlay(); }, 60 * 6)) << "nothing caught the car";
        EXPECT_EQ(level()->deadCount, std::min(drive + 1, data.survivalChances));
        Input::ClearAxisOverride("Vertical");
    }
    ASSERT_TRUE(world.StepUntil([this] { return level()->IsLevelOver(); }, 60 * 3));
    EXPECT_FALSE(level()->IsLevelWon());
    EXPECT_EQ(level()->deadCount, data.survivalChances);
    world.StepSeconds(5.0);
    EXPECT_GE(SaveData::Instance().Coins - before, data.loseReward);
    const std::vector<std::string> events = AnalyticsEvents(world);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("_failed") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("_completed") != std::string::npos; }),
              0);
}

std::vector<ShippedLevelCase> EveryShippedLevel() {
    std::vector<ShippedLevelCase> cases;
    for (int m = 0; m < kStuntModeCount; ++m) {
        for (int l = 0; l < StuntLevelCount(m); ++l) {
            cases.push_back({m, l, -1});
        }
    }
    for (int e = 0; e < static_cast<int>(SpecialLevels().size()); ++e) {
        cases.push_back({SpecialLevels()[static_cast<std::size_t>(e)].mode, 0, e});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryShippedLevel, OffTheTrackTest, ::testing::ValuesIn(EveryShippedLevel()),
                         [](const ::testing::TestParamInfo<ShippedLevelCase>& p) {
                             if (p.param.event >= 0) {
                                 return "Event" + std::to_string(p.param.event + 1);
                             }
                             return std::string(SceneName(SceneForMode(p.param.mode))) + "_Level" +
                                    std::to_string(p.param.level + 1);
                         });

class LevelFurnitureTest : public ::testing::Test, public test::ShippedLevelFixture {};

// What a level looks like from the car: the sky's name, the haze and the tarmac's tint.
struct LevelLook {
    std::string sky;
    Color fog;
    Color road;
};

LevelLook LookOf() {
    LevelLook look;
    look.sky = RenderSettings::skybox ? RenderSettings::skybox->name : "";
    look.fog = RenderSettings::fogColor;
    for (const MeshRenderer* renderer : FindObjectsOfType<MeshRenderer>()) {
        if (renderer->gameObject()->name == "Track" && renderer->material() != nullptr) {
            look.road = renderer->material()->color;
        }
    }
    return look;
}

// The Impossible tracks are a road in the sky: cloud decks far under every stretch of road, a sky and
// haze of their own and a tarmac that is not GT's.
TEST_F(LevelFurnitureTest, TheImpossibleTracksRunAboveTheCloudsInColoursOfTheirOwn) {
    StartLevel(0);
    const LevelLook ground = LookOf();
    StartLevel(2);
    const LevelLook sky = LookOf();
    EXPECT_NE(sky.sky, ground.sky);
    EXPECT_FALSE(sky.fog == ground.fog);
    EXPECT_FALSE(sky.road == ground.road);

    std::vector<const MeshRenderer*> decks;
    for (const MeshRenderer* renderer : FindObjectsOfType<MeshRenderer>()) {
        if (renderer->gameObject()->name == "CloudSea") {
            decks.push_back(renderer);
        }
    }
    ASSERT_GE(decks.size(), 1u);
    const float carHeight = car()->transform()->position().y;
    for (const MeshRenderer* deck : decks) {
        EXPECT_TRUE(deck->material()->transparent);
        EXPECT_LT(deck->bounds().max().y, carHeight - 50.0f) << "far below the road";
        // Wide enough that no view from the road finds its edge before the haze does.
        EXPECT_GT(deck->bounds().extents.x, 1000.0f);
        EXPECT_EQ(deck->GetComponent<Collider>(), nullptr) << "only seen, never touched";
    }
}

// The chase view's fill light reaches every drawn part of the cars and nothing else: not the road, not
// the scenery; and the cars' drawn parts, on their own layer, never collide.
TEST_F(LevelFurnitureTest, TheCarsFillLightLightsTheCarsAloneAndTheirDrawnPartsNeverCollide) {
    StartLevel(3);
    const Light* fill = nullptr;
    for (const Light* light : FindObjectsOfType<Light>()) {
        if (light->gameObject()->name == "CarFillLight") {
            fill = light;
        }
    }
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(fill->Affects(TrackLayer()));
    EXPECT_FALSE(fill->Affects(0)) << "the scenery's layer";
    int drawn = 0;
    for (const MeshRenderer* part : car()->GetComponentsInChildren<MeshRenderer>(true)) {
        ++drawn;
        EXPECT_TRUE(fill->Affects(part->gameObject()->layer))
            << part->gameObject()->name << " on layer " << part->gameObject()->layer;
    }
    EXPECT_GT(drawn, 4);
    for (const Collider* collider : FindObjectsOfType<Collider>()) {
        EXPECT_NE(collider->gameObject()->layer, CarBodyLayer()) << collider->gameObject()->name;
    }
}

// The first jump of the first level: slow motion, a caption with its sting, the camera swung; then the
// finish parks the car, lets the driver out and cuts through the victory cameras.
TEST_F(LevelFurnitureTest, TheFirstJumpShowsACaptionAndTheFinishCutsToTheVictoryCameras) {
    StartLevel(0);
    const GameObject* volume = GameObject::Find("CameraAngle");
    ASSERT_NE(volume, nullptr);
    car()->transform()->SetPositionAndRotation(volume->transform()->position(), volume->transform()->rotation());
    world.Step(3);
    EXPECT_FLOAT_EQ(Time::timeScale(), kCameraVolumeTimeScale);
    const Ref<Text>& caption = level()->gameplay_UI.voiceOverText;
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text, "AMAZING!") << "the first level's jump has the first caption only";
    const auto* chase = FindObjectOfType<FollowCamera>();
    ASSERT_NE(chase, nullptr);
    EXPECT_GT(chase->pivotPosition().magnitude(), 1.0f) << "the chase camera swings to a prepared angle";
    world.StepSeconds(1.0 / kCameraVolumeTimeScale * kCameraVolumeGameSeconds + 0.5);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(chase->pivotPosition().magnitude(), 0.0f);

    const GameObject* finish = GameObject::Find("Finish");
    ASSERT_NE(finish, nullptr);
    car()->transform()->SetPositionAndRotation(finish->transform()->position(), finish->transform()->rotation());
    ASSERT_TRUE(world.StepUntil(
        [] {
            const GameObject* cam = GameObject::Find("VictoryCam1");
            return cam != nullptr && cam->activeInHierarchy();
        },
        60 * 3));
    const FinishAnimation* reel = FindObjectOfType<FinishAnimation>();
    ASSERT_NE(reel, nullptr);
    EXPECT_FALSE(chase->cameraEnabled()) << "the finish cameras take the screen";
    ASSERT_TRUE(reel->carDriver);
    EXPECT_TRUE(reel->carDriver->activeInHierarchy()) << "the driver is out of the car";
    EXPECT_LT(Vector3::Distance(car()->transform()->position(), reel->carPoint->parent()->position()), 0.01f);
    world.StepSeconds(2.5);
    ASSERT_EQ(reel->victoryCams.size(), 3u);
    EXPECT_FALSE(reel->victoryCams[0]->activeInHierarchy());
    EXPECT_TRUE(reel->victoryCams[2]->activeInHierarchy());
    for (const Ref<GameObject>& cam : reel->defeatCams) {
        EXPECT_FALSE(cam->activeInHierarchy());
    }
}

// The sweeping hurdle of the first floating road: hidden until the car comes near, then sliding to and
// fro across its side of the road, and gone once it ends up in a dead zone.
TEST_F(LevelFurnitureTest, ASweepingHurdleWakesAsTheCarComesNearAndADeadZoneTakesIt) {
    StartLevel(2);
    GameObject* wake = GameObject::Find("HurdleWake");
    ASSERT_NE(wake, nullptr);
    const TriggerAnimations* trigger = wake->GetComponent<TriggerAnimations>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_TRUE(trigger->sceneryAnimator);
    GameObject* hurdle = trigger->sceneryAnimator->gameObject();
    EXPECT_FALSE(hurdle->activeSelf()) << "it waits out of sight";

    car()->transform()->SetPositionAndRotation(wake->transform()->position(), wake->transform()->rotation());
    world.Step(3);
    ASSERT_TRUE(hurdle->activeInHierarchy());
    const Vector3 first = hurdle->transform()->position();
    world.StepSeconds(0.8);
    EXPECT_GT(Vector3::Distance(hurdle->transform()->position(), first), 0.3f) << "it slides across the road";

    const GameObject* below = GameObject::Find("FallCatcher");
    ASSERT_NE(below, nullptr);
    hurdle->GetComponent<SceneryTweenAnimator>()->SetEnabled(false);
    hurdle->transform()->SetPosition(below->transform()->position());
    world.Step(3);
    EXPECT_FALSE(hurdle->activeSelf()) << "a hurdle in a dead zone goes";
}

} // namespace
} // namespace tolva
