/*
 * Exercises how a Tolva_GameController turns the player's choices and the scene's data into a
 * running level: session reset, car spawn, sky, sound, start event, control layout, instruction
 * text and blur material. A test first fills the session and save singletons, the fixture's level
 * data or the configure hook, and then calls Build or BuildAndStart, because set-up reads those
 * values. Build stops short of the first frame, so a test can look at the controller or call it
 * before world.Step(); BuildAndStart is used where the car and level must already exist. Checks
 * then go through the controller's fields, the scene, the singletons and the save file.
 */
#include "platform/graphics/light.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/io/file_io.hpp"
#include "stunt/game_controller_fixture.hpp"

#include <nlohmann/json.hpp>

namespace tolva::test {
namespace {

TEST_F(GameControllerTest, CreationResetsTheSessionLoadsTheProgressAndShowsLevelAndCoins) {
    // The save has to be on disk before Build, since the coin label is expected to show the loaded
    // 500 as soon as Build returns.
    ASSERT_TRUE(WriteFileAtomic(world.dataDir() / "SavedGame.json", R"({"Coins": 500})"));
    GameManager& session = GameManager::Instance();
    // These values all differ from the expected ones, so a reset that skips a field shows up. The
    // stopped clock likewise has to come back to 1.
    session.collectedCoins = 9;
    session.playerRank = 2;
    session.isFinished = true;
    session.showStats = true;
    session.totalKills = 4;
    Time::SetTimeScale(0.0f);
    Build();

    EXPECT_EQ(Tolva_GameController::instance.get(), controller.get());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(session.Initialized);
    EXPECT_EQ(session.collectedCoins, 0);
    EXPECT_EQ(session.playerRank, 0);
    EXPECT_EQ(session.totalKills, 0);
    EXPECT_FALSE(session.isFinished);
    EXPECT_FALSE(session.showStats);
    EXPECT_EQ(TextOf(controller->gameplay_UI.totalCoins), "500");
    // The session counts levels from zero and the label from one, so level 0 reads "1".
    EXPECT_EQ(TextOf(controller->gameplay_UI.gameLevel), "1");
    EXPECT_FALSE(Shown(controller->gameplay_UI.pauseBtn)) << "hidden until the level is built";

    world.Step();
    EXPECT_TRUE(Shown(controller->gameplay_UI.pauseBtn));
}

TEST_F(GameControllerTest, TheVehicleIsCopiedToTheSpawnPointWhichBecomesTheRespawnPoint) {
    BuildAndStart();
    ASSERT_TRUE(controller->activeCar);
    // The car must be a copy: driving the template itself would alter what later spawns are made
    // from.
    EXPECT_NE(controller->activeCar.get(), vehicleTemplate.get());
    EXPECT_EQ(controller->activeCarRB.get(), controller->activeCar->GetComponent<Rigidbody>());
    // The spawn point lies at x 10, z 5, turned 90 degrees about y. The stored reset pose and the
    // car's own pose are checked separately, because a revive relies on the former.
    EXPECT_NEAR(controller->resetPosition.x, 10.0f, 1e-4f);
    EXPECT_NEAR(controller->resetPosition.z, 5.0f, 1e-4f);
    EXPECT_NEAR(controller->resetRotation.y, 90.0f, 1e-3f);
    EXPECT_NEAR(controller->activeCar->transform()->position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(controller->activeCar->transform()->eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(GameControllerTest, WithoutASpawnPointTheCarStaysWhereItsTemplatePutsItAndRespawnsAtTheOrigin) {
    withSpawnPoints = false;
    // The template is moved off the origin so that the start pose and the respawn pose can be told
    // apart.
    configure = [](Tolva_GameController& c) {
        c.playerProps[0].player->transform()->SetPosition(Vector3(-6.0f, 2.0f, 1.0f));
    };
    BuildAndStart();
    EXPECT_NEAR(controller->activeCar->transform()->position().x, -6.0f, 1e-3f);
    // With no spawn point the reset position keeps its default of zero, so RevivePlayer moves the
    // car from x -6 to the origin, not back to where it started.
    EXPECT_EQ(controller->resetPosition, Vector3());
    controller->RevivePlayer();
    EXPECT_NEAR(controller->activeCar->transform()->position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(controller->activeCar->transform()->position().y, 0.0f, 1e-4f);
}

TEST_F(GameControllerTest, AChoiceBeyondTheLastLevelPlaysTheLastLevel) {
    // The last level has index 2, so 7 is clamped to 2. The label then reads "3", and the car
    // stands at that level's spawn point, x 30, where the first level has x 10.
    GameManager::Instance().selectedLevel = 7;
    BuildAndStart();
    EXPECT_EQ(controller->currentLevel, 2);
    EXPECT_EQ(TextOf(controller->gameplay_UI.gameLevel), "3");
    EXPECT_NEAR(controller->activeCar->transform()->position().x, 30.0f, 1e-3f);
}

TEST_F(GameControllerTest, AVehicleIndexBeyondTheGarageMakesNoCarButStillBuildsLevelAndSky) {
    // Unlike the level, a vehicle index out of range is not clamped: no car is made, both car
    // handles stay empty, and the rest of the set-up must still run without them.
    GameManager::Instance().selectedPlayer = 5;
    GameManager::Instance().selectedSky = 1;
    configure = [](Tolva_GameController& c) {
        GameObject* track = GameObject::CreateTemplate("Track");
        // A height of -20 tells a copy that keeps the template's pose from one placed at the
        // origin.
        track->transform()->SetPosition(Vector3(0.0f, -20.0f, 0.0f));
        c.modeProps[0].gameplay_Level_Props[0].gameLevel = track;
        c.selectedSkies = {RenderSettings::MakeSky("Day", Color::blue(), Color::white(), Color::gray()),
                           RenderSettings::MakeSky("Dusk", Color::red(), Color::white(), Color::gray())};
    };
    BuildAndStart();
    EXPECT_FALSE(controller->activeCar);
    EXPECT_FALSE(controller->activeCarRB);
    GameObject* track = GameObject::Find("Track(Clone)");
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(track->transform()->position().y, -20.0f, 1e-4f) << "copied at the template's own pose";
    ASSERT_TRUE(RenderSettings::skybox.has_value());
    EXPECT_EQ(RenderSettings::skybox->name, "Dusk");
}

// One row of the sky test: the chosen sky index, whether that index has a sky of its own, and the
// sun's intensity expected after the start, when it begins at 1.2.
struct SkyCase {
    int sky;
    bool entrySet;
    float sunIntensity;
};

class SkyTest : public GameControllerTest, public ::testing::WithParamInterface<SkyCase> {};

TEST_P(SkyTest, SkyTwoDimsTheSunEvenWithoutItsOwnSkyAndOtherSkiesLeaveIt) {
    const SkyCase& c = GetParam();
    GameManager::Instance().selectedSky = c.sky;
    // A scene sky is in place beforehand, so a chosen entry without a sky can be seen to leave it
    // alone.
    RenderSettings::skybox = RenderSettings::MakeSky("SceneSky", Color::white(), Color::white(), Color::white());
    configure = [c](Tolva_GameController& gc) {
        for (int i = 0; i < 4; ++i) {
            // Only the chosen entry may be left empty. For {2, false}, entries 0, 1 and 3 get
            // skies and entry 2 is nullopt; the sun still drops to 0.3, because dimming depends on
            // the index, while the skybox remains "SceneSky".
            if (i != c.sky || c.entrySet) {
                gc.selectedSkies.emplace_back(
                    RenderSettings::MakeSky("Sky" + std::to_string(i), Color::white(), Color::white(), Color::white()));
            } else {
                gc.selectedSkies.emplace_back(std::nullopt);
            }
        }
        Light* sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 1.2f;
        gc.directionalLight = sun;
    };
    BuildAndStart();
    EXPECT_FLOAT_EQ(controller->directionalLight->intensity, c.sunIntensity);
    EXPECT_EQ(RenderSettings::skybox->name, c.entrySet ? "Sky" + std::to_string(c.sky) : std::string("SceneSky"));
}

INSTANTIATE_TEST_SUITE_P(Skies, SkyTest,
                         ::testing::Values(SkyCase{0, true, 1.2f}, SkyCase{1, true, 1.2f}, SkyCase{2, true, 0.3f},
                                           SkyCase{2, false, 0.3f}, SkyCase{3, false, 1.2f}),
                         [](const ::testing::TestParamInfo<SkyCase>& test) {
                             // GoogleTest needs unique names of plain letters and digits; the
                             // suffix separates the two rows for sky 2.
                             return "Sky" + std::to_string(test.param.sky) +
                                    (test.param.entrySet ? "" : "WithoutEntry");
                         });

TEST_F(GameControllerTest, WithMusicOffTheCarIsSilentWhileTheScenesSoundsPlayOn) {
    SaveData::Instance().isMusic = false;
    BuildAndStart();
    for (AudioSource* source : controller->activeCar->GetComponentsInChildren<AudioSource>(true)) {
        EXPECT_FALSE(source->enabled());
    }
    for (AudioSource* source : vehicleTemplate->GetComponentsInChildren<AudioSource>(true)) {
        EXPECT_TRUE(source->enabled()) << "the template keeps its sounds";
    }
    // Music off works on the car's own sources, not on the listener, so the scene's background
    // music stays enabled.
    EXPECT_TRUE(controller->soundProps.bgMusic->enabled());
    EXPECT_FALSE(AudioListener::pause());
}

TEST_F(GameControllerTest, WithSoundOffTheListenerIsPausedAndTheCarIsSilent) {
    SaveData::Instance().isSound = false;
    BuildAndStart();
    // Sound off pauses the listener as a whole, and the car's sources are switched off as well.
    EXPECT_TRUE(AudioListener::pause());
    for (AudioSource* source : controller->activeCar->GetComponentsInChildren<AudioSource>(true)) {
        EXPECT_FALSE(source->enabled());
    }
}

// One row of the start event test: a game mode and the event names expected for it. An empty list
// means that the mode logs nothing, as with mode 4.
struct StartEventCase {
    int mode;
    std::vector<std::string> events;
};

class StartEventTest : public GameControllerTest, public ::testing::WithParamInterface<StartEventCase> {};

TEST_P(StartEventTest, TheLevelStartIsLoggedUnderTheModesPrefixAndTheBannerIsRefreshed) {
    GameManager::Instance().currentMode = GetParam().mode;
    // Index 1 appears as level 2 in the event names, which count from one.
    GameManager::Instance().selectedLevel = 1;
    BuildAndStart();
    // The banner refresh is observed as exactly one hide of the primary banner, in every mode,
    // including the one without an event.
    EXPECT_EQ(ads->primaryBannerHides, 1);
    FlushEvents();
    EXPECT_EQ(EventNames(), GetParam().events);
    // Mode 4 has no events, and front() on an empty list would be undefined. For the other modes
    // the event carries its name twice, followed by "started".
    if (!GetParam().events.empty()) {
        EXPECT_EQ(Events().front(), (SentEvent{GetParam().events[0], GetParam().events[0], "started"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StartEventTest,
                         ::testing::Values(StartEventCase{0, {"gt_stunts_level_2_started"}},
                                           StartEventCase{1, {"mega_ramp_level_2_started"}},
                                           StartEventCase{2, {"impossible_level_2_started"}},
                                           StartEventCase{3, {"multiplayer_level_2_started"}}, StartEventCase{4, {}}),
                         [](const ::testing::TestParamInfo<StartEventCase>& test) {
                             return "Mode" + std::to_string(test.param.mode);
                         });

TEST_F(GameControllerTest, DebugModeForcesItsOneBasedChoicesIntoTheSession) {
    configure = [](Tolva_GameController& c) {
        // Debug choices count from one and the session from zero, so mode 2 becomes 1, level 2
        // becomes 1, player and texture 1 become 0, and sky 3 becomes 2. Build alone is enough for
        // this, before any frame runs.
        c.isDebug = true;
        c.currentMode = 2;
        c.playLevel = 2;
        c.currentPlayer = 1;
        c.currentTexture = 1;
        c.currentSky = 3;
    };
    Build();
    const GameManager& session = GameManager::Instance();
    EXPECT_EQ(session.currentMode, 1);
    EXPECT_EQ(session.selectedLevel, 1);
    EXPECT_EQ(session.selectedPlayer, 0);
    EXPECT_EQ(session.selectedTexture, 0);
    EXPECT_EQ(session.selectedSky, 2);
    EXPECT_EQ(controller->currentMode, 0) << "the scene's data always sits in entry 0";
    EXPECT_EQ(controller->currentLevel, 1);
    EXPECT_EQ(controller->currentSky, 2);
}

TEST_F(GameControllerTest, TheLayoutButtonsFollowTheSavedSwitchAndASwitchIsSavedOnlyOnRequest) {
    SaveData::Instance().isRightControls = false;
    BuildAndStart();
    const Gameplay_UI& ui = controller->gameplay_UI;
    // The visible button is the one for the style not in use: under TouchButtons the steering
    // button shows, and under SteeringWheel the touch button does.
    EXPECT_TRUE(Shown(ui.touchBtn));
    EXPECT_FALSE(Shown(ui.steeringBtn));

    controller->RightControls();
    EXPECT_TRUE(SaveData::Instance().isRightControls);
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), VehicleKitSettings::MobileControlStyle::TouchButtons);
    EXPECT_FALSE(Shown(ui.touchBtn));
    EXPECT_TRUE(Shown(ui.steeringBtn));
    const auto savedBefore = ReadFile(world.dataDir() / "SavedGame.json");
    ASSERT_TRUE(savedBefore.has_value());
    // The switch is already true in memory while the file still holds false, which proves that
    // RightControls does not write it.
    EXPECT_FALSE(nlohmann::json::parse(*savedBefore).at("isRightControls").get<bool>());

    controller->LeftControls();
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), VehicleKitSettings::MobileControlStyle::SteeringWheel);
    EXPECT_TRUE(Shown(ui.touchBtn));
    EXPECT_FALSE(Shown(ui.steeringBtn));
    // Going back to the right layout makes the value to be saved differ from the false found on
    // disk, so the final check can only pass if SaveControls wrote it.
    controller->RightControls();
    controller->SaveControls();
    const auto saved = ReadFile(world.dataDir() / "SavedGame.json");
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(nlohmann::json::parse(*saved).at("isRightControls").get<bool>());
}

TEST_F(GameControllerTest, SetMaterialsBeforeTheFirstFrameDressesTheSpawnedCar) {
    auto red = std::make_shared<Texture2D>(2, 2, Color::red());
    auto blue = std::make_shared<Texture2D>(2, 2, Color::blue());
    configure = [red, blue](Tolva_GameController& c) {
        GameObject* car = c.playerProps[0].player.get();
        // The renderer goes on the template, so the spawned car gets it through the copy. The two
        // material names differ in their ending: the body one takes the texture and the glass one
        // must stay without.
        car->AddComponent<MeshRenderer>()->materials = {Material("Car_Body"), Material("Car_Glass")};
        c.playerProps[0].playerTextures = {red, blue};
    };
    // Texture index 1 picks blue, the second entry, so falling back to the first entry would be
    // noticed.
    GameManager::Instance().selectedTexture = 1;
    Build();
    controller->SetMaterials();
    world.Step();

    const auto* renderer = controller->activeCar->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->materials[0].mainTexture, blue);
    EXPECT_EQ(renderer->materials[1].mainTexture, nullptr) << "only body materials";
}

// ---------------------------------------------------------------------------------------------------------------
// Instruction and the start of play

TEST_F(GameControllerTest, TheIntroEndTypesTheInstructionWithTimeStoppedAndGoStartsTheClock) {
    // Four characters but six bytes in UTF-8: typing byte by byte would first show half of the
    // "Ö".
    levels[0].levelInstruction = "Ölé!";
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = 90;
    BuildAndStart();

    controller->OnIntroFinished();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(Shown(controller->gameplay_UI.instructionPanel));
    EXPECT_EQ(TextOf(controller->gameplay_UI.startInstruction), "Ö") << "whole characters, not bytes";
    // The first character appears at once and the next after one step. Typing has to go on
    // although the time scale is 0, so it cannot depend on scaled time.
    world.Step();
    EXPECT_EQ(TextOf(controller->gameplay_UI.startInstruction), "Öl");
    world.StepSeconds(0.1);
    EXPECT_EQ(TextOf(controller->gameplay_UI.startInstruction), "Ölé!");
    EXPECT_EQ(Time::timeScale(), 0.0f) << "time stays stopped until GO";
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "") << "no countdown before GO";

    controller->StartPlaying();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Shown(controller->gameplay_UI.instructionPanel));
    // 90 seconds are shown as one minute and 30 seconds. The countdown text is empty until
    // StartPlaying fills it.
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "01 : 30");
}

TEST_F(GameControllerTest, TheIntroEndOfALevelWithoutInstructionStartsPlayAtOnce) {
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = 30;
    BuildAndStart();
    // With no instruction text there is no panel to dismiss, so the clock runs and the countdown
    // appears without a call to StartPlaying.
    controller->OnIntroFinished();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Shown(controller->gameplay_UI.instructionPanel));
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 30");
}

TEST_F(GameControllerTest, AnEmptyInstructionShownOnItsOwnStopsTimeBehindTheEmptyPanel) {
    BuildAndStart();
    // Running the coroutine directly bypasses the shortcut that OnIntroFinished takes for an empty
    // text: the panel opens and time stops, and play would then wait for StartPlaying.
    controller->StartCoroutine(controller->ShowStartInstruction());
    world.Step();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(Shown(controller->gameplay_UI.instructionPanel));
    EXPECT_EQ(TextOf(controller->gameplay_UI.startInstruction), "");
}

TEST_F(GameControllerTest, StartTakesTheBlurMaterialFromItsImageAndClearsIt) {
    configure = [](Tolva_GameController& c) {
        Image* blur = GameObject::Create<RectTransform>("Blur")->AddComponent<Image>();
        blur->hasMaterial = true;
        blur->material.shader = "Blur";
        blur->material.SetFloat("_Size", 3.0f);
        c.blurImage = blur;
    };
    BuildAndStart();
    ASSERT_TRUE(controller->blurMat);
    // The size starts at 3 and must be cleared to 0; the fallback of -1 keeps a missing property
    // from passing as a cleared one.
    EXPECT_FLOAT_EQ(controller->blurImage->material.GetFloat("_Size", -1.0f), 0.0f);
    controller->blurMat->SetFloat("_Size", 0.5f);
    EXPECT_FLOAT_EQ(controller->blurImage->material.GetFloat("_Size"), 0.5f)
        << "the handle reaches the image's own material";

    Destroy(controller->blurImage->gameObject());
    // The step lets the destruction take effect. The material belongs to the image, so the handle
    // must then read as empty and not point at freed memory.
    world.Step();
    EXPECT_FALSE(controller->blurMat);
}

} // namespace
} // namespace tolva::test
