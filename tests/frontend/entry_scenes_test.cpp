/*
 * Takes the screens before play, which are the consent dialog, the splash screen and the main
 * menu, through small scenes built in code. Each test sets up the saved record and flags, builds
 * its scene, steps the world and then checks the active scene, the stored preferences or the
 * widgets. The scenes that these screens lead to are registered as near-empty ones, so a finished
 * load shows by its scene name or its single object. Progress, the loaded flag and the music
 * keeper are process-wide, so the base fixture resets them around each test, and a test that needs
 * other values sets them before building its scene.
 */
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "frontend/bg_sound_controller.hpp"
#include "frontend/tolva_consent_script.hpp"
#include "frontend/tolva_main_menu.hpp"
#include "frontend/tolva_splash_screen.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

class FrontEndTest : public ::testing::Test {
protected:
    // `world` is a member, so it exists before this body runs. The resets are needed because the
    // singletons outlive a test and would carry coins, settings or the loaded flag into the next
    // one.
    FrontEndTest() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        BgSoundController::instance = nullptr;
        SceneManager::Register("MySplashScreen", [] { GameObject::Create("splash scene"); });
        SceneManager::Register("MyMainMenu", [] { GameObject::Create("menu scene"); });
    }
    // This body runs before `world` is destroyed. Clearing the keeper's static pointer here means
    // that it never outlasts the object it points to.
    ~FrontEndTest() override {
        BgSoundController::instance = nullptr;
        GameManager::ResetForTests();
        SaveData::ResetForTests();
    }

    // The consent scene as content builds it: the dialog is the script's first child.
    void BuildConsent() {
        world.BuildScene("ConsentTest", [this] {
            GameObject* root = GameObject::Create("Consent");
            consent = root->AddComponent<Tolva_ConsentScript>();
            consent->SplashScreen = "MySplashScreen";
            consent->PrivacyPolicyLink = "https://example.com/privacy";
            dialog = GameObject::Create("Dialog", root->transform());
            // The dialog starts hidden, so finding it active later proves that the script showed
            // it.
            dialog->SetActive(false);
        });
    }

    TestWorld world;
    Tolva_ConsentScript* consent = nullptr;
    Ref<GameObject> dialog;
};

// Three visits in a row: declining moves on but stores nothing, so the second visit asks again,
// and accepting stores 1, so the third passes through. Despite the key's name, a stored 1 means
// that consent was given.
TEST_F(FrontEndTest, TheConsentDialogShowsUntilAcceptedAndDecliningIsNotRemembered) {
    BuildConsent();
    world.Step();
    EXPECT_TRUE(dialog->activeSelf());
    consent->No();
    world.Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MySplashScreen");
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime", 0), 0);

    BuildConsent();
    world.Step();
    EXPECT_TRUE(dialog->activeSelf()) << "declined last time: asked again";
    consent->Yes();
    world.Step();
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime", 0), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MySplashScreen");

    BuildConsent();
    // No button is pressed on this visit. The script itself asks for the load during a step, so a
    // further step is given for the scene to change.
    world.Step(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MySplashScreen") << "accepted once: passes straight on";
}

class SplashTest : public FrontEndTest {
protected:
    // The builder lambda copies the arguments and stores the new components through `this`. Each
    // build overwrites the raw pointers, so a test that follows an object across two builds must
    // keep its own reference.
    void BuildSplash(BlinkType blink, float waitTime, bool withMusic = true) {
        world.BuildScene("SplashTest", [=, this] {
            GameObject* canvas = GameObject::Create<RectTransform>("canvas");
            image = GameObject::Create<RectTransform>("image", canvas->transform())->AddComponent<Image>();
            bar = GameObject::Create<RectTransform>("bar", canvas->transform())->AddComponent<Image>();
            bar->type = ImageType::Filled;
            // Reset to null when no music is wanted, so that a pointer from an earlier build
            // cannot be handed to the new splash screen.
            music = withMusic ? GameObject::Create("music")->AddComponent<AudioSource>() : nullptr;
            if (music) {
                music->clip = std::make_shared<AudioClip>("loop", 100, 1, std::vector<float>(1000, 0.0f));
                music->loop = true;
                // With automatic play off, a playing source shows that the splash screen started
                // it.
                music->playOnAwake = false;
            }
            splash = GameObject::Create("splash")->AddComponent<Tolva_SplashScreen>();
            splash->splashProps.splashImage = image;
            splash->splashProps.fillBar = bar;
            splash->splashProps.blinkType = blink;
            splash->splashProps.waitTime = waitTime;
            splash->splashProps.bgMusic = music;
        });
    }
    Tolva_SplashScreen* splash = nullptr;
    Image* image = nullptr;
    Image* bar = nullptr;
    AudioSource* music = nullptr;
};

TEST_F(SplashTest, LoadsProgressOnceBlinksOnceFillsTheBarAndMovesOn) {
    BuildSplash(BlinkType::onlyOnce, 8.0f);
    world.Step();
    EXPECT_TRUE(GameManager::Instance().Initialized);
    EXPECT_TRUE(std::filesystem::exists(world.dataDir() / "SavedGame.json"));
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NE(music->GetComponent<BgSoundController>(), nullptr);
    world.StepSeconds(4.0);
    // Half of the 8 s wait has passed, so the bar stands at 4 / 8 = 0.5. The tolerance of 0.02
    // covers 0.16 s of frame timing.
    EXPECT_NEAR(bar->fillAmount(), 0.5f, 0.02f);
    // Two fades of 76 steps of 0.045 s each: over in about 6.9 s, back at full alpha.
    world.StepSeconds(3.5);
    EXPECT_NEAR(image->color.a, 1.0f, 1e-4f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "SplashTest");
    // At 7.5 s the blink was over and the scene still had not changed, so the wait time alone
    // decides the move. This step reaches 8.1 s and crosses the 8 s limit.
    world.StepSeconds(0.6);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MyMainMenu");
}

TEST_F(SplashTest, WithProgressAlreadyLoadedNothingIsReadAgain) {
    // The flag has to be set before the splash screen's first step, since that is when it decides
    // whether to load. With the flag set, no save file appears and the 42 coins stay as they are.
    GameManager::Instance().Initialized = true;
    SaveData::Instance().Coins = 42;
    BuildSplash(BlinkType::inLoop, 3.0f);
    world.Step();
    EXPECT_FALSE(std::filesystem::exists(world.dataDir() / "SavedGame.json"));
    EXPECT_EQ(SaveData::Instance().Coins, 42);
}

TEST_F(SplashTest, ASecondMusicKeeperRemovesItsOwnMusicAndTheFirstPlaysOn) {
    BuildSplash(BlinkType::onlyOnce, 1.0f);
    world.Step();
    // Copied into a Ref because the second build overwrites `music`, and because a Ref tests false
    // once its object has been destroyed. That makes survival and removal both visible below.
    Ref<AudioSource> first = music;
    world.StepSeconds(1.1);
    ASSERT_TRUE(first);
    // The first music must have left the splash scene for the persistent one, or the scene change
    // after 1 s would have destroyed it.
    EXPECT_EQ(first->gameObject()->sceneName(), "DontDestroyOnLoad");
    BuildSplash(BlinkType::onlyOnce, 1.0f);
    Ref<AudioSource> second = music;
    world.Step(2);
    EXPECT_FALSE(second);
    EXPECT_TRUE(first && first->isPlaying());
    EXPECT_EQ(BgSoundController::Instance(), first->GetComponent<BgSoundController>());
}

// Only the wait time is set, so the image, the bar and the music are all null. The missing image
// costs a log message and must not stop the timer that loads the next scene.
TEST_F(SplashTest, WithoutAnImageTheBlinkIsSkippedAndTheSceneStillAdvances) {
    world.BuildScene("NoImage", [this] {
        splash = GameObject::Create("splash")->AddComponent<Tolva_SplashScreen>();
        splash->splashProps.waitTime = 0.5f;
    });
    world.StepSeconds(0.6);
    EXPECT_TRUE(world.LogContains("No splash image reference is assigned to blink"));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MyMainMenu");
}

class MainMenuTest : public FrontEndTest {
protected:
    void BuildMenu() {
        world.BuildScene("MainMenuTest", [this] {
            menu = GameObject::Create("menu")->AddComponent<Tolva_MainMenu>();
            // This choice leads to the MyMainMenu scene registered by the base fixture, so a
            // completed load can be recognised by its "menu scene" object.
            menu->NextScene = Scenes::MyMainMenu;
            GameObject* canvas = GameObject::Create<RectTransform>("canvas");
            auto text = [&](const char* name) {
                return GameObject::Create<RectTransform>(name, canvas->transform())->AddComponent<Text>();
            };
            menu->menu_UI.totalCoins = text("coins");
            menu->menu_UI.inputName = text("input");
            menu->menu_UI.profileName = text("profile");
            menu->menu_UI.fillBar = GameObject::Create<RectTransform>("bar", canvas->transform())->AddComponent<Image>();
            menu->menu_UI.loadingPanel = GameObject::Create<RectTransform>("loading", canvas->transform());
            menu->menu_UI.loadingPanel->SetActive(false);
            menu->settingsProps.soundOn = GameObject::Create("soundOn");
            menu->settingsProps.soundOff = GameObject::Create("soundOff");
            menu->settingsProps.vibrationOn = GameObject::Create("vibrationOn");
        });
    }
    Tolva_MainMenu* menu = nullptr;
};

TEST_F(MainMenuTest, StartAppliesTheSavedSoundShowsCoinsSavesAndLogsItsEvent) {
    // The record is filled in before the scene is built because the menu's Start reads it in the
    // first step.
    SaveData::Instance().Coins = 1250;
    SaveData::Instance().isSound = false;
    GameManager::Instance().Initialized = true;
    BuildMenu();
    world.Step();
    EXPECT_EQ(menu->menu_UI.totalCoins->text, "1250");
    EXPECT_TRUE(AudioListener::pause()) << "sound off silences everything at once";
    EXPECT_FALSE(menu->settingsProps.soundOn->activeSelf());
    EXPECT_TRUE(menu->settingsProps.soundOff->activeSelf());
    EXPECT_FALSE(menu->settingsProps.vibrationOn->activeSelf());
    EXPECT_TRUE(std::filesystem::exists(world.dataDir() / "SavedGame.json"));
    // The listener's pause is global and the fixture's destructor does not clear it, so it is
    // lifted here before other tests play sound.
    AudioListener::SetPause(false);
}

// The first call finds an input whose text was never set and stores the default name. The second
// turns "ace" into "ACE" and shows the same text on the profile label.
TEST_F(MainMenuTest, ProfileNamesAreUpperCasedAndAnEmptyOneGetsTheDefault) {
    BuildMenu();
    world.Step();
    menu->CreateProfile();
    EXPECT_EQ(SaveData::Instance().ProfileName, "Player Name");
    menu->menu_UI.inputName->text = "ace";
    menu->CreateProfile();
    EXPECT_EQ(SaveData::Instance().ProfileName, "ACE");
    EXPECT_TRUE(SaveData::Instance().ProfileCreated);
    EXPECT_EQ(menu->menu_UI.profileName->text, "ACE");
}

// Only the sound goes back. Opening the panel remembers its value, AdjustSound changes the live
// one at once, and closing restores both the record and the listener. A vibration change made in
// between is kept.
TEST_F(MainMenuTest, ClosingTheSettingsRestoresTheValuesTheyHadWhenOpened) {
    BuildMenu();
    world.Step();
    menu->ShowSettingsPanel();
    menu->AdjustSound();
    EXPECT_FALSE(SaveData::Instance().isSound);
    menu->AdjustVibration();
    menu->HideSettingsPopup();
    EXPECT_TRUE(SaveData::Instance().isSound);
    EXPECT_FALSE(SaveData::Instance().isVibration) << "vibration keeps its new value";
    EXPECT_FALSE(AudioListener::pause());
}

TEST_F(MainMenuTest, PlayShowsTheLoadingBarWhichIsFullFromNinetyPercent) {
    BuildMenu();
    world.Step();
    // The bar is full in the last frame of the old scene, which is drawn before the new one takes over;
    // a probe in the scene reads it after each frame's updates, as the renderer would.
    static std::vector<float> seen;
    seen.clear();
    // A local struct cannot use the function's automatic variables, which is why `seen` is static.
    // A destroyed bar is recorded as -1, which would break both the check for a full last value
    // and the check for rising order.
    struct FillProbe : Component {
        Ref<Image> bar;
        void LateUpdate() override { seen.push_back(bar ? bar->fillAmount() : -1.0f); }
        void Refs(RefVisitor& v) override { v(bar); }
    };
    GameObject::Create("probe")->AddComponent<FillProbe>()->bar = menu->menu_UI.fillBar;
    world.Step();
    menu->PlayBtn();
    // Drops the samples taken before Play was pressed, so the order and the last value describe
    // the loading alone.
    seen.clear();
    EXPECT_TRUE(menu->menu_UI.loadingPanel->activeSelf());
    world.Step(6);
    EXPECT_NE(GameObject::Find("menu scene"), nullptr);
    // Guards the call to back() below, which is undefined on an empty vector, and asks for enough
    // frames to make the rising order meaningful.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), 1.0f) << "progress 0.9 shows a full bar";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

} // namespace
} // namespace tolva
