/*
 * Runs a vehicle manager on cars in a miniature level and checks how it reacts to tagged volumes,
 * a crash, the finish, dead zones and nitro. Build sets up the level, lets the controller spawn
 * the player's car from a template, and keeps a pointer to the spawned copy; the tests then place
 * or push cars, step the world and read the result. Race state, saved coins, the registry and the
 * kit settings are global, so they are reset around each test. The parameterised suites repeat the
 * same steps for player and rival, for both finishing orders and for several boost conditions.
 */
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tags.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/image.hpp"
#include "stunt/angle_adjuster.hpp"
#include "stunt/tolva_game_controller.hpp"
#include "stunt/vehicle_manager.hpp"

#include "support/test_world.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::ExpectNear;

using test::TestWorld;
using VehicleType = VehicleManager::VehicleType;

Ref<AudioSource> MakeSound(const std::string& name) {
    auto* source = GameObject::Create(name)->AddComponent<AudioSource>();
    // The source must stay silent until the game plays it, as the tests take isPlaying to mean
    // that an event set it off. The clip itself holds only zeros but has a length, so it can still
    // be playing a few steps later.
    source->playOnAwake = false;
    source->clip = std::make_shared<AudioClip>(name, 8000, 1, std::vector<float>(8000, 0.0f));
    return source;
}

struct CarSpec {
    std::string name = "Car";
    VehicleType type = VehicleType::Player;
    // At most 4, because MakeCar uses the wheel's index to pick one of four mounts.
    int wheels = 4;
    // Off by default, so a car placed in mid-air stays there while the volumes around it are
    // tested.
    bool gravity = false;
    bool carController = true; // with the kit's controller (and, for rivals, its AI driver)
    bool secondCollider = false;
};

// A car as the garage builds it: body, chassis collider, wheels below it, the kit's controller, the
// alignment, a nitro flame and the vehicle manager; as an object template when asked.
GameObject* MakeCar(const CarSpec& spec, bool asTemplate = false) {
    // A template is the source for the copy that the level controller spawns. Its parts are not
    // the ones the tests look at later, so pointers into it are of no use there.
    GameObject* car = asTemplate ? GameObject::CreateTemplate(spec.name) : GameObject::Create(spec.name);
    if (spec.type == VehicleType::Player) {
        car->tag = std::string(Tags::playerTag);
    }
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1200.0f;
    body->useGravity = spec.gravity;
    // A car that hangs still without gravity is a natural candidate for sleep. Kept awake, it goes
    // on being simulated before and after a test moves it.
    body->canSleep = false;
    auto* chassis = car->AddComponent<BoxCollider>();
    chassis->size = {1.8f, 0.7f, 4.4f};
    chassis->center = {0, 0.15f, 0};
    if (spec.secondCollider) {
        // The roof belongs to the same body as the chassis, so one crossing brings two colliders
        // into the volume.
        GameObject* roof = GameObject::Create("Roof", car->transform());
        roof->AddComponent<BoxCollider>()->size = {1.4f, 0.5f, 2.0f};
        roof->transform()->SetLocalPosition({0, 0.7f, 0});
    }
    const Vector3 mounts[] = {{-0.8f, 0.1f, 1.35f}, {0.8f, 0.1f, 1.35f}, {-0.8f, 0.1f, -1.35f}, {0.8f, 0.1f, -1.35f}};
    for (int i = 0; i < spec.wheels; ++i) {
        GameObject* wheel = GameObject::Create("Wheel" + std::to_string(i), car->transform());
        wheel->transform()->SetLocalPosition(mounts[i]);
        wheel->AddComponent<WheelCollider>();
    }
    if (spec.carController) {
        auto* controller = car->AddComponent<CarController>();
        controller->isPlayerVehicle = spec.type == VehicleType::Player;
        // Real key presses must not steer a car during a test.
        controller->useKeyboard = false;
        if (spec.type == VehicleType::AI) {
            car->AddComponent<AIDriver>();
        }
    }
    car->AddComponent<AngleAdjuster>()->detectionLayer = 0;
    GameObject* flame = GameObject::Create("NitroFlame", car->transform());
    auto* manager = car->AddComponent<VehicleManager>();
    manager->vehicleType = spec.type;
    // On a template this is the template's own child. The spawned copy has to point at its own
    // flame instead, which the first test checks.
    manager->nitroEffect = flame;
    return car;
}

// A trigger volume with a tag, as the track builder places checkpoints, pickups and zones.
GameObject* MakeVolume(std::string_view tag, const Vector3& position, const Vector3& size) {
    GameObject* volume = GameObject::Create(std::string(tag));
    volume->tag = std::string(tag);
    volume->transform()->SetPosition(position);
    auto* box = volume->AddComponent<BoxCollider>();
    box->size = size;
    // A trigger reports the overlap and lets the car pass, so a test can place a car right inside
    // it without the two being pushed apart.
    box->isTrigger = true;
    return volume;
}

// A stunt level in miniature: the real level controller spawning the player's car from its template at
// the spawn point, the scene's sounds, a blur image and the chase camera.
class VehicleManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSingletons(); }
    void TearDown() override {
        // The time scale is global too. A changed value left behind would alter how much game time
        // the next test gets out of the same steps.
        Time::SetTimeScale(1.0f);
        ResetSingletons();
    }

    static void ResetSingletons() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VehicleKitSettings::ResetForTests();
        VehicleRegistry::ResetForTests();
        Tolva_GameController::instance = nullptr;
    }

    // `extra` adds the level's own objects after the controller (and so after the player's car).
    void Build(const std::string& scene, CarSpec playerSpec, const std::function<void()>& extra = {}) {
        world.BuildScene(scene, [&] {
            GameObject* rig = GameObject::Create("CameraRig");
            follow = rig->AddComponent<FollowCamera>();
            GameObject::Create("MainCamera", rig->transform())->AddComponent<Camera>();

            GameObject* spawn = GameObject::Create("SpawnPoint");
            // With a heading of 30 degrees the car's forward is about (0.5, 0, 0.87) and not a
            // world axis, so tests that push the car take the direction from its transform.
            spawn->transform()->SetPositionAndRotation(spawnPosition, Quaternion::Euler(0, 30, 0));

            controller = GameObject::Create("LevelController")->AddComponent<Tolva_GameController>();
            controller->soundProps.checkPointSFX = MakeSound("CheckPoint");
            controller->soundProps.nitroPickSFX = MakeSound("NitroPick");
            controller->soundProps.nitroSFX = MakeSound("Nitro");
            controller->soundProps.cheerUpSFX = MakeSound("CheerUp");
            auto* blur = GameObject::Create("Blur")->AddComponent<Image>();
            blur->hasMaterial = true;
            blur->material = Material("Blur");
            blur->material.shader = "Blur";
            controller->blurImage = blur;
            // Short delays keep the waits short: the finish test allows 1.5 seconds after the win,
            // three times this delay.
            controller->GameWinDelay = 0.5f;
            controller->GameLooseDelay = 0.5f;
            Gameplay_Level_Props level;
            level.spawnPoint = spawn->transform();
            level.winReward = 100;
            level.loseReward = 20;
            // More than one chance, so the first fall can be followed by a revive, and the dead
            // zone test can go on to a second death.
            level.survivalChances = 2;
            // The level is listed twice with the same values. A test that needs other rules
            // changes the first entry in `extra`, which runs before the scene's first step.
            controller->modeProps = {ModeProps{{level, level}}};
            Gameplay_PlayerProps player;
            player.player = MakeCar(playerSpec, true);
            controller->playerProps = {player};
            if (extra) {
                extra();
            }
        });
        world.Step(2);
        ASSERT_TRUE(controller->activeCar);
        // The car comes from the controller and not from the scene setup, so it can be looked up
        // only after the first steps. Until then the member is null, and `extra` must not use it.
        car = controller->activeCar->GetComponent<VehicleManager>();
        ASSERT_NE(car, nullptr);
    }

    // The fallback of -1 marks a material that has no such value yet, so a blur of 0 in a test
    // means that it was really set to 0.
    float blurSize() const { return controller->blurImage->material.GetFloat("_Size", -1.0f); }
    Transform* carTransform() const { return car->transform(); }

    TestWorld world;
    Vector3 spawnPosition{0, 20, 0};
    FollowCamera* follow = nullptr;
    Tolva_GameController* controller = nullptr;
    VehicleManager* car = nullptr;
};

TEST_F(VehicleManagerTest, FindsItsPartsAndTheLevelAtStart) {
    Build("VmSetUp", {});
    EXPECT_EQ(car->_GameController.get(), controller);
    EXPECT_EQ(car->cC_Camera.get(), follow);
    EXPECT_EQ(car->_Rigid.get(), car->GetComponent<Rigidbody>());
    EXPECT_EQ(car->_VehicleController.get(), car->GetComponent<CarController>());
    EXPECT_EQ(car->angleAdjuster.get(), car->GetComponent<AngleAdjuster>());
    EXPECT_FALSE(car->_AICarController);
    // One for each wheel. The chassis collider is not among them, or there would be five.
    EXPECT_EQ(car->_Colliders.size(), 4u);
    EXPECT_EQ(car->nitroEffect->transform()->parent(), car->transform()) << "the copy's own flame";
    EXPECT_FALSE(car->nitroEffect->activeSelf()) << "the flame is hidden until nitro burns";
}

// --- trigger dispatch ---

struct TypeCase {
    const char* name;
    VehicleType type;
};

// The names go into both the scene names and the test names, so the two runs of a test can be told
// apart.
const auto kBothTypes = ::testing::Values(TypeCase{"Player", VehicleType::Player}, TypeCase{"Rival", VehicleType::AI});

std::string TypeName(const ::testing::TestParamInfo<TypeCase>& p) {
    return p.param.name;
}

class VehicleDispatchTest : public VehicleManagerTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    // The player's car is always there; a rival case adds one and tests that instead.
    void BuildFor(const std::string& scene, const std::function<void()>& extra = {}) {
        Build(scene + GetParam().name, {}, [this, extra] {
            if (GetParam().type == VehicleType::AI) {
                CarSpec rival;
                rival.name = "Rival";
                rival.type = VehicleType::AI;
                rivalCar = MakeCar(rival)->GetComponent<VehicleManager>();
                // Same height and heading as the player's car but 30 units to the side, so the two
                // do not touch before a test moves one of them.
                rivalCar->transform()->SetPositionAndRotation({30, 20, 0}, Quaternion::Euler(0, 30, 0));
            }
            if (extra) {
                extra();
            }
        });
        // Chosen after Build, because the player's car is not known earlier. For the same reason
        // `extra` can place volumes but cannot use the subject.
        subject = GetParam().type == VehicleType::AI ? rivalCar : car;
        playerStart = carTransform()->position();
    }

    VehicleManager* rivalCar = nullptr;
    VehicleManager* subject = nullptr;
    Vector3 playerStart;
};

TEST_P(VehicleDispatchTest, ACheckpointSetsTheRespawnPoseOneAboveTheVehiclesOwnHeight) {
    GameObject* checkpoint = nullptr;
    BuildFor("VmCheckpoint", [&] { checkpoint = MakeVolume(Tags::checkPointTag, {7, 40, 9}, {4, 4, 4}); });
    // Both a heading and a roll, so a respawn pose that kept only the heading would fail.
    const Vector3 euler{0, 30, 10};
    // The volume reaches from 38 to 42 in height, so a car at 41.5 is inside it but well above its
    // centre.
    subject->transform()->SetPositionAndRotation({7, 41.5f, 9}, Quaternion::Euler(euler));
    world.Step(3);
    // 42.5, from the vehicle's own height. One above the checkpoint's centre would be 41, so the
    // two ways of working it out cannot be mixed up.
    const Vector3 expected{7, 41.5f + 1.0f, 9};
    const Vector3 stored = subject->transform()->eulerAngles();
    // Makes sure first that the car still has the rotation it was given, since the stored pose is
    // compared with that same value.
    ExpectNear(stored, euler, 0.01f);
    if (GetParam().type == VehicleType::Player) {
        ExpectNear(controller->resetPosition, expected, 1e-3f);
        ExpectNear(controller->resetRotation, euler, 0.01f);
        EXPECT_TRUE(controller->soundProps.checkPointSFX->isPlaying());
    } else {
        AIDriver* driver = subject->GetComponent<AIDriver>();
        ExpectNear(driver->respawnPosition, expected, 1e-3f);
        ExpectNear(driver->respawnRotation, euler, 0.01f);
        ExpectNear(controller->resetPosition, spawnPosition, 1e-4f); // a rival's checkpoint is not the player's
        EXPECT_FALSE(controller->soundProps.checkPointSFX->isPlaying());
    }
}

TEST_P(VehicleDispatchTest, ANitroPickupVanishesWithItsSoundForThePlayerOnly) {
    GameObject* pickup = nullptr;
    BuildFor("VmNitro", [&] { pickup = MakeVolume(Tags::nitroTag, {0, 60, 0}, {3, 3, 3}); });
    subject->transform()->SetPosition({0, 60, 0});
    world.Step(3);
    const bool player = GetParam().type == VehicleType::Player;
    // For a rival the pickup must stay, so it is still there for the player to take.
    EXPECT_EQ(pickup->activeSelf(), !player);
    EXPECT_EQ(controller->soundProps.nitroPickSFX->isPlaying(), player);
    EXPECT_FALSE(controller->isNitro) << "a pickup only gives the sound; nitro refills by time";
}

TEST_P(VehicleDispatchTest, SpiralEntryAndExitRetuneTheDrivingAids) {
    BuildFor("VmSpiral", [&] {
        MakeVolume(Tags::spiralEnterTag, {0, 60, 0}, {3, 3, 3});
        // The exit lies 20 units above the entry and both are 3 high, so the car is never in both.
        // It is placed in one and then in the other, with no spiral between them.
        MakeVolume(Tags::spiralExitTag, {0, 80, 0}, {3, 3, 3});
    });
    CarController* kit = subject->GetComponent<CarController>();
    AngleAdjuster* adjuster = subject->GetComponent<AngleAdjuster>();
    subject->transform()->SetPosition({0, 60, 0});
    world.Step(3);
    // The flag must last after the entry trigger has fired, as the boost depends on it: the boost
    // suite expects no pull while it is set.
    EXPECT_TRUE(subject->inSpiral);
    EXPECT_FALSE(adjuster->enabled());
    EXPECT_FLOAT_EQ(kit->steeringHelperLinearVelStrength, 0.01f);
    EXPECT_FLOAT_EQ(kit->steeringHelperAngularVelStrength, 0.01f);
    EXPECT_FLOAT_EQ(kit->ABSThreshold, 0.1f);

    subject->transform()->SetPosition({0, 80, 0});
    world.Step(3);
    EXPECT_FALSE(subject->inSpiral);
    EXPECT_TRUE(adjuster->enabled());
    EXPECT_FLOAT_EQ(kit->steeringHelperLinearVelStrength, 0.8f);
    EXPECT_FLOAT_EQ(kit->steeringHelperAngularVelStrength, 0.8f);
    EXPECT_FLOAT_EQ(kit->ABSThreshold, 0.5f);
}

TEST_P(VehicleDispatchTest, AHurdleParksTheVehicleFarAboveAndOnlyThePlayersHitCostsAChance) {
    BuildFor("VmHurdle", [&] {
        GameObject* hurdle = GameObject::Create("Hurdle");
        hurdle->tag = std::string(Tags::hurdleTag);
        hurdle->transform()->SetPosition({0, 60, 6});
        // Not a trigger, unlike the volumes: the hurdle is solid and the car has to run into it.
        hurdle->AddComponent<BoxCollider>()->size = {6, 2, 1};
    });
    // Lit by hand. The flame is hidden at the start, so without this the check below would hold
    // even if the crash did nothing to it.
    subject->nitroEffect->SetActive(true);
    subject->transform()->SetPositionAndRotation({0, 60, 0}, Quaternion::identity());
    // The car's front is at z 2.2 and the hurdle's near face at 5.5. The gap of 3.3 takes 0.22
    // seconds at 15 m/s, so the hit falls well within the half second that follows.
    subject->GetComponent<Rigidbody>()->SetVelocity({0, 0, 15});
    world.StepSeconds(0.5);
    // The car is moved to a height of 1000 and gravity is off, so it stays up there instead of
    // falling back into the level. The tolerance leaves room for a little drift.
    ExpectNear(subject->transform()->position(), {0, 1000, 0}, 0.5f);
    EXPECT_FALSE(subject->GetComponent<Rigidbody>()->useGravity);
    EXPECT_FALSE(subject->nitroEffect->activeSelf());
    if (GetParam().type == VehicleType::Player) {
        EXPECT_TRUE(GameManager::Instance().isFinished);
        EXPECT_EQ(controller->deadCount, 1) << "the death check ran once";
    } else {
        EXPECT_FALSE(GameManager::Instance().isFinished) << "a rival's crash leaves the player in play";
        EXPECT_EQ(controller->deadCount, 0);
        ExpectNear(carTransform()->position(), playerStart, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VehicleDispatchTest, kBothTypes, TypeName);

// --- finish ---

struct RaceCase {
    // The case name also ends the scene's name, which keeps the two orders in scenes of their own.
    const char* name;
    bool rivalFirst;
};

class VehicleFinishTest : public VehicleManagerTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(VehicleFinishTest, TheFinishRanksEachVehicleOnceAndDecidesThePlayersLevel) {
    const RaceCase c = GetParam();
    GameObject* finish = nullptr;
    VehicleManager* rival = nullptr;
    std::vector<GameObject*> confetti;
    Build(std::string("VmFinish") + c.name, {}, [&] {
        finish = MakeVolume(Tags::finishTag, {0, 100, 0}, {10, 4, 2});
        for (int i = 0; i < 2; ++i) {
            GameObject* piece = GameObject::Create("Confetti" + std::to_string(i), finish->transform());
            // Hidden pieces below the finish object. They must come on when the player crosses and
            // stay dark when a rival does.
            piece->SetActive(false);
            confetti.push_back(piece);
        }
        CarSpec spec;
        spec.name = "Rival";
        spec.type = VehicleType::AI;
        spec.secondCollider = true; // two colliders cross the line: still one rank
        rival = MakeCar(spec)->GetComponent<VehicleManager>();
        rival->transform()->SetPosition({40, 20, 0});
    });
    // Starting from zero makes the reward readable as the total: 100 for a win, 20 for a loss.
    SaveData::Instance().Coins = 0;
    car->nitroEffect->SetActive(true);
    CarController* rivalKit = rival->GetComponent<CarController>();

    if (c.rivalFirst) {
        // The line spans x from -5 to 5. The rival crosses at 3 and the player at -3, and with a
        // width of 1.8 their chassis stay 4.2 apart, so they do not push each other.
        rival->transform()->SetPosition({3, 100, 0});
        world.Step(3);
        EXPECT_TRUE(rival->isFinished);
        // At this point the value counts the vehicles that have finished, and the player is not
        // among them yet. The player's own crossing raises it to 2, which is then the player's
        // place.
        EXPECT_EQ(GameManager::Instance().playerRank, 1);
        EXPECT_FALSE(rivalKit->canControl) << "the rival stops being driven";
        EXPECT_FALSE(GameManager::Instance().isFinished) << "the player races on";
        EXPECT_FALSE(confetti[0]->activeSelf());
    }

    carTransform()->SetPosition({-3, 100, 0});
    world.Step(3);
    EXPECT_TRUE(car->isFinished);
    EXPECT_EQ(GameManager::Instance().playerRank, c.rivalFirst ? 2 : 1);
    EXPECT_TRUE(GameManager::Instance().isFinished);
    // The line closes when the player crosses. In the case where the rival is first it has to stay
    // open after the rival, or the player could not be ranked.
    EXPECT_FALSE(finish->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(confetti[0]->activeSelf());
    EXPECT_TRUE(confetti[1]->activeSelf());
    EXPECT_FALSE(car->nitroEffect->activeSelf());
    EXPECT_FALSE(controller->soundProps.nitroSFX->enabled());

    if (c.rivalFirst) {
        // The loss reward is already paid three steps after crossing, whereas the win reward below
        // waits for its delay.
        EXPECT_EQ(SaveData::Instance().Coins, 20) << "the race is lost: the loss reward";
        EXPECT_FALSE(controller->soundProps.cheerUpSFX->isPlaying());
    } else {
        EXPECT_TRUE(controller->soundProps.cheerUpSFX->isPlaying());
        // The win sequence runs on the vehicle: the reward comes after the win delay.
        EXPECT_EQ(SaveData::Instance().Coins, 0);
        // The win delay is 0.5 seconds, so this is long enough for the reward to arrive.
        world.StepSeconds(1.5);
        EXPECT_EQ(SaveData::Instance().Coins, 100);
        EXPECT_TRUE(controller->isLevelComplete);

        // The line is closed behind the winner.
        rival->transform()->SetPosition({3, 100, 0});
        // The rival now stands where it was ranked in the other case, but the collider is off, so
        // it gets no rank and keeps its controls.
        world.Step(3);
        EXPECT_FALSE(rival->isFinished);
        EXPECT_EQ(GameManager::Instance().playerRank, 1);
        EXPECT_TRUE(rivalKit->canControl);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VehicleFinishTest,
                         ::testing::Values(RaceCase{"PlayerFirst", false}, RaceCase{"RivalFirst", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(VehicleManagerTest, ALevelLostOnTimeCannotBeWonByDrivingOnAcrossTheFinish) {
    GameObject* finish = nullptr;
    GameObject* confetti = nullptr;
    Build("VmLostThenFinish", {}, [&] {
        finish = MakeVolume(Tags::finishTag, {0, 100, 0}, {10, 4, 2});
        confetti = GameObject::Create("Confetti", finish->transform());
        confetti->SetActive(false);
        MakeVolume(Tags::deadZoneTag, {0, -100, 0}, {20, 4, 20});
        // A reference into the controller's own list, so the time limit applies to the level that
        // is about to run and not to a copy.
        Gameplay_Level_Props& level = controller->modeProps[0].gameplay_Level_Props[0];
        level.isTimeBased = true;
        level.timeInSeconds = 2;
        level.failOnTimeUp = true;
    });
    SaveData::Instance().Coins = 0;
    // Remembered before the level runs, so the check at the end does not depend on what a fresh
    // save starts with.
    const int unlocked = SaveData::Instance().GTLevelsUnlocked;
    controller->StartPlaying();
    // Half a second past the limit of 2 seconds, by which time the level must be over and the loss
    // reward of 20 paid.
    world.StepSeconds(2.5);
    ASSERT_TRUE(controller->IsLevelOver());
    EXPECT_TRUE(GameManager::Instance().isFinished) << "the lost car is out of play, keyboard or not";
    EXPECT_EQ(SaveData::Instance().Coins, 20);

    carTransform()->SetPosition({0, 100, 0});
    world.Step(3);
    // Far longer than the win delay of 0.5 seconds, so a win sequence started by mistake would
    // have paid its reward before the checks.
    world.StepSeconds(3.0);
    EXPECT_FALSE(car->isFinished) << "a lost car is not ranked";
    // Zero means that no vehicle has been ranked. The car is inside the finish volume, but the
    // level was already lost.
    EXPECT_EQ(GameManager::Instance().playerRank, 0);
    EXPECT_FALSE(confetti->activeSelf()) << "no celebration for a lost level";
    EXPECT_FALSE(controller->isLevelComplete);
    EXPECT_EQ(SaveData::Instance().Coins, 20) << "no win reward on top of the loss";
    EXPECT_EQ(SaveData::Instance().GTLevelsUnlocked, unlocked);

    // Falling off afterwards costs no chance and brings no respawn.
    carTransform()->SetPosition({0, -100, 0});
    world.Step(3);
    // Leaves time for a respawn to happen, so the unchanged death count and the finished state are
    // not merely read too early.
    world.StepSeconds(5.0);
    EXPECT_EQ(controller->deadCount, 0);
    EXPECT_TRUE(GameManager::Instance().isFinished);
}

// --- dead zones and revive ---

TEST_F(VehicleManagerTest, AFallThroughTwoDeadZonesIsOneDeathAndTheReviveComesBackAboveTheCheckpoint) {
    CarSpec spec;
    spec.gravity = true;
    // Without the kit's controller there is no engine or steering at work, and the car simply
    // drops from the spawn point.
    spec.carController = false;
    Build("VmDeadZone", spec, [&] {
        // Covers heights from 17 to 23 around the spawn point at (0, 20, 0), so the car starts
        // inside it and the respawn pose is stored without any driving.
        MakeVolume(Tags::checkPointTag, {2, 20, 1}, {6, 6, 6});
        MakeVolume(Tags::deadZoneTag, {0, -5, 0}, {60, 1, 60});
        // The two zones cover heights from -5.5 to -4.5 and from -8.5 to -7.5. One fall passes
        // through both, and the second must not count as another death.
        MakeVolume(Tags::deadZoneTag, {0, -8, 0}, {60, 1, 60});
    });
    // The checkpoint around the spawn point has been passed in the first steps.
    const Vector3 stored = controller->resetPosition;
    EXPECT_NEAR(stored.x, 2.0f, 1e-4f);
    EXPECT_NEAR(stored.z, 1.0f, 1e-4f);
    // The car's height of 20 plus 1. The tolerance of 0.05 allows for the short drop in the first
    // steps, while x and z are expected to be the checkpoint's own.
    EXPECT_NEAR(stored.y, 21.0f, 0.05f);

    // From the spawn point to the first zone is a drop of about 24 units, a little over 2 seconds
    // at normal gravity. The step limit ends the wait if no death is noticed.
    ASSERT_TRUE(world.StepUntil([&] { return car->isDead; }, 240));
    world.StepSeconds(0.5); // on through the second zone
    EXPECT_LT(carTransform()->position().y, -8.5f);
    EXPECT_EQ(controller->deadCount, 1);
    EXPECT_TRUE(GameManager::Instance().isFinished);
    const float dragWhileOut = car->GetComponent<Rigidbody>()->drag;
    EXPECT_GT(dragWhileOut, 2.5f) << "out of play the drag eases towards 3";

    // What the revive must undo.
    car->inSpiral = true;
    car->angleAdjuster->SetEnabled(false);
    // Neither the 0.5 of burning nitro nor the 0 of a clear view, so the 0 read after the revive
    // cannot be left over from earlier.
    controller->blurImage->material.SetFloat("_Size", 0.7f);
    car->_VehicleController = nullptr;

    // Stops at the first step with the car in play again. Gravity is back as well, so a later look
    // would find the car already falling away from the stored position.
    ASSERT_TRUE(world.StepUntil([] { return !GameManager::Instance().isFinished; }, 60 * 5));
    ExpectNear(carTransform()->position(), stored, 1e-3f);
    ExpectNear(car->GetComponent<Rigidbody>()->velocity(), Vector3::zero(), 1e-4f);
    EXPECT_FALSE(car->isDead);
    EXPECT_FALSE(car->inSpiral);
    EXPECT_TRUE(car->angleAdjuster->enabled());
    EXPECT_TRUE(car->GetComponent<Rigidbody>()->useGravity);
    EXPECT_EQ(blurSize(), 0.0f);

    // In play again the car has its own drag back, so it falls (and drives) freely; the next fall is the
    // second death.
    world.Step(2);
    EXPECT_EQ(car->GetComponent<Rigidbody>()->drag, 0.0f);
    // The revive must clear the dead flag, otherwise this wait would end at once and the count
    // below would still be 1.
    ASSERT_TRUE(world.StepUntil([&] { return car->isDead; }, 240));
    EXPECT_EQ(controller->deadCount, 2);
}

TEST_F(VehicleManagerTest, ARivalInADeadZoneIsPutBackAtItsRespawnPose) {
    VehicleManager* rival = nullptr;
    Build("VmRivalDeadZone", {}, [&] {
        MakeVolume(Tags::deadZoneTag, {0, -5, 0}, {200, 1, 200});
        CarSpec spec;
        spec.name = "Rival";
        spec.type = VehicleType::AI;
        rival = MakeCar(spec)->GetComponent<VehicleManager>();
        rival->transform()->SetPosition({40, 20, 0});
    });
    AIDriver* driver = rival->GetComponent<AIDriver>();
    // Set by hand, in place of a checkpoint the rival would have passed. The values differ from
    // its start in position and heading, so staying put or going back to the start would both
    // fail.
    driver->respawnPosition = {12, 30, 4};
    driver->respawnRotation = {0, 90, 0};
    rival->transform()->SetPosition({40, -5, 0});
    world.Step(3);
    // The flag is read three steps after the rival was put in the zone. By then the respawn must
    // be over, with no waiting time like the player's.
    EXPECT_FALSE(rival->isDead) << "respawned at once";
    ExpectNear(rival->transform()->position(), {12, 30, 4}, 0.05f);
    // A heading of 90 degrees turns forward from +z to +x, so this checks that the rotation was
    // applied too.
    ExpectNear(rival->transform()->forward(), {1, 0, 0}, 1e-3f);
    EXPECT_FALSE(GameManager::Instance().isFinished);
    EXPECT_EQ(controller->deadCount, 0);
}

// --- nitro effects ---

TEST_F(VehicleManagerTest, NitroWidensTheViewShowsTheFlameBlursAndBoosts) {
    CarSpec spec;
    // With no kit controller the speed can change through the boost and the drag alone, which
    // makes the speed checks below meaningful.
    spec.carController = false;
    Build("VmNitroEffects", spec);
    Rigidbody* body = car->GetComponent<Rigidbody>();
    body->SetVelocity(carTransform()->forward() * 10.0f);
    world.Step(1);

    controller->isNitro = true;
    world.Step(3);
    EXPECT_TRUE(car->nitroEffect->activeSelf());
    EXPECT_TRUE(car->setBlur);
    EXPECT_EQ(blurSize(), 0.5f);
    EXPECT_TRUE(follow->useFixedFieldOfView);
    EXPECT_EQ(follow->fixedFieldOfView, 90.0f);
    // The boost adds 4 % of the gap to 50 in each physics step, so the first one already takes 10
    // to 11.6.
    EXPECT_GT(body->velocity().magnitude(), 10.5f);

    controller->isNitro = false;
    world.Step(3);
    EXPECT_FALSE(car->nitroEffect->activeSelf());
    EXPECT_FALSE(car->setBlur);
    EXPECT_EQ(blurSize(), 0.0f);
    EXPECT_FALSE(follow->useFixedFieldOfView);

    // Out of play nothing of it comes back, and the car slows down.
    GameManager::Instance().isFinished = true;
    // Nitro is asked for while the player is out of play. The finished state must win, so the
    // flame, the blur and the wider view all stay off.
    controller->isNitro = true;
    const float before = body->velocity().magnitude();
    world.StepSeconds(1.0);
    EXPECT_FALSE(car->nitroEffect->activeSelf());
    EXPECT_EQ(blurSize(), 0.0f);
    EXPECT_FALSE(follow->useFixedFieldOfView);
    // The drag has to take more than a fifth of the speed within the second, so a car that merely
    // stopped boosting would not pass.
    EXPECT_LT(body->velocity().magnitude(), before * 0.8f);
    EXPECT_GT(body->drag, 1.0f);

    GameManager::Instance().isFinished = false;
    // The drag must drop straight back to the car's own value when play resumes, rather than
    // easing down as it eased up.
    world.Step(2);
    EXPECT_EQ(body->drag, 0.0f) << "back in play with its own drag";
}

// The boosts flag is the expected outcome, the other values are the conditions. The rows that
// expect no boost differ from the first row in one condition each, so a failure points at that
// condition.
struct BoostCase {
    const char* name;
    float startSpeed;
    int wheels;
    bool inSpiral;
    bool boosts;
};

class VehicleBoostTest : public VehicleManagerTest, public ::testing::WithParamInterface<BoostCase> {};

TEST_P(VehicleBoostTest, PullsTheSpeedTowardsFiftyOnlyBelowItOnFourWheelsOutsideSpirals) {
    const BoostCase c = GetParam();
    CarSpec spec;
    spec.carController = false;
    // The three-wheel case leaves out the last mount, the right rear one.
    spec.wheels = c.wheels;
    Build(std::string("VmBoost") + c.name, spec);
    Rigidbody* body = car->GetComponent<Rigidbody>();
    const Vector3 forward = carTransform()->forward();
    // Set directly on the manager instead of driving through a spiral volume, so the case tests
    // the effect of the flag alone.
    car->inSpiral = c.inSpiral;
    body->SetVelocity(forward * c.startSpeed);
    controller->isNitro = true;
    // World steps and physics steps need not match one to one, so the steps that really ran are
    // counted and the expected speed is worked out from that number.
    const std::uint64_t stepsBefore = PhysicsWorld::Get().stepCount();
    world.Step(12);
    const auto steps = static_cast<int>(PhysicsWorld::Get().stepCount() - stepsBefore);
    // With too few steps the speed would hardly move, and a boost would be hard to tell from none.
    ASSERT_GT(steps, 5);
    // Each step closes 4 % of the gap to 50 m/s along the heading.
    const float expected =
        c.boosts ? 50.0f - (50.0f - c.startSpeed) * std::pow(0.96f, static_cast<float>(steps)) : c.startSpeed;
    // Starting at 10, one step gives 50 - 40 * 0.96 = 11.6 and twelve give about 25.5. In the
    // other cases the speed must stay as it was, so a car at 60 is not pulled down to 50.
    EXPECT_NEAR(body->velocity().magnitude(), expected, 0.01f);
    // The boost changes the speed and not the direction, which has to stay on the heading the car
    // was spawned with.
    EXPECT_NEAR(Vector3::Angle(body->velocity(), forward), 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, VehicleBoostTest,
                         ::testing::Values(BoostCase{"BelowFifty", 10.0f, 4, false, true},
                                           BoostCase{"AtFifty", 50.0f, 4, false, false},
                                           BoostCase{"AboveFifty", 60.0f, 4, false, false},
                                           BoostCase{"InASpiral", 10.0f, 4, true, false},
                                           BoostCase{"ThreeWheels", 10.0f, 3, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace tolva
