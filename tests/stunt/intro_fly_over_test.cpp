/*
 * Tests StartAnimation, the intro that flies over a level before play. SetInitialValues() either
 * offers the controls panel or enables the animator, whose clip events then call StartAnim,
 * SwitchCamera and EnableCameras in that order. SwitchCamera moves on through the cameras and
 * queues a sound for half a second later, and EnableCameras gives the level back to the main
 * camera, the controls and the game controller. BuildIntro() resets the shared singletons first,
 * since they outlive a single test.
 */
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

constexpr int kCameraCount = 3;

struct IntroOptions {
    // Level 1 is past the first level, so by default SetInitialValues() starts the fly-over
    // without offering the controls.
    int selectedLevel = 1;
    bool withSelectionPanel = true;
    std::string instruction;
    // Events of the fly-over clip: StartAnim, one SwitchCamera per camera a second apart, EnableCameras.
    bool withClip = false;
};

// A level with its main camera, driving controls, a controls-selection panel, a controller, and the
// intro object: its animator, three fly-over cameras and one short sound per step.
struct IntroScene {
    std::unique_ptr<TestWorld> world;
    StartAnimation* intro = nullptr;
    Animator* animator = nullptr;
    Camera* mainCamera = nullptr;
    GameObject* controls = nullptr;
    GameObject* selectionPanel = nullptr;
    GameObject* instructionPanel = nullptr;
    Tolva_GameController* controller = nullptr;
    std::vector<GameObject*> cams;
    std::vector<AudioSource*> sounds;

    std::vector<bool> camsShown() const {
        std::vector<bool> shown;
        for (GameObject* cam : cams) {
            shown.push_back(cam->activeSelf());
        }
        return shown;
    }
};

IntroScene BuildIntro(const IntroOptions& options = {}) {
    IntroScene s;
    s.world = std::make_unique<TestWorld>();
    SaveData::ResetForTests();
    Tolva_SaveLoad::ResetForTests();
    GameManager::ResetForTests();
    VehicleKitSettings::ResetForTests();
    // The static pointer could still name the controller of an earlier test's world, which is gone
    // by now.
    Tolva_GameController::instance = nullptr;
    GameManager::Instance().Initialized = true;
    GameManager::Instance().selectedLevel = options.selectedLevel;

    s.world->BuildScene("Intro", [&s, &options] {
        GameObject* mainCameraObject = GameObject::Create("MainCamera");
        mainCameraObject->tag = "MainCamera";
        s.mainCamera = mainCameraObject->AddComponent<Camera>();
        s.controls = GameObject::Create("VehicleControls");

        s.instructionPanel = GameObject::Create("InstructionPanel");
        s.instructionPanel->SetActive(false);
        s.controller = GameObject::Create("GameController")->AddComponent<Tolva_GameController>();
        s.controller->gameplay_UI.instructionPanel = s.instructionPanel;
        ModeProps mode;
        // Two levels, so that selected levels 0 and 1 both have an entry to read the instruction
        // from.
        for (int i = 0; i < 2; ++i) {
            Gameplay_Level_Props level;
            level.levelInstruction = options.instruction;
            mode.gameplay_Level_Props.push_back(level);
        }
        s.controller->modeProps.push_back(mode);

        if (options.withSelectionPanel) {
            s.selectionPanel = GameObject::Create("ControlsSelection");
            s.selectionPanel->SetActive(false);
        }

        GameObject* introObject = GameObject::Create("Intro");
        s.animator = introObject->AddComponent<Animator>();
        s.intro = introObject->AddComponent<StartAnimation>();
        GameObject* holder = GameObject::Create("Cams", introObject->transform());
        for (int i = 0; i < kCameraCount; ++i) {
            GameObject* cam = GameObject::Create("Cam" + std::to_string(i), holder->transform());
            cam->AddComponent<Camera>();
            cam->SetActive(false);
            s.cams.push_back(cam);
            s.intro->_AnimCams.emplace_back(cam);

            auto* sound =
                GameObject::Create("Sound" + std::to_string(i), introObject->transform())->AddComponent<AudioSource>();
            // With this off, a source found playing was started by the intro and not by the scene
            // coming up.
            sound->playOnAwake = false;
            // 0.3 s long, so each step's sound has stopped before the next one is due.
            sound->clip = std::make_shared<AudioClip>("whoosh", 1000, 1, std::vector<float>(300, 0.0f));
            s.sounds.push_back(sound);
            s.intro->_Sounds.emplace_back(sound);
        }
        if (options.withClip) {
            auto clip = std::make_shared<AnimationClip>();
            clip->name = "FlyOver";
            clip->AddEvent<StartAnimation>(0.0f, "StartAnim", &StartAnimation::StartAnim);
            for (int i = 0; i < kCameraCount; ++i) {
                // The events fall at 0.5, 1.5 and 2.5 s, one for each camera, between StartAnim at
                // 0 s and EnableCameras at 3.5 s.
                clip->AddEvent<StartAnimation>(0.5f + static_cast<float>(i), "SwitchCamera",
                                               &StartAnimation::SwitchCamera);
            }
            clip->AddEvent<StartAnimation>(3.5f, "EnableCameras", &StartAnimation::EnableCameras);
            s.animator->AddState("FlyOver", clip);
        }
        // Off until SetInitialValues() enables it, so no clip event fires while the scene is being
        // built or during the step below.
        s.animator->SetEnabled(false);

        s.intro->_MainCam = s.mainCamera;
        s.intro->VehicleControls = s.controls;
        s.intro->camsHolder = holder->transform();
        s.intro->startAnimator = s.animator;
        // Null when the options ask for no panel, which sends even the first level straight to the
        // fly-over.
        s.intro->controlsSelectionPanel = s.selectionPanel;
    });
    s.world->Step();
    return s;
}

TEST(StartAnimation, TheIntroStartsWithTheMainCameraOffAndTheControlsHidden) {
    IntroScene s = BuildIntro();
    EXPECT_FALSE(s.mainCamera->enabled());
    EXPECT_FALSE(s.controls->activeSelf());
    EXPECT_FALSE(s.animator->enabled());
    EXPECT_TRUE(s.intro->aiCars.empty());
}

struct InitialCase {
    const char* name;
    int selectedLevel;
    bool withSelectionPanel;
    bool panelShown;
    bool flyOverStarted;
};

class StartAnimationInitialValues : public ::testing::TestWithParam<InitialCase> {};

TEST_P(StartAnimationInitialValues, TheFirstLevelOffersTheControlsBeforeTheFlyOver) {
    const InitialCase& c = GetParam();
    IntroOptions options;
    options.selectedLevel = c.selectedLevel;
    options.withSelectionPanel = c.withSelectionPanel;
    IntroScene s = BuildIntro(options);
    if (s.selectionPanel != nullptr) {
        // The panel is put in the opposite state first, so both showing it and hiding it have to
        // be done by the call.
        s.selectionPanel->SetActive(!c.panelShown);
    }

    s.intro->SetInitialValues();
    if (s.selectionPanel != nullptr) {
        EXPECT_EQ(s.selectionPanel->activeSelf(), c.panelShown);
    }
    EXPECT_EQ(s.animator->enabled(), c.flyOverStarted);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartAnimationInitialValues,
                         ::testing::Values(InitialCase{"FirstLevel", 0, true, true, false},
                                           InitialCase{"LaterLevel", 1, true, false, true},
                                           InitialCase{"FirstLevelWithoutPanel", 0, false, false, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(StartAnimation, EachCameraSwitchShowsTheNextCameraAndPlaysTheNextSoundHalfASecondLater) {
    IntroScene s = BuildIntro();
    // Row n is the state after call n, counted from 0; the last row has every camera off because
    // the list has run out.
    const std::vector<std::vector<bool>> shownAfter = {
        {true, false, false}, {false, true, false}, {false, false, true}, {false, false, false}};

    for (int call = 0; call < 4; ++call) {
        // Turned on again before each call, to see that every call switches it off, even the one
        // past the last camera.
        s.mainCamera->SetEnabled(true);
        s.intro->SwitchCamera();
        EXPECT_FALSE(s.mainCamera->enabled()) << "call " << call;
        // After call n the count is n: it is the index of the camera just shown, while soundCount
        // is the index of the sound that comes next and so stands one higher.
        EXPECT_EQ(s.intro->camCount, call);
        EXPECT_EQ(s.camsShown(), shownAfter[static_cast<std::size_t>(call)]) << "call " << call;

        s.world->StepSeconds(0.45);
        for (AudioSource* sound : s.sounds) {
            EXPECT_FALSE(sound->isPlaying()) << "call " << call;
        }
        // At 0.55 s after the call the sound has been running for about 0.05 s of its 0.3 s. On
        // the fourth call i == call holds for no source, so silence is expected.
        s.world->StepSeconds(0.1);
        for (int i = 0; i < kCameraCount; ++i) {
            EXPECT_EQ(s.sounds[static_cast<std::size_t>(i)]->isPlaying(), i == call) << "call " << call;
        }
        EXPECT_EQ(s.intro->soundCount, call + 1);
        // Brings the round to 1.05 s, past the sound's end at about 0.8 s, so the next round
        // starts silent.
        s.world->StepSeconds(0.5);
    }
}

TEST(StartAnimation, TheSoundDelayCountsGameTime) {
    IntroScene s = BuildIntro();
    Time::SetTimeScale(0.5f);
    s.world->Step();
    s.intro->SwitchCamera();
    // At half speed 0.9 s is 0.45 s of game time, too early for the sound; 0.2 s more makes 0.55
    // s.
    s.world->StepSeconds(0.9);
    EXPECT_FALSE(s.sounds[0]->isPlaying());
    s.world->StepSeconds(0.2);
    EXPECT_TRUE(s.sounds[0]->isPlaying());
}

struct EndCase {
    const char* name;
    std::string instruction;
    bool instructionShown;
    float timeScaleAfter;
};

class StartAnimationEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(StartAnimationEnd, TheFlyOverEndsWithTheGameplayCamerasAndHandsOverToTheController) {
    const EndCase& c = GetParam();
    IntroOptions options;
    options.withClip = true;
    options.instruction = c.instruction;
    IntroScene s = BuildIntro(options);

    s.intro->SetInitialValues();
    s.world->StepSeconds(0.2);
    EXPECT_EQ(s.intro->soundCount, 1) << "StartAnim plays the first sound";
    EXPECT_TRUE(s.sounds[0]->isPlaying());
    // Clip time 0.7 s: the first switch at 0.5 s has happened, the second at 1.5 s has not.
    s.world->StepSeconds(0.5);
    EXPECT_EQ(s.camsShown(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(s.mainCamera->enabled());
    EXPECT_FALSE(s.instructionPanel->activeSelf());
    // Clip time 2.7 s, just past the third switch at 2.5 s and before the end event at 3.5 s.
    s.world->StepSeconds(2.0);
    EXPECT_EQ(s.camsShown(), (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(s.intro->gameObject()->activeSelf());

    // Clip time 3.7 s: EnableCameras has run, and the intro object, its animator included, is
    // switched off.
    s.world->StepSeconds(1.0);
    EXPECT_EQ(s.camsShown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(s.mainCamera->enabled());
    EXPECT_TRUE(s.controls->activeSelf());
    EXPECT_TRUE(s.intro->isRaceStart);
    EXPECT_FALSE(s.intro->gameObject()->activeSelf());
    EXPECT_EQ(s.instructionPanel->activeSelf(), c.instructionShown);
    s.world->Step();
    // An instruction leaves the game paused at scale 0 behind its panel; without one the game runs
    // on at 1.
    EXPECT_FLOAT_EQ(Time::timeScale(), c.timeScaleAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartAnimationEnd,
                         ::testing::Values(EndCase{"StraightIntoPlay", "", false, 1.0f},
                                           EndCase{"InstructionFirst", "Jump the gap", true, 0.0f}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(StartAnimation, ExtraCallsPastTheLastCameraAndSoundAreHarmless) {
    IntroScene s = BuildIntro();
    for (int i = 0; i < 6; ++i) {
        s.intro->SwitchCamera();
        s.intro->PlaySound();
    }
    s.world->StepSeconds(1.0);
    EXPECT_EQ(s.camsShown(), (std::vector<bool>{false, false, false}));
    // Six direct PlaySound() calls and six queued by SwitchCamera() make 12. Both counters keep
    // rising past the ends of their lists, so they must be checked against the list size before
    // they serve as an index.
    EXPECT_EQ(s.intro->soundCount, 12);
    EXPECT_EQ(s.intro->camCount, 5);
}

TEST(StartAnimation, ALevelOpenedDirectlyLoadsTheSavedProgress) {
    TestWorld world;
    SaveData::ResetForTests();
    Tolva_SaveLoad::ResetForTests();
    GameManager::ResetForTests();
    SaveData::Instance().Coins = 4321;
    Tolva_SaveLoad::SaveProgress();
    // Clears the coins in memory while the saved copy stays, so 4321 can only come back by
    // loading.
    SaveData::ResetForTests();
    ASSERT_FALSE(GameManager::Instance().Initialized);

    // No camera, panel or animator is assigned here, so the start-up also has to cope with empty
    // references.
    world.BuildScene("Direct", [] { GameObject::Create("Intro")->AddComponent<StartAnimation>(); });
    world.Step();
    EXPECT_TRUE(GameManager::Instance().Initialized);
    EXPECT_EQ(SaveData::Instance().Coins, 4321);
}

} // namespace
} // namespace tolva
