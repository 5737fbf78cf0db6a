/*
 * Tests five small components that bring a level to life: they dip headlights, remove fallen
 * hurdles, wake scenery, fly a target along a path and switch objects on in steps. Each test
 * builds a scene in code, runs frames and checks the state that results. The shared fixture resets
 * the vehicle settings around each test and puts the time scale back, because slow motion and
 * pause are global and would carry over. The frame counts rest on a step of a sixtieth of a
 * second.
 */
#include "core/tags.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/tweens/path_tween.hpp"
#include "platform/kits/tweens/scenery_tween_animator.hpp"
#include "platform/kits/tweens/tween_path.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/lamp.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/animation_manager.hpp"
#include "stunt/hurdle_disabler.hpp"
#include "stunt/light_manager.hpp"
#include "stunt/memory_management.hpp"
#include "stunt/trigger_animations.hpp"

#include "support/test_world.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

using test::ExpectNear;

using test::TestWorld;

// Counts the trigger notices its object hears.
struct TriggerCounter : Component {
    // Sits on the same object as HurdleDisabler, so it shows that contact took place even where
    // the hurdle stays.
    int entered = 0;
    void OnTriggerEnter(Collider& /*other*/) override { ++entered; }
};

class LevelPropsTest : public ::testing::Test {
protected:
    void SetUp() override { VehicleKitSettings::ResetForTests(); }
    void TearDown() override {
        Time::SetTimeScale(1.0f);
        VehicleKitSettings::ResetForTests();
    }

    TestWorld world;
};

// --- LightManager ---

struct HeadlightCase {
    const char* name;
    float timeScale;
    int framesStillOff; // 0.2 s of game time not yet reached
    int framesOn;       // reached
};

class LightManagerTest : public LevelPropsTest {
protected:
    void Build(const std::string& scene) {
        world.BuildScene(scene, [this] {
            GameObject* rig = GameObject::Create("CameraRig");
            follow = rig->AddComponent<FollowCamera>();
            GameObject* car = GameObject::Create("Car");
            // There is no ground in this scene, so the car would fall without this.
            car->AddComponent<Rigidbody>()->useGravity = false;
            controller = car->AddComponent<CarController>();
            controller->lowBeamHeadLightsOn = true;
            for (const char* lampName : {"HeadLeft", "HeadRight", "Tail"}) {
                auto* lamp = GameObject::Create(lampName, car->transform())->AddComponent<VehicleLamp>();
                // Starts away from the 2 and 3 that LightManager writes, so a lamp it did not
                // touch shows as 0.5.
                lamp->frontLampIntensity = 0.5f;
                lamp->rearLampIntensity = 0.5f;
                lamps.push_back(lamp);
            }
            lights = car->AddComponent<LightManager>();
            // The empty middle entry has to be skipped: lamps[1] behind it must still get its
            // intensity.
            lights->forntlights = {lamps[0], nullptr, lamps[1]};
            lights->backlights = {lamps[2]};
            lights->frontLigthIntensity = 2.0f;
            lights->backLightIntensity = 3.0f;
        });
    }

    FollowCamera* follow = nullptr;
    CarController* controller = nullptr;
    LightManager* lights = nullptr;
    std::vector<VehicleLamp*> lamps;
};

class LightManagerDelayTest : public LightManagerTest, public ::testing::WithParamInterface<HeadlightCase> {};

TEST_P(LightManagerDelayTest, DipsTheHeadlightsUntilAFifthOfASecondOfGameTimeHasPassed) {
    const HeadlightCase c = GetParam();
    Build(std::string("Lights") + c.name);
    Time::SetTimeScale(c.timeScale);
    EXPECT_FALSE(controller->lowBeamHeadLightsOn) << "off as soon as the vehicle is enabled";
    // Neither reference was assigned in Build(); LightManager found the car on its own object and
    // the camera in the scene.
    EXPECT_EQ(lights->carController.get(), controller);
    EXPECT_EQ(lights->cC_Camera.get(), follow);
    EXPECT_EQ(follow->angleOffset, 215.0f);

    world.Step(c.framesStillOff);
    EXPECT_FALSE(controller->lowBeamHeadLightsOn);
    world.Step(c.framesOn - c.framesStillOff);
    EXPECT_TRUE(controller->lowBeamHeadLightsOn);
    EXPECT_EQ(lights->lightDelay, 2.0f) << "done for this enabling";

    // Every enabling starts the delay again; the camera, already known, keeps the angle it has now.
    follow->angleOffset = 0.0f;
    lights->SetEnabled(false);
    lights->SetEnabled(true);
    EXPECT_FALSE(controller->lowBeamHeadLightsOn);
    world.Step(c.framesStillOff);
    EXPECT_FALSE(controller->lowBeamHeadLightsOn);
    world.Step(c.framesOn - c.framesStillOff);
    EXPECT_TRUE(controller->lowBeamHeadLightsOn);
    // The 0 written above survives because the angle of 215 is set only when the camera is first
    // found.
    EXPECT_EQ(follow->angleOffset, 0.0f);
}

// The 0.2 s are 12 frames at full speed and 24 at half speed; the counts sit one frame to either
// side.
INSTANTIATE_TEST_SUITE_P(Cases, LightManagerDelayTest,
                         ::testing::Values(HeadlightCase{"FullSpeed", 1.0f, 11, 13},
                                           HeadlightCase{"SlowMotion", 0.5f, 23, 25}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LightManagerTest, RewritesTheLampIntensitiesEveryFrame) {
    Build("LightsIntensity");
    world.Step(1);
    EXPECT_EQ(lamps[0]->frontLampIntensity, 2.0f);
    EXPECT_EQ(lamps[1]->frontLampIntensity, 2.0f);
    EXPECT_EQ(lamps[2]->rearLampIntensity, 3.0f);
    EXPECT_EQ(lamps[2]->frontLampIntensity, 0.5f) << "only the rear value of a rear lamp";

    // A value written from outside lasts only until the next frame; to change a lamp for good,
    // change the intensities on LightManager.
    lamps[0]->frontLampIntensity = 9.0f;
    lamps[2]->rearLampIntensity = 9.0f;
    world.Step(1);
    EXPECT_EQ(lamps[0]->frontLampIntensity, 2.0f);
    EXPECT_EQ(lamps[2]->rearLampIntensity, 3.0f);
}

// --- HurdleDisabler ---

struct HurdleCase {
    const char* name;
    // Tag of the object below; it also decides whether that object is a trigger or a solid body.
    std::string_view landsOn;
    bool disappears;
};

class HurdleDisablerTest : public LevelPropsTest, public ::testing::WithParamInterface<HurdleCase> {};

TEST_P(HurdleDisablerTest, GoesAwayOnlyWhenItFallsIntoADeadZone) {
    const HurdleCase c = GetParam();
    GameObject* hurdle = nullptr;
    TriggerCounter* counter = nullptr;
    world.BuildScene(std::string("Hurdle") + c.name, [&] {
        GameObject* below = GameObject::Create("Below");
        below->tag = std::string(c.landsOn);
        auto* box = below->AddComponent<BoxCollider>();
        box->size = {10, 1, 10};
        // A dead zone is a trigger that the hurdle falls through, while the car is solid and stops
        // it.
        box->isTrigger = c.landsOn == Tags::deadZoneTag;
        if (!box->isTrigger) {
            // The player's car is a heavy body; the hurdle lands on its roof.
            auto* car = below->AddComponent<Rigidbody>();
            car->mass = 1200.0f;
            car->useGravity = false;
        }

        hurdle = GameObject::Create("Hurdle");
        hurdle->tag = std::string(Tags::hurdleTag);
        hurdle->transform()->SetPosition({0, 4, 0});
        hurdle->AddComponent<Rigidbody>();
        hurdle->AddComponent<BoxCollider>()->size = {1, 1, 1};
        // The sensor reaches 0.1 m past the solid box on every side, so it enters the car's
        // collider before the solid box comes to rest on it. Against the car it is the only
        // trigger, and without it no enter notice would come.
        auto* sensor = hurdle->AddComponent<BoxCollider>();
        sensor->size = {1.2f, 1.2f, 1.2f};
        sensor->isTrigger = true;
        hurdle->AddComponent<HurdleDisabler>();
        counter = hurdle->AddComponent<TriggerCounter>();
    });
    // The sensor starts with its lower face at 3.4 m and the box below ends at 0.5 m: a drop of
    // 2.9 m, which takes about 0.77 s at 9.81 m/s².
    world.StepSeconds(1.5);
    // Without this the case on the car would pass even if the hurdle had never arrived.
    EXPECT_GT(counter->entered, 0) << "the hurdle reached what lies below";
    EXPECT_EQ(!hurdle->activeSelf(), c.disappears);
}

INSTANTIATE_TEST_SUITE_P(Cases, HurdleDisablerTest,
                         ::testing::Values(HurdleCase{"IntoADeadZone", Tags::deadZoneTag, true},
                                           HurdleCase{"OntoThePlayersCar", Tags::playerTag, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- TriggerAnimations ---

struct VisitorCase {
    const char* name;
    // Whether the tag is on the object with the rigid body; the collider sits on its child.
    bool rootIsPlayer;
    bool colliderIsPlayer;
    bool wakes;
};

class TriggerAnimationsTest : public LevelPropsTest, public ::testing::WithParamInterface<VisitorCase> {};

TEST_P(TriggerAnimationsTest, WakesTheSceneryWhenThePlayersColliderDrivesIn) {
    const VisitorCase c = GetParam();
    SceneryTweenAnimator* scenery = nullptr;
    Transform* blades = nullptr;
    GameObject* visitor = nullptr;
    world.BuildScene(std::string("Gate") + c.name, [&] {
        GameObject* gate = GameObject::Create("Gate");
        auto* volume = gate->AddComponent<BoxCollider>();
        volume->size = {4, 4, 4};
        volume->isTrigger = true;
        auto* trigger = gate->AddComponent<TriggerAnimations>();

        GameObject* windmill = GameObject::Create("Windmill");
        windmill->transform()->SetPosition({20, 0, 0});
        blades = GameObject::Create("Blades", windmill->transform())->transform();
        scenery = windmill->AddComponent<SceneryTweenAnimator>();
        SceneryTweenAnimator::SceneryTween spin;
        spin.kind = SceneryTweenAnimator::TweenKind::RotateForever;
        spin.target = blades;
        scenery->tweens = {spin};
        trigger->sceneryAnimator = scenery;

        visitor = GameObject::Create("Car");
        visitor->transform()->SetPosition({0, 0, -20});
        if (c.rootIsPlayer) {
            visitor->tag = std::string(Tags::playerTag);
        }
        auto* body = visitor->AddComponent<Rigidbody>();
        body->useGravity = false;
        GameObject* shell = GameObject::Create("Body", visitor->transform());
        if (c.colliderIsPlayer) {
            shell->tag = std::string(Tags::playerTag);
        }
        shell->AddComponent<BoxCollider>()->size = {1.8f, 0.7f, 4.4f};
    });
    world.Step(2);
    EXPECT_FALSE(scenery->gameObject()->activeSelf()) << "asleep until the player comes";
    EXPECT_FALSE(scenery->enabled());

    // Moves the car straight into the volume; the steps after it let physics report the entry and
    // the blades turn past one degree.
    visitor->transform()->SetPosition({0, 0, 0});
    world.StepSeconds(0.5);
    EXPECT_EQ(scenery->gameObject()->activeSelf(), c.wakes);
    EXPECT_EQ(scenery->enabled(), c.wakes);
    EXPECT_EQ(blades->localEulerAngles().y > 1.0f, c.wakes) << "the woken scenery runs its own tweens";
}

// The tag on the collider decides: a tag on the root alone, as in the second case, does not wake
// anything.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerAnimationsTest,
                         ::testing::Values(VisitorCase{"PlayersCollider", false, true, true},
                                           VisitorCase{"UntaggedPartOfThePlayersCar", true, false, false},
                                           VisitorCase{"SomeoneElse", false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- AnimationManager ---

struct FlightCase {
    const char* name;
    AnimationManager::AnimType type;
    bool flies;
};

class AnimationManagerTest : public LevelPropsTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(AnimationManagerTest, FliesItsTargetRoundThePathFacingAheadAndLoops) {
    const FlightCase c = GetParam();
    Transform* plane = nullptr;
    world.BuildScene(std::string("Flight") + c.name, [&] {
        GameObject* sky = GameObject::Create("Sky");
        auto* manager = sky->AddComponent<AnimationManager>();
        auto* route = GameObject::Create("Route", sky->transform())->AddComponent<TweenPath>();
        route->pathType = PathType::Linear;
        // Two legs of 100 m with a right angle between them, so a time gives both a known position
        // and a known direction.
        route->nodes = {{0, 50, 0}, {0, 50, 100}, {100, 50, 100}};
        plane = GameObject::Create("Plane")->transform();
        plane->SetPosition({5, 5, 5});
        manager->animType = c.type;
        manager->_Target = plane->gameObject();
        // Acts as the seconds for one round and not as metres per second: the 200 m path takes 10
        // s.
        manager->moveSpeed = 10.0f;
    });
    world.Step(1);
    if (!c.flies) {
        world.StepSeconds(3.0);
        ExpectNear(plane->position(), {5, 5, 5}, 1e-5f);
        EXPECT_EQ(plane->GetComponent<PathTween>(), nullptr);
        return;
    }
    // 200 m in 10 s: one frame is a third of a metre.
    const float frame = 0.35f;
    // A quarter of 10 s makes 50 m, the middle of the first leg, heading along z.
    world.StepSeconds(2.5);
    ExpectNear(plane->position(), {0, 50, 50}, frame);
    ExpectNear(plane->forward(), {0, 0, 1}, 1e-4f);
    // 7.5 s make 150 m, the middle of the second leg, heading along x.
    world.StepSeconds(5.0);
    ExpectNear(plane->position(), {50, 50, 100}, frame);
    ExpectNear(plane->forward(), {1, 0, 0}, 1e-4f);
    // 12.5 s is 2.5 s into the second round; the path is not closed, so the target jumps from its
    // last node to its first.
    world.StepSeconds(5.0);
    ExpectNear(plane->position(), {0, 50, 50}, frame); // round again from the start
    ExpectNear(plane->forward(), {0, 0, 1}, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationManagerTest,
                         ::testing::Values(FlightCase{"Plane", AnimationManager::AnimType::FlyPlane, true},
                                           FlightCase{"Birds", AnimationManager::AnimType::FlyBirds, true},
                                           FlightCase{"Balloon", AnimationManager::AnimType::FlyBalloon, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- MemoryManagement ---

struct LoaderCase {
    const char* name;
    int pieces;
};

class MemoryManagementTest : public LevelPropsTest, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(MemoryManagementTest, SwitchesPiecesOnAtRealTimeStepsAndThenRemovesTheLoader) {
    const LoaderCase c = GetParam();
    std::vector<GameObject*> pieces;
    Ref<GameObject> loader;
    world.BuildScene(std::string("Loader") + c.name, [&] {
        GameObject* go = GameObject::Create("Loader");
        auto* staged = go->AddComponent<MemoryManagement>();
        for (int i = 0; i < c.pieces; ++i) {
            GameObject* piece = GameObject::Create("Piece" + std::to_string(i));
            piece->SetActive(false);
            pieces.push_back(piece);
            staged->componentsToEnableWithDelay.emplace_back(piece);
        }
        // A Ref tests false once its object is destroyed, which a raw pointer could not tell.
        loader = go;
    });
    // Paused: the steps run on real time.
    Time::SetTimeScale(0.0f);
    world.Step(1);
    // The frame before this one lets the loader begin, and the times below count from its end.
    const double started = Time::realtimeAsDouble();
    // -1 means not seen yet; a piece that never appears keeps it and fails the lower limit.
    std::vector<double> switchedOn(pieces.size(), -1.0);
    double gone = -1.0;
    // At most 30 frames, about half a second, so a loader that never goes away still ends the loop
    // and then fails.
    for (int frame = 0; frame < 30 && gone < 0.0; ++frame) {
        world.Step(1);
        const double now = Time::realtimeAsDouble() - started;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (switchedOn[i] < 0.0 && pieces[i]->activeSelf()) {
                switchedOn[i] = now;
            }
        }
        if (!loader) {
            gone = now;
        }
    }
    const double frame = TestWorld::kFrame;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Steps of 0.02 s: pieces 0, 1 and 2 are due at 0.02, 0.04 and 0.06 s.
        const double due = 0.02 * static_cast<double>(i + 1);
        EXPECT_GE(switchedOn[i], due - 1e-6) << "piece " << i;
        // Each piece may be late by one frame, but the delays must not add up. Piece 1 has until
        // about 0.057 s; if its pause began only at the frame that showed piece 0, at 0.033 s, it
        // would come at 0.067 s.
        EXPECT_LT(switchedOn[i], due + frame + 1e-6) << "piece " << i;
    }
    // Two more pauses follow the last piece: three pieces give 0.10 s, and an empty list still
    // takes 0.04 s.
    const double removal = 0.02 * static_cast<double>(c.pieces + 2);
    EXPECT_GE(gone, removal - 1e-6);
    // Destroyed in the frame the last pause ends; the handle tests false from the next one.
    EXPECT_LT(gone, removal + 2 * frame + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryManagementTest,
                         ::testing::Values(LoaderCase{"ThreePieces", 3}, LoaderCase{"NothingToLoad", 0}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace tolva
