/*
 * Drives a started level through the calls its buttons make and checks what the player would see
 * and hear: the nitro bar, pausing, leaving the level, music, coins, captions and the car's
 * sounds. The tests call the controller directly, step the world by a chosen time and then read
 * panels, texts, sounds and saved state. Tests that leave the level have to step until the old
 * controller is gone, because the change of scene takes seconds and replaces the controller.
 * Logged events can be read only after FlushEvents.
 */
#include "platform/animation/animator.hpp"
#include "stunt/game_controller_fixture.hpp"

#include <algorithm>

namespace tolva::test {
namespace {

// A missing bar gives -1, a value no real fill has, so it cannot pass for an empty bar.
float Fill(const Ref<Tolva_GameController>& controller) {
    return controller->nosFillBar ? controller->nosFillBar->fillAmount() : -1.0f;
}

// ---------------------------------------------------------------------------------------------------------------
// Nitro

TEST_F(GameControllerTest, HeldNitroBurnsAFullBarInTotalTimeThenStaysOffUntilPressedAgain) {
    BuildAndStart(); // totalTime 2 s
    ASSERT_TRUE(controller->nosFillBar);
    ASSERT_FLOAT_EQ(Fill(controller), 1.0f);

    controller->PressDownState();
    EXPECT_TRUE(controller->isNitro);
    EXPECT_TRUE(controller->soundProps.nitroSFX->isPlaying());
    EXPECT_TRUE(controller->soundProps.nitroStartSFX->isPlaying());
    EXPECT_TRUE(controller->boostEffect->isPlaying());

    world.StepSeconds(1.0);
    EXPECT_NEAR(Fill(controller), 0.5f, 0.01f);
    EXPECT_TRUE(controller->isNitro);

    // This makes 2.05 s of burning, just past the 2 s a full bar lasts.
    world.StepSeconds(1.05);
    EXPECT_FLOAT_EQ(Fill(controller), 0.0f);
    EXPECT_FALSE(controller->isNitro) << "an empty bar puts the nitro out";
    EXPECT_FALSE(controller->soundProps.nitroSFX->isPlaying());

    // The button has not been released since the bar ran out, so a controller that only looked at
    // the held button would light the nitro again as soon as the bar had refilled a little.
    world.StepSeconds(0.5);
    EXPECT_FALSE(controller->isNitro) << "holding on does not restart it";
    EXPECT_FLOAT_EQ(Fill(controller), 0.0f);
}

TEST_F(GameControllerTest, AnEmptyBarStartsNoNitroAndRefillsAtOneAndAQuarterTimesTheBurnRate) {
    BuildAndStart();
    controller->nosFillBar->SetFillAmount(0.0f);
    controller->PressDownState();
    EXPECT_FALSE(controller->isNitro);
    controller->PressUpState();

    // The bar refills at 1.25 / 2 = 0.625 a second, so 0.8 s gives 0.5. The next wait brings the
    // total to 1.65 s, just past the 1.6 s a full refill takes.
    world.StepSeconds(0.8);
    EXPECT_NEAR(Fill(controller), 0.5f, 0.01f);
    world.StepSeconds(0.85);
    EXPECT_FLOAT_EQ(Fill(controller), 1.0f) << "empty to full in 0.8 x totalTime";
}

TEST_F(GameControllerTest, PausingWhileHoldingNitroStopsItAndTheBarStandsStillUntilResume) {
    BuildAndStart();
    controller->PressDownState();
    world.StepSeconds(0.5);
    // About 0.75, as a quarter of the bar burns in half a second.
    const float before = Fill(controller);

    controller->PauseGame();
    EXPECT_FALSE(controller->isPressed);
    EXPECT_FALSE(controller->isNitro);
    world.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(Fill(controller), before) << "no refill in scaled time 0";

    controller->ResumeGame();
    // Half a second is worth 0.3125 of refill, more than the quarter that was burnt, so the bar
    // can reach its upper limit. The check therefore asks only for a rise.
    world.StepSeconds(0.5);
    EXPECT_GT(Fill(controller), before);
}

// ---------------------------------------------------------------------------------------------------------------
// Pause and leaving the level

TEST_F(GameControllerTest, PauseStopsTimeAndSoundBehindItsPanelAndResumeBringsThemBack) {
    BuildAndStart();
    // Counted from here, so that an interstitial shown while the level started does not matter.
    const int interstitialsBefore = ads->interstitialsShown;

    controller->PauseGame();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_TRUE(Shown(controller->gameplay_UI.pausePanel));
    EXPECT_TRUE(controller->timerPaused);
    EXPECT_EQ(ads->interstitialsShown, interstitialsBefore + 1) << "the pause interstitial";

    // The world keeps stepping during a pause; only the scaled clock has to stand still.
    const float scaledBefore = Time::time();
    world.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(Time::time(), scaledBefore);

    controller->ResumeGame();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FALSE(Shown(controller->gameplay_UI.pausePanel));
    EXPECT_FALSE(controller->timerPaused);
}

TEST_F(GameControllerTest, ResumeLeavesTheSoundPausedWhenSoundIsSwitchedOff) {
    SaveData::Instance().isSound = false;
    BuildAndStart();
    EXPECT_TRUE(AudioListener::pause());
    controller->PauseGame();
    // Resuming brings time back but must respect the saved sound setting, so the listener stays
    // paused.
    controller->ResumeGame();
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GameControllerTest, RetryFromThePausePanelResetsTimeAndReloadsTheLevelBehindTheLoadingPanel) {
    BuildAndStart();
    // The fixture's controller member is set anew when the scene is rebuilt. This copy keeps
    // pointing at the old controller and turns false once that one is destroyed.
    const Ref<Tolva_GameController> first = controller;
    controller->PauseGame();
    // Starting from zero leaves only the hides made by the retry itself in the counts below.
    ads->primaryBannerHides = 0;
    ads->adaptiveBannerHides = 0;

    controller->RetryLevel();
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the reloaded level must not start paused";
    EXPECT_FALSE(Shown(controller->gameplay_UI.pausePanel));
    EXPECT_TRUE(Shown(controller->gameplay_UI.loadingPanel));
    EXPECT_FLOAT_EQ(controller->gameplay_UI.loadingBarFill->fillAmount(), 0.0f);
    EXPECT_EQ(ads->primaryBannerHides, 1);
    EXPECT_EQ(ads->adaptiveBannerHides, 1);

    // The bar moves all the way out: through the two banner waits, then with the load, full in the last
    // frame the old level draws. A probe reads it after each frame's updates, as the renderer does.
    static std::vector<float> fills;
    // The static list outlives the test, so samples of an earlier run in the same process have to
    // go.
    fills.clear();
    // A class local to a function cannot use that function's automatic variables, which is why
    // fills is static and the bar is handed over as a member.
    struct FillProbe : Component {
        Ref<Image> bar;
        void LateUpdate() override {
            if (bar) {
                fills.push_back(bar->fillAmount());
            }
        }
        void Refs(RefVisitor& v) override { v(bar); }
    };
    GameObject::Create("probe")->AddComponent<FillProbe>()->bar = controller->gameplay_UI.loadingBarFill;
    // At 60 frames a second this is 1.9 s, just short of the 2 s the old level has to stay.
    world.Step(114);
    EXPECT_TRUE(first) << "the level stays for at least 2 s of real time";
    EXPECT_EQ(ads->primaryBannerHides, 2) << "the banners are hidden once more after 1 s";
    ASSERT_GE(fills.size(), 100u);
    // Index 59 is the 60th sample, taken at the end of the first second.
    EXPECT_NEAR(fills[59], 0.25f, 0.02f) << "a quarter after the first second";
    EXPECT_GT(fills.back(), 0.45f);

    ASSERT_TRUE(world.StepUntil([&first] { return !first; }, 30));
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << "never back";
    // The probe lives in the old scene and stops sampling with it, so the last entry is that
    // scene's last frame.
    EXPECT_EQ(fills.back(), 1.0f) << "full in the last frame of the old level";
    ASSERT_TRUE(Tolva_GameController::instance) << "the reloaded level has its own controller";
    EXPECT_EQ(world.engine().activeSceneName(), kSceneName);
    FlushEvents();
    const std::vector<SentEvent> events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        SentEvent{"gameplay_to_replay_level", "gameplay_to_replay_level", "completed"}),
              events.end());
}

TEST_F(GameControllerTest, NextLevelAdvancesTheChoiceAndOnTheLastLevelReplaysIt) {
    GameManager::Instance().selectedLevel = 1;
    BuildAndStart();
    // With three levels the first pass moves from index 1 to 2. The second starts on the last
    // index and has to stay there.
    for (int expectedLevel : {2, 2}) {
        const Ref<Tolva_GameController> leaving = Tolva_GameController::instance;
        leaving->NextLevel();
        EXPECT_EQ(GameManager::Instance().selectedLevel, expectedLevel);
        // Both conditions are needed: the old controller must be gone and a new one must have
        // taken its place.
        ASSERT_TRUE(world.StepUntil([&leaving] { return !leaving && Tolva_GameController::instance; }, 200));
        // One frame lets the new controller start, which fills in its level, texts and car.
        world.Step();
        const Tolva_GameController& next = *Tolva_GameController::instance;
        EXPECT_EQ(next.currentLevel, expectedLevel);
        EXPECT_EQ(TextOf(next.gameplay_UI.gameLevel), std::to_string(expectedLevel + 1));
        // Spawn points lie at x = 10 * (index + 1), so index 2 gives 30.
        EXPECT_NEAR(next.activeCar->transform()->position().x, 30.0f, 1e-3f) << "placed at the level's spawn point";
    }
    FlushEvents();
    const std::vector<std::string> names = EventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "gameplay_to_next_level"), 2);
}

TEST_F(GameControllerTest, MainMenuLoadsThePreviousScene) {
    SceneManager::Register("MyMainMenu", [] { GameObject::Create("menu"); });
    configure = [](Tolva_GameController& c) { c.PreviousScene = Scenes::MyMainMenu; };
    BuildAndStart();
    controller->MainMenu();
    ASSERT_TRUE(world.StepUntil([&] { return world.engine().activeSceneName() == "MyMainMenu"; }, 200));
    // The menu scene creates no controller, so the shared pointer must not keep naming the old
    // one.
    EXPECT_FALSE(Tolva_GameController::instance);
}

// ---------------------------------------------------------------------------------------------------------------
// Music, coins, captions, vehicle sounds

TEST_F(GameControllerTest, SwitchMusicCyclesThroughTheClipsStartingWithTheSecond) {
    std::vector<AudioClipPtr> clips;
    for (const char* name : {"calm", "drive", "race"}) {
        clips.push_back(std::make_shared<AudioClip>(name, 1000, 1, std::vector<float>(1000, 0.0f)));
    }
    configure = [clips](Tolva_GameController& c) { c.soundProps.bgmArr = clips; };
    BuildAndStart();

    std::vector<std::string> played;
    // Four presses on three clips show the step from the last clip back to the first.
    for (int press = 0; press < 4; ++press) {
        controller->SwitchMusic();
        played.push_back(controller->soundProps.bgMusic->clip->name);
        EXPECT_TRUE(controller->soundProps.bgMusic->isPlaying());
    }
    EXPECT_EQ(played, (std::vector<std::string>{"drive", "race", "calm", "drive"}));
}

TEST_F(GameControllerTest, UpdateCoinsShowsTheCoinsPickedUpInThisLevel) {
    BuildAndStart();
    GameManager::Instance().collectedCoins = 12;
    controller->UpdateCoins();
    EXPECT_EQ(TextOf(controller->coinsText), "12");
}

TEST_F(GameControllerTest, AVoiceOverCaptionPlaysItsAnimationAndClipAndAnUnknownIndexShowsNothing) {
    // The fixture's caption label has neither an animator nor a voice, so both are added while the
    // scene is built, before the controller starts.
    configure = [](Tolva_GameController& c) {
        GameObject* holder = c.gameplay_UI.voiceOverText->gameObject();
        Animator* animator = holder->AddComponent<Animator>();
        animator->AddState("Hidden", std::make_shared<AnimationClip>());
        animator->AddState("ShowVoiceOverText", std::make_shared<AnimationClip>());
        AudioSource* voice = holder->AddComponent<AudioSource>();
        voice->playOnAwake = false;
    };
    BuildAndStart();
    GameObject* holder = controller->gameplay_UI.voiceOverText->gameObject();
    const auto clip = std::make_shared<AudioClip>("wow", 1000, 1, std::vector<float>(1000, 0.0f));

    controller->ShowVoiceOverText(1, clip);
    EXPECT_EQ(TextOf(controller->gameplay_UI.voiceOverText), "IMPRESSIVE!");
    EXPECT_TRUE(holder->GetComponent<Animator>()->IsInState("ShowVoiceOverText"));
    EXPECT_EQ(holder->GetComponent<AudioSource>()->oneShotCount(), 1);

    // One index below the range and two above it: the earlier caption stays and no further clip is
    // played.
    for (int index : {-1, 3, 7}) {
        controller->ShowVoiceOverText(index, clip);
        EXPECT_EQ(TextOf(controller->gameplay_UI.voiceOverText), "IMPRESSIVE!") << "index " << index;
    }
    EXPECT_EQ(holder->GetComponent<AudioSource>()->oneShotCount(), 1);
}

TEST_F(GameControllerTest, VehicleSoundsSwitchEveryAudioSourceOfTheCar) {
    BuildAndStart();
    // Collected once before switching, so both loops look at the same sources, including the
    // engine's on a child object.
    auto sources = controller->activeCar->GetComponentsInChildren<AudioSource>();
    // With an empty list both loops would pass without checking anything.
    ASSERT_FALSE(sources.empty());
    controller->VehicleSounds(false);
    for (AudioSource* s : sources) {
        EXPECT_FALSE(s->enabled());
    }
    controller->VehicleSounds(true);
    for (AudioSource* s : sources) {
        EXPECT_TRUE(s->enabled());
    }
}

} // namespace
} // namespace tolva::test
