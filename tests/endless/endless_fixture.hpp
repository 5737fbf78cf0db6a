/*
 * Builds a playable endless run in code and gives tests the handles to drive it and read its
 * results. A test first sets the options it wants (extra, secondCollider), then calls Build or
 * BuildAndStart; MakeScene runs inside Build and fills the Refs on the way. After Build alone a
 * test can still change the controller's start values, because no frame has been played. The
 * singletons are process-wide, so they are reset around the life of the fixture. The live car is
 * reached through Car(), while carTemplate is what the controller's players list holds.
 */
#pragma once

// A small endless run for the components' tests: the controller with its labels, bars and panels, five
// lanes and the input manager, one car template (a rigid body riding above a floor, PlayerControl and
// PlayerFx), the follow camera rig with its shaker, and the analytics relay. Tests add what they need
// (pickups, traffic, patches) through `extra`, which runs after the controller is made.

#include "core/analytics_manager.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "endless/checkpoint.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/input_manager.hpp"
#include "endless/lane_manager.hpp"
#include "endless/player_control.hpp"
#include "endless/player_follow_camera.hpp"
#include "endless/player_fx.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/io/file_io.hpp"
#include "platform/kits/cameras/camera_shake.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/kits/services/analytics_client.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tolva::test {

class EndlessTest : public ::testing::Test {
protected:
    static constexpr const char* kSceneName = "EndlessTestRun";
    static constexpr float kLanes[5] = {-7.0f, -3.5f, 0.0f, 3.5f, 7.0f};

    EndlessTest() { ResetSingletons(); }
    ~EndlessTest() override { ResetSingletons(); }

    // Runs after the members are constructed and again before they are destroyed, so world exists
    // both times. These states are static: coins, the chosen vehicle or a pressed button would
    // otherwise carry over into the next test of the same process.
    static void ResetSingletons() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        AnalyticsManager::ResetForTests();
        VirtualButtons::ResetForTests();
        // The event is static and outlives the scene, so a handler still attached at the end of
        // one test would be called in the next.
        Checkpoint::OnCheckpointPicked.Clear();
        AnalyticsClient::SetDependencyStatusForTests(DependencyStatus::Available);
    }

    // Builds the run; the controller has been created but has not started.
    void Build() {
        world.BuildScene(kSceneName, [this] { MakeScene(); });
        // Readiness and collection are switched on before the first frame is played, and the
        // controller tests expect endless_mode_started as the first event in the file.
        AnalyticsManager::isReady.store(true);
        AnalyticsClient::Get().SetAnalyticsCollectionEnabled(true);
    }
    // Builds the run and plays its first two frames: the car exists and has started.
    void BuildAndStart() {
        // A test that must change a start value, such as startGameplayTime, calls Build itself,
        // sets the value and then steps the world.
        Build();
        world.Step(2);
    }

    // Runs as the callback of BuildScene. The lanes, input, camera rig and spawn point are made
    // before the controller, and the car is added to players before extra runs.
    void MakeScene() {
        GameObject::Create("analytics")->AddComponent<AnalyticsManager>();
        GameObject* floor = GameObject::Create("Floor");
        // The box is 1 high and centred at y -0.5, so its top lies at y 0. Along z it covers 1900
        // plus or minus 2000, from -100 to 3900, which holds the jump to z 1003 in the checkpoint
        // test.
        floor->AddComponent<BoxCollider>()->size = Vector3(40.0f, 1.0f, 4000.0f);
        floor->transform()->SetPosition({0.0f, -0.5f, 1900.0f});

        GameObject* lanesObject = GameObject::Create("Lanes");
        lanes = lanesObject->AddComponent<LaneManager>();
        // The push order sets the lane index: 0 is the left edge at x -7, 2 the middle at x 0 and
        // 4 the right edge at x 7. The lane tests rely on it.
        for (float x : kLanes) {
            GameObject* marker = GameObject::Create("Lane", lanesObject->transform());
            marker->transform()->SetPosition({x, 0.0f, 0.0f});
            lanes->totalLanes.push_back(marker->transform());
        }
        input = GameObject::Create("Input")->AddComponent<InputManager>();
        // With keyboard controls off, tests steer through VirtualButtons.
        input->keyboardControls = false;

        GameObject* rig = GameObject::Create("Rig");
        rig->transform()->SetPosition({kLanes[2], 4.0f, -8.0f});
        camera = rig->AddComponent<PlayerFollowCamera>();
        camera->height = 3.0f;
        camera->distance = 8.0f;
        camera->minFov = 60.0f;
        camera->maxFov = 75.0f;
        GameObject* cam = GameObject::Create("Main Camera", rig->transform());
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        cam->AddComponent<CameraShaker>();

        GameObject* spawn = GameObject::Create("Spawn");
        spawn->transform()->SetPosition({kLanes[2], 0.6f, 0.0f});

        GameObject* canvas = GameObject::Create<RectTransform>("Canvas");
        // Panels start inactive, so a later activeSelf() of true shows that the run opened them.
        auto panel = [canvas](const char* name) {
            GameObject* go = GameObject::Create<RectTransform>(name, canvas->transform());
            go->SetActive(false);
            return go;
        };
        auto label = [canvas](const char* name) {
            return GameObject::Create<RectTransform>(name, canvas->transform())->AddComponent<Text>();
        };
        auto bar = [canvas](const char* name) {
            Image* image = GameObject::Create<RectTransform>(name, canvas->transform())->AddComponent<Image>();
            // Tests read the bars through fillAmount(), which goes with the Filled image type.
            image->type = ImageType::Filled;
            return image;
        };

        GameObject* controllerObject = GameObject::Create("GameplayController");
        GameplayController* c = controllerObject->AddComponent<GameplayController>();
        controller = c;
        c->spawnPoint = spawn->transform();
        // Tests that need a short run overwrite this between Build and the first frame.
        c->startGameplayTime = 15.0f;
        c->nextCheckpointDistance = 1000.0f;
        c->gamePauseScreen = panel("pause");
        c->gameEndScreen = panel("end");
        c->loadingScreen = panel("loading");
        c->collectedCoinsGP = label("coins");
        c->collectedCoinsReward = label("reward");
        c->totalCoinsText = label("total");
        c->gameplayTimerText = label("timer");
        c->totalDistanceCoveredText = label("distance");
        c->playerSpeedText = label("speed");
        c->allowedHitsText = label("hits");
        c->gameplayTimerFillbar = bar("timerBar");
        c->boosterLifeFillbar = bar("boosterBar");
        c->magnetLifeFillbar = bar("magnetBar");
        for (int i = 0; i < 3; ++i) {
            c->boltsCollectedIndicators.push_back(bar("bolt"));
        }
        // A clip of zero samples, so it is silent. It serves both as levelFailedSfx and as the
        // car's hitSfx, so a play count alone does not tell which of the two sounded.
        failClip = std::make_shared<AudioClip>("fail", 1000, 1, std::vector<float>(1000, 0.0f));
        c->levelFailedSfx = failClip;

        // Being a template, this gate is not among the live checkpoints that the spacing test
        // counts.
        GameObject* gate = GameObject::CreateTemplate("Checkpoint");
        auto* trigger = gate->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        // At 30 wide the trigger reaches x 15 on both sides of its centre, well past the outer
        // lanes at 7. Along z it is 2 deep, 1 before and 1 behind its centre.
        trigger->size = {30.0f, 8.0f, 2.0f};
        gate->AddComponent<Checkpoint>();
        c->checkpointPrefab = gate;

        GameObject* car = GameObject::CreateTemplate("Car");
        car->tag = "Player";
        auto* body = car->AddComponent<Rigidbody>();
        body->mass = 1300.0f;
        // No gravity and a frozen y hold the car at its spawn height: 0.6 less half of the 1.0
        // high box leaves 0.1 above the floor, so driving makes no floor contacts. Rotation about
        // y stays free.
        body->useGravity = false;
        body->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                            RigidbodyConstraints::FreezeRotationZ;
        car->AddComponent<BoxCollider>()->size = Vector3(1.8f, 1.0f, 4.2f);
        // The bumper has no Rigidbody of its own, so it belongs to the car's body and one pass
        // through a trigger can report two colliders. Its front face is at 1.8 + 0.3 = 2.1, level
        // with that of the main box (4.2 / 2), so both reach a gate together.
        if (secondCollider) {
            GameObject* bumper = GameObject::Create("Bumper", car->transform());
            bumper->transform()->SetLocalPosition({0.0f, 0.0f, 1.8f});
            bumper->AddComponent<BoxCollider>()->size = Vector3(1.6f, 0.6f, 0.6f);
        }
        car->AddComponent<AudioSource>()->loop = true;
        for (int i = 0; i < 4; ++i) {
            GameObject* wheel = GameObject::Create("Wheel", car->transform());
            carWheels.push_back(wheel->transform());
        }
        auto* control = car->AddComponent<PlayerControl>();
        control->topSpeed = 100.0f;
        control->topSpeedDuringBoost = 150.0f;
        control->acceleration = 50.0f;
        control->deceleration = 60.0f;
        // The wheels are bare transforms without colliders, so they take no part in contacts.
        for (Transform* wheel : carWheels) {
            control->wheels.push_back(wheel);
        }
        control->hitSfx = {failClip};
        car->AddComponent<PlayerFx>();
        c->players.push_back(car);
        carTemplate = car;
        // Last, so that extra can also change the controller and the lanes, as the checkpoint test
        // does with checkpointSpawnOffset.
        if (extra) {
            extra();
        }
    }

    // Null while there is no controller or it has no player yet, so tests call it once the run has
    // started.
    PlayerControl* Car() const {
        return controller && controller->player ? controller->player->GetComponent<PlayerControl>() : nullptr;
    }

    // Returns the event names in file order, one JSON object to a line. A missing file gives an
    // empty list, while a line that does not parse or has no "event" throws and fails the test.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        std::istringstream lines(ReadFile(world.dataDir() / "analytics.jsonl").value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                names.push_back(nlohmann::json::parse(line).at("event"));
            }
        }
        return names;
    }
    // Events reach the file 0.6 s of real time after they were logged.
    void FlushEvents() { world.StepSeconds(0.7); }

    // Declared first and therefore destroyed last: the Refs and the clip below are released while
    // the world still exists.
    TestWorld world;
    // Must be set before Build, which calls it once. It may capture a test's locals by reference,
    // since they are alive during that call.
    std::function<void()> extra;
    // Read while the car template is made, so setting it after Build has no effect.
    bool secondCollider = false;
    Ref<GameplayController> controller;
    Ref<LaneManager> lanes;
    Ref<InputManager> input;
    Ref<PlayerFollowCamera> camera;
    Ref<GameObject> carTemplate;
    // The wheels of the template, as raw pointers that own nothing.
    std::vector<Transform*> carWheels;
    AudioClipPtr failClip;
};

} // namespace tolva::test
