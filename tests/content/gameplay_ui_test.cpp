/*
 * Checks the in-level screens against a real game controller running in a small hand-made level.
 * The fixture builds a floor, two level records, music tracks and a car, lets BuildGameplayUI fill
 * the controller's fields, and runs a frame so the controller starts. Tests then tap buttons
 * through the UI hit test and read the result from the controller, the save record, the time scale
 * or the active scene. Rewarded videos are simulated by keeping the controller's callback and
 * calling it by hand. The save, session, control layout and controller instance are static, so the
 * fixture clears them on both sides of each test.
 */
#include "content/gameplay_ui_builder.hpp"
#include "content/held_button.hpp"
#include "core/ad_services.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/io/application.hpp"
#include "platform/io/file_io.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/kits/input/steering_wheel.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;
using Style = VehicleKitSettings::MobileControlStyle;

// The retry case compares the active scene with this name to show that the same level came back.
constexpr const char* kLevelScene = "GameplayUITestLevel";
// The limits that ExpectTappable holds buttons to, in canvas units. They must agree with the size
// the canvas is laid out at, or buttons at the right and top edges would be judged wrongly.
constexpr float kCanvasWidth = 1920.0f;
constexpr float kCanvasHeight = 1080.0f;

// Hands the test the reward callback of a rewarded video, as a network would on completion.
class VideoAdManager : public AdManagerApi {
public:
    bool videoReady = true;
    // Empty until a video has been asked for, so tests assert on it before calling it. Calling it
    // counts as watching the video to the end.
    BoundAction reward;

    // Interstitials are reported as not loaded, so the rewarded video is the only ad path that
    // takes part in these tests.
    bool isInterstitialAdsLoaded() override { return false; }
    void ShowInterstitialAds() override {}
    void ShowPrimaryBanner() override {}
    void HidePrimaryBanner() override {}
    void showAdaptiveBanner() override {}
    void hideAdaptiveBanner() override {}
    bool IsRewardedVideoesAvailable() override { return videoReady; }
    // Nothing is shown and nothing is paid here. A later request replaces the stored callback, so
    // the field holds the latest one.
    void ShowRewardedVideo(BoundAction rewardedFuction) override { reward = std::move(rewardedFuction); }
    bool isRewardedInterstitialAdReady() override { return false; }
    void ShowRewardedInterstitialAd(BoundAction /*reward*/, BoundAction /*skip*/) override {}
};

// The cast is unchecked: the component must sit on a UI object, whose transform is a
// RectTransform.
RectTransform* RectOf(const Component* c) {
    return static_cast<RectTransform*>(c->transform());
}

bool IsAtOrBelow(const GameObject* hit, const GameObject* element) {
    // A hit test often returns a label or icon inside the button, so descendants count as the
    // element. A null hit means nothing was there and gives false.
    return hit != nullptr && (hit == element || hit->transform()->IsChildOf(*element->transform()));
}

// Everything under `root` a thumb can press now, one entry per object.
std::vector<GameObject*> Pressables(const GameObject& root) {
    std::vector<GameObject*> found;
    // One object can carry several pressable components; the nitro button has both a HeldButton
    // and an OnScreenButton. Listed twice, it would be reported as overlapping itself.
    std::set<GameObject*> seen;
    auto add = [&](const Component* c) {
        // The enabled test has to come before the insert. The other way round, a disabled
        // component would mark its object as seen and hide an enabled one found later.
        if (c->isActiveAndEnabled() && seen.insert(c->gameObject()).second) {
            found.push_back(c->gameObject());
        }
    };
    for (const Button* b : root.GetComponentsInChildren<Button>()) {
        add(b);
    }
    for (const OnScreenButton* b : root.GetComponentsInChildren<OnScreenButton>()) {
        add(b);
    }
    for (const SteeringWheelControl* w : root.GetComponentsInChildren<SteeringWheelControl>()) {
        add(w);
    }
    for (const HeldButton* h : root.GetComponentsInChildren<HeldButton>()) {
        add(h);
    }
    return found;
}

bool Overlap(const Rect& a, const Rect& b) {
    // Strict comparisons let neighbours share an edge: spans of 0 to 100 and 100 to 200 do not
    // overlap.
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// Large, inside the canvas, apart from each other, and the topmost thing under its own centre.
void ExpectTappable(const std::vector<GameObject*>& pressables, const std::string& screen) {
    for (std::size_t i = 0; i < pressables.size(); ++i) {
        const GameObject* go = pressables[i];
        const Rect r = static_cast<RectTransform*>(go->transform())->GetWorldRect();
        const std::string where = screen + " / " + go->name;
        EXPECT_GE(r.xMin(), 0.0f) << where;
        EXPECT_GE(r.yMin(), 0.0f) << where;
        EXPECT_LE(r.xMax(), kCanvasWidth) << where;
        EXPECT_LE(r.yMax(), kCanvasHeight) << where;
        // The smallest size accepted for a thumb, in the same canvas units as the limits above.
        EXPECT_GE(r.width, 120.0f) << where;
        EXPECT_GE(r.height, 90.0f) << where;
        // Asks the hit test what lies on top at the centre, which catches an image or panel drawn
        // over the button even when no other button overlaps it.
        EXPECT_TRUE(IsAtOrBelow(UIRaycast(r.center()), go)) << where << " is covered at its centre";
        // Starting at i + 1 compares each pair once and never a button with itself.
        for (std::size_t j = i + 1; j < pressables.size(); ++j) {
            const Rect other = static_cast<RectTransform*>(pressables[j]->transform())->GetWorldRect();
            EXPECT_FALSE(Overlap(r, other)) << where << " overlaps " << pressables[j]->name;
        }
    }
}

// The members are public because the press cases below are plain functions and lambdas that
// receive the fixture and work on its world, controller and UI.
class GameplayUITest : public ::testing::Test {
public:
    GameplayUITest() {
        ResetSingletons();
        // Gives the menu button a scene to load under the real name, kept to one object because
        // just the arrival is checked.
        SceneManager::Register(std::string(SceneName(Scenes::MyLevelSelection)),
                               [] { GameObject::Create("level selection"); });
    }
    ~GameplayUITest() override { ResetSingletons(); }

    // The controller's static instance is cleared along with the records, since the controller it
    // points at belongs to one test's scene and does not outlive it.
    static void ResetSingletons() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VehicleKitSettings::ResetForTests();
        VirtualButtons::ResetForTests();
        AdManagerApi::Register(nullptr);
        AdPlacementSwitches::Register(nullptr);
        Tolva_GameController::instance = nullptr;
    }

    // The level scene with its controller and the UI under test; after this the controller has started.
    void BuildAndStart() {
        // The scene is handed over as a callback, so loading it again runs MakeScene again and
        // refills controller, ads and ui with the new objects. Save and layout values must be set
        // before this call to be seen at start.
        world.BuildScene(kLevelScene, [this] { MakeScene(); });
        world.Step();
    }

    void MakeScene() {
        ads = GameObject::Create("ads")->AddComponent<VideoAdManager>();
        AdManagerApi::Register(ads.get());

        GameObject* floor = GameObject::Create("Floor");
        // The box is 1 high and centred at -0.5, which puts its top at height 0, one unit below
        // the spawn points.
        floor->AddComponent<BoxCollider>()->size = Vector3(100.0f, 1.0f, 100.0f);
        floor->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));

        auto* c = GameObject::Create("GameController")->AddComponent<Tolva_GameController>();
        controller = c;
        ModeProps mode;
        // Two levels are needed so that the next button has somewhere to go from level 0.
        for (int i = 0; i < 2; ++i) {
            Gameplay_Level_Props level;
            level.winReward = 100;
            // The rewards come back as coins in the press cases: declining the bonus offer must
            // end with exactly these 100.
            level.loseReward = 20;
            level.levelInstruction = "JUMP THE GAP";
            Transform* spawn = GameObject::Create("Spawn" + std::to_string(i))->transform();
            spawn->SetPosition(Vector3(5.0f, 1.0f, 0.0f));
            level.spawnPoint = spawn;
            mode.gameplay_Level_Props.push_back(level);
        }
        c->modeProps.push_back(mode);

        GameObject* music = GameObject::Create("Music");
        auto* bgMusic = music->AddComponent<AudioSource>();
        bgMusic->playOnAwake = false;
        // The tracks have different names, so a change of music can be recognised by the clip that
        // is playing.
        for (const char* name : {"track0", "track1", "track2"}) {
            c->soundProps.bgmArr.push_back(std::make_shared<AudioClip>(name, 1000, 1, std::vector<float>(1000, 0.0f)));
        }
        bgMusic->clip = c->soundProps.bgmArr[0];
        c->soundProps.bgMusic = bgMusic;

        // Must come before the car's record is made, because that record takes ui.controls, which
        // this call creates.
        ui = BuildGameplayUI(*c);

        // A template and not a car standing in the scene; the tests work with the controller's
        // activeCar.
        GameObject* car = GameObject::CreateTemplate("Car");
        car->AddComponent<Rigidbody>()->mass = 1000.0f;
        car->AddComponent<BoxCollider>()->size = Vector3(1.8f, 1.0f, 4.0f);
        Gameplay_PlayerProps vehicle;
        vehicle.player = car;
        vehicle.playerControls = ui.controls;
        c->playerProps.push_back(vehicle);
        // Short delays keep the waiting time simulated by the tests small.
        c->GameWinDelay = 0.5f;
        c->GameLooseDelay = 0.5f;
    }

    // Taps the button of this name at its centre, through the same hit test the window uses.
    void Tap(std::string_view name) {
        Button* button = FindButton(name);
        // FindButton can return a button that a panel covers, so the hit test below is a separate
        // condition. The click is then sent by position, which means it lands on whatever is
        // really on top.
        ASSERT_NE(button, nullptr) << name << " cannot be pressed now";
        const Vector2 centre = RectOf(button)->GetWorldRect().center();
        ASSERT_TRUE(IsAtOrBelow(UIRaycast(centre), button->gameObject())) << name << " is covered";
        EXPECT_TRUE(ClickAt(centre)) << name;
    }

    // Looks at the whole chain of parents, so an active button inside a hidden group counts as not
    // shown. An unset reference gives false.
    static bool Shown(const Ref<GameObject>& object) { return object && object->activeInHierarchy(); }
    static std::string TextOf(const Ref<Text>& text) { return text ? text->text : std::string("<unset>"); }

    // The panels that must be hidden when a level starts. A new panel has to be added here to be
    // covered by the start check and the tap check.
    std::vector<Ref<GameObject>> AllPanels() const {
        const Gameplay_UI& g = controller->gameplay_UI;
        return {g.pausePanel,
                g.levelCompletePanel,
                g.gameCompletePanel,
                g.levelFailPanel,
                g.loadingPanel,
                g.instructionPanel,
                g.revivePanel,
                g.chancePanel,
                controller->rewardedPanel,
                controller->rewardedInterSuccessPopUp,
                Ref<GameObject>(ui.controlsSelectionPanel)};
    }

    // Declared first and so destroyed last: the references below are released while the world
    // still exists.
    TestWorld world;
    // The reference turns false once its object is destroyed, which the retry case uses to
    // recognise a reload.
    Ref<Tolva_GameController> controller;
    Ref<VideoAdManager> ads;
    GameplayUIObjects ui;
};

// Counts the reference fields of a record and the ones left unset.
class UnsetRefs : public RefVisitor {
public:
    int total = 0;
    int unset = 0;
    void Visit(RefBase& ref) override {
        ++total;
        unset += ref.object() == nullptr ? 1 : 0;
    }
};

TEST_F(GameplayUITest, FillsTheControllersUIFieldsAndStartsWithEveryPanelHidden) {
    // Set before the scene is built, because the coin label is filled when the controller starts.
    SaveData::Instance().Coins = 250;
    BuildAndStart();
    Tolva_GameController& c = *controller;

    UnsetRefs refs;
    c.gameplay_UI.VisitRefs(refs);
    // Guards the next check: a record that visited no fields at all would also report none unset.
    EXPECT_GT(refs.total, 20);
    EXPECT_EQ(refs.unset, 0);
    // These fields sit on the controller itself, outside the gameplay_UI record, so the visitor
    // does not reach them.
    for (const RefBase* ref : std::initializer_list<const RefBase*>{
             &c.NOSBtn, &c.blurImage, &c.coinsText, &c.rewardedPanel, &c.RewardedText, &c.rewardedInterSuccessPopUp}) {
        EXPECT_NE(ref->object(), nullptr);
    }
    ASSERT_NE(ui.controls, nullptr);
    ASSERT_NE(ui.controlsSelectionPanel, nullptr);

    for (const Ref<GameObject>& panel : AllPanels()) {
        EXPECT_FALSE(panel->activeSelf()) << panel->name;
    }
    EXPECT_TRUE(Shown(c.gameplay_UI.pauseBtn));
    // The level label counts from one while the selected level is index 0.
    EXPECT_EQ(TextOf(c.gameplay_UI.gameLevel), "1");
    EXPECT_EQ(TextOf(c.gameplay_UI.totalCoins), "250");

    // The nitro bar the controller drains is the button's first child, a filled image.
    ASSERT_GT(c.NOSBtn->transform()->childCount(), 0);
    auto* bar = c.NOSBtn->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->type, ImageType::Filled);
    EXPECT_EQ(c.nosFillBar.get(), bar);

    // The blur is a "Blur" material at strength 0, drawn only while nitro turns it up.
    ASSERT_TRUE(c.blurMat);
    EXPECT_EQ(c.blurImage->material.shader, "Blur");
    // The fallback of -1 tells a property that was never set from one that is set to 0.
    EXPECT_EQ(c.blurImage->material.GetFloat("_Size", -1.0f), 0.0f);
    EXPECT_FALSE(c.blurImage->raycastTarget);
    EXPECT_FALSE(c.blurImage->enabled());
    // Only the controller's material is changed here. The image must notice on the next frame and
    // switch itself on, then off again at 0.
    c.blurMat->SetFloat("_Size", 3.0f);
    world.Step();
    EXPECT_TRUE(c.blurImage->enabled());
    c.blurMat->SetFloat("_Size", 0.0f);
    world.Step();
    EXPECT_FALSE(c.blurImage->enabled());
}

TEST_F(GameplayUITest, EveryScreenHasLargeSeparateButtonsInsideTheCanvasThatATapReaches) {
    BuildAndStart();
    // Checks the touch layout first, then switches the kit's style and checks the wheel. The two
    // layouts are not active together, so each needs its own pass.
    ExpectTappable(Pressables(*ui.hudCanvas), "HUD, touch layout");
    EXPECT_TRUE(ui.controlsTouch->activeInHierarchy());
    EXPECT_FALSE(ui.controlsWheel->activeInHierarchy());

    VehicleKitSettings::SetMobileControlStyle(Style::SteeringWheel);
    world.Step();
    EXPECT_FALSE(ui.controlsTouch->activeInHierarchy());
    EXPECT_TRUE(ui.controlsWheel->activeInHierarchy());
    ExpectTappable(Pressables(*ui.hudCanvas), "HUD, wheel layout");

    for (const Ref<GameObject>& panel : AllPanels()) {
        panel->SetActive(true);
        // The frame after showing the panel lets it take its place before rectangles and hits are
        // measured.
        world.Step();
        const std::vector<GameObject*> buttons = Pressables(*panel);
        ExpectTappable(buttons, panel->name);
        // A modal panel takes every tap: the HUD's pause button below it cannot be reached.
        if (!buttons.empty()) {
            const Vector2 pause = RectOf(controller->gameplay_UI.pauseBtn->transform())->GetWorldRect().center();
            EXPECT_FALSE(IsAtOrBelow(UIRaycast(pause), controller->gameplay_UI.pauseBtn.get())) << panel->name;
        }
        // Hidden again before the next one, or the panels would cover each other and fail the
        // centre check.
        panel->SetActive(false);
    }
}

// Each panel's buttons, pressed as a player would, reach the controller operation they stand for.
struct PressCase {
    // Serves both as the name to tap and as the test's name, so it must be unique and use only
    // letters, digits and underscores.
    const char* button;
    // Puts the level in the state where the button is on screen.
    std::function<void(GameplayUITest&)> before;
    // Runs straight after the tap with no frame in between. A case whose effect takes time steps
    // the world itself.
    std::function<void(GameplayUITest&)> check;
};

// Without this, the test framework would print a failing case as raw bytes of the struct.
void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.button;
}

class GameplayUIPressTest : public GameplayUITest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(GameplayUIPressTest, PressingTheButtonRunsItsOperation) {
    BuildAndStart();
    const PressCase& p = GetParam();
    // May be null for buttons that are on screen as soon as the level has started.
    if (p.before) {
        p.before(*this);
    }
    Tap(p.button);
    p.check(*this);
}

void Open(GameplayUITest& t, const Ref<GameObject>& panel) {
    // Shows the panel directly instead of playing up to it, so the case depends on the button and
    // not on how the level ends.
    panel->SetActive(true);
    t.world.Step();
}

bool LoadingShown(GameplayUITest& t) {
    return t.controller->gameplay_UI.loadingPanel->activeSelf();
}

const PressCase kPressCases[] = {
    {"PauseButton", nullptr,
     [](GameplayUITest& t) {
         // Pausing has two parts, the game's time scale and the level's own timer flag. The resume
         // case checks that both are undone.
         EXPECT_EQ(Time::timeScale(), 0.0f);
         EXPECT_TRUE(t.controller->gameplay_UI.pausePanel->activeSelf());
         EXPECT_TRUE(t.controller->timerPaused);
     }},
    {"ResumeButton", [](GameplayUITest& t) { t.controller->PauseGame(); },
     [](GameplayUITest& t) {
         EXPECT_EQ(Time::timeScale(), 1.0f);
         EXPECT_FALSE(t.controller->gameplay_UI.pausePanel->activeSelf());
         EXPECT_FALSE(t.controller->timerPaused);
     }},
    {"RetryButton", [](GameplayUITest& t) { t.controller->PauseGame(); },
     [](GameplayUITest& t) {
         EXPECT_TRUE(LoadingShown(t));
         EXPECT_FALSE(t.controller->gameplay_UI.pausePanel->activeSelf());
         // Copied before stepping, because the reload makes MakeScene assign the new controller to
         // t.controller; the copy keeps watching the old one.
         const Ref<Tolva_GameController> old = t.controller;
         t.world.StepSeconds(3.0);
         EXPECT_FALSE(old) << "the level was reloaded";
         EXPECT_EQ(SceneManager::GetActiveScene().name, kLevelScene);
         EXPECT_EQ(GameManager::Instance().selectedLevel, 0);
     }},
    {"MenuButton", [](GameplayUITest& t) { t.controller->PauseGame(); },
     [](GameplayUITest& t) {
         EXPECT_TRUE(LoadingShown(t));
         t.world.StepSeconds(3.0);
         EXPECT_EQ(SceneManager::GetActiveScene().name, SceneName(Scenes::MyLevelSelection));
     }},
    {"NextButton", [](GameplayUITest& t) { Open(t, t.controller->gameplay_UI.levelCompletePanel); },
     [](GameplayUITest& t) {
         // The choice is stored at the moment of the press, before the load that the loading panel
         // announces has finished.
         EXPECT_EQ(GameManager::Instance().selectedLevel, 1);
         EXPECT_TRUE(LoadingShown(t));
     }},
    {"GoButton",
     [](GameplayUITest& t) {
         t.controller->OnIntroFinished();
         t.world.Step();
         // Proves that the instructions really stopped time; otherwise the check for a scale of 1
         // after the tap would show nothing.
         ASSERT_EQ(Time::timeScale(), 0.0f);
     },
     [](GameplayUITest& t) {
         EXPECT_EQ(Time::timeScale(), 1.0f);
         EXPECT_FALSE(t.controller->gameplay_UI.instructionPanel->activeSelf());
     }},
    {"NoThanksButton", [](GameplayUITest& t) { Open(t, t.controller->rewardedPanel); },
     [](GameplayUITest& t) {
         EXPECT_FALSE(t.controller->rewardedPanel->activeSelf());
         // Declining pays the regular reward and opens the complete panel.
         t.world.StepSeconds(1.0);
         // This is the winReward from MakeScene, paid once and not doubled.
         EXPECT_EQ(SaveData::Instance().Coins, 100);
         EXPECT_TRUE(t.controller->gameplay_UI.levelCompletePanel->activeSelf());
     }},
    {"SkipReviveButton", [](GameplayUITest& t) { Open(t, t.controller->gameplay_UI.revivePanel); },
     [](GameplayUITest& t) {
         EXPECT_FALSE(t.controller->gameplay_UI.revivePanel->activeSelf());
         EXPECT_TRUE(t.controller->gameplay_UI.levelFailPanel->activeSelf());
     }},
    {"ReviveButton",
     [](GameplayUITest& t) {
         // Switching the car off first makes the revival visible: only the reward callback turns
         // it on again.
         t.controller->activeCar->SetActive(false);
         Open(t, t.controller->gameplay_UI.revivePanel);
         // The offer asks for a video a second after its panel opens.
         t.world.StepSeconds(1.1);
     },
     [](GameplayUITest& t) {
         ASSERT_TRUE(t.ads->reward) << "a rewarded video was asked for";
         t.ads->reward();
         EXPECT_TRUE(t.controller->activeCar->activeSelf()) << "revived";
         EXPECT_FALSE(t.controller->gameplay_UI.revivePanel->activeSelf());
     }},
    {"DoubleRewardButton",
     [](GameplayUITest& t) {
         // The panel is opened by hand, so the total that a finished level would have worked out
         // is supplied here.
         t.controller->totalReward = 100;
         Open(t, t.controller->gameplay_UI.levelCompletePanel);
         t.world.StepSeconds(1.1);
     },
     [](GameplayUITest& t) {
         ASSERT_TRUE(t.ads->reward) << "a rewarded video was asked for";
         t.ads->reward();
         // The video adds a second 100 to the balance, while the label shows the doubled total of
         // 200. The balance holds just the extra part because no level end ran here to pay the
         // first 100.
         EXPECT_EQ(SaveData::Instance().Coins, 100);
         EXPECT_EQ(t.controller->gameplay_UI.levelCompleteCoins->text, "200");
         EXPECT_EQ(FindButton("DoubleRewardButton"), nullptr) << "the offer cannot be taken twice";
         EXPECT_TRUE(t.controller->gameplay_UI.levelCompletePanel->activeSelf());
     }},
    {"CloseSuccessButton", [](GameplayUITest& t) { Open(t, t.controller->rewardedInterSuccessPopUp); },
     [](GameplayUITest& t) {
         EXPECT_FALSE(t.controller->rewardedInterSuccessPopUp->activeSelf());
         // The log line is the trace that the press reached the controller, beyond merely hiding
         // the pop-up.
         EXPECT_TRUE(t.world.LogContains("call adap"));
     }},
    {"MusicButton", nullptr,
     [](GameplayUITest& t) {
         // Playback starts at track 0, so one press must move both the index and the clip that is
         // set on the source.
         EXPECT_EQ(t.controller->bgmIndex, 1);
         EXPECT_EQ(t.controller->soundProps.bgMusic->clip->name, "track1");
     }},
    {"MoreGamesButton",
     [](GameplayUITest& t) {
         // No address configured: the opener refuses it, which shows the press reached the controller.
         t.controller->developerPageUrl.clear();
         t.controller->PauseGame();
     },
     [](GameplayUITest& t) { EXPECT_TRUE(t.world.LogContains("refused to open", LogLevel::Warning)); }},
};

std::string CaseName(const ::testing::TestParamInfo<PressCase>& info) {
    // Names each generated test after its button, so a failure or a filter refers to the button
    // and not to a position in the table.
    return info.param.button;
}

INSTANTIATE_TEST_SUITE_P(Buttons, GameplayUIPressTest, ::testing::ValuesIn(kPressCases), CaseName);

TEST_F(GameplayUITest, PanelsThatShowTogetherStackSoTheOneThatMattersIsOnTop) {
    BuildAndStart();
    const Gameplay_UI& g = controller->gameplay_UI;
    // The doubled reward's pop-up opens just before the complete panel it pays into.
    controller->rewardedInterSuccessPopUp->SetActive(true);
    g.levelCompletePanel->SetActive(true);
    world.Step();
    // Tap goes through the hit test, so this succeeds only if the pop-up lies above the complete
    // panel that is open at the same time.
    Tap("CloseSuccessButton");
    EXPECT_FALSE(controller->rewardedInterSuccessPopUp->activeSelf());
    EXPECT_NE(FindButton("NextButton"), nullptr);

    // Leaving covers whatever is still up.
    g.loadingPanel->SetActive(true);
    // FindButton still finds these under the loading panel. The hit test is what shows that a tap
    // would land on the panel instead.
    for (const char* name : {"NextButton", "RetryButton", "MenuButton"}) {
        const Button* button = FindButton(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(IsAtOrBelow(UIRaycast(RectOf(button)->GetWorldRect().center()), g.loadingPanel.get())) << name;
    }
}

TEST_F(GameplayUITest, TheLayoutButtonsSwitchTheDrivingControlsAndTheirOwnPlace) {
    // A false value stands for the wheel layout, so at start the visible switch is the one that
    // leads to touch buttons. Each press must exchange the two, leaving the offer of the other
    // layout on screen.
    SaveData::Instance().isRightControls = false;
    BuildAndStart();
    const Gameplay_UI& g = controller->gameplay_UI;
    EXPECT_TRUE(Shown(g.touchBtn));
    EXPECT_FALSE(Shown(g.steeringBtn));

    Tap("TouchLayoutButton");
    world.Step();
    EXPECT_TRUE(SaveData::Instance().isRightControls);
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), Style::TouchButtons);
    EXPECT_TRUE(ui.controlsTouch->activeInHierarchy());
    EXPECT_TRUE(Shown(g.steeringBtn));
    EXPECT_FALSE(Shown(g.touchBtn));

    Tap("WheelLayoutButton");
    world.Step();
    EXPECT_FALSE(SaveData::Instance().isRightControls);
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), Style::SteeringWheel);
    EXPECT_TRUE(ui.controlsWheel->activeInHierarchy());
    EXPECT_FALSE(ui.controlsTouch->activeInHierarchy());
    EXPECT_TRUE(Shown(g.touchBtn));
}

// Runs once for each choice, and each time starts from the opposite layout.
TEST_F(GameplayUITest, TheControlsSelectionPanelSavesTheChosenLayoutAndCloses) {
    struct Choice {
        const char* button;
        bool rightControls;
        Style style;
    };
    for (const Choice& choice : {Choice{"ChooseButtonsLayout", true, Style::TouchButtons},
                                 Choice{"ChooseWheelLayout", false, Style::SteeringWheel}}) {
        SCOPED_TRACE(choice.button);
        // The record and the kit both begin at the opposite of the choice, so neither can match
        // afterwards unless the tap changed it.
        SaveData::Instance().isRightControls = !choice.rightControls;
        VehicleKitSettings::SetMobileControlStyle(choice.rightControls ? Style::SteeringWheel : Style::TouchButtons);
        // Builds the level anew in each pass, so the second choice does not depend on the panel
        // the first one closed.
        BuildAndStart();
        ui.controlsSelectionPanel->SetActive(true);
        world.Step();

        Tap(choice.button);
        world.Step();
        EXPECT_FALSE(ui.controlsSelectionPanel->activeSelf());
        EXPECT_EQ(SaveData::Instance().isRightControls, choice.rightControls);
        EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), choice.style);
        EXPECT_EQ(ui.controlsWheel->activeInHierarchy(), choice.style == Style::SteeringWheel);
        // Reads the file itself, because the choice has to be written when it is made and not just
        // held in memory.
        const auto saved = ReadFile(world.dataDir() / "SavedGame.json");
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(nlohmann::json::parse(*saved).at("isRightControls").get<bool>(), choice.rightControls);
    }
}

TEST_F(GameplayUITest, TheNitroButtonHoldsNitroFromCodeOrAPointerAndLetsGoWhenHidden) {
    BuildAndStart();
    Tolva_GameController& c = *controller;
    // The button can be held in two ways: HeldButton takes calls from code and acts at once, while
    // OnScreenButton follows a pointer and is seen on the next frame. Both must lead to the same
    // controller flags.
    auto* held = c.NOSBtn->GetComponent<HeldButton>();
    auto* pointer = c.NOSBtn->GetComponent<OnScreenButton>();
    ASSERT_NE(held, nullptr);
    ASSERT_NE(pointer, nullptr);

    // Autoplay's way: press, hold, release.
    held->PointerDown();
    EXPECT_TRUE(c.isPressed);
    EXPECT_TRUE(c.isNitro);
    world.Step(10);
    EXPECT_TRUE(c.isNitro) << "held, not clicked";
    // Ten frames of holding must drain part of the bar; nitro that was switched on but burned
    // nothing would pass the flag checks alone.
    EXPECT_LT(c.nosFillBar->fillAmount(), 1.0f) << "the bar burns while held";
    held->PointerUp();
    EXPECT_FALSE(c.isPressed);
    EXPECT_FALSE(c.isNitro);

    // The window's way: a pointer holds the on-screen button, the press shows from the next frame.
    pointer->PointerDown();
    world.Step();
    EXPECT_TRUE(c.isPressed);
    EXPECT_TRUE(c.isNitro);
    pointer->PointerUp();
    world.Step();
    EXPECT_FALSE(c.isPressed);
    EXPECT_FALSE(c.isNitro);

    // A crash hides the controls under the thumb: nitro must not burn on.
    held->PointerDown();
    ASSERT_TRUE(c.isNitro);
    // Hides the parent of the button, not the button itself. The release must happen at once,
    // since the checks follow without a frame.
    ui.controls->SetActive(false);
    EXPECT_FALSE(c.isPressed);
    EXPECT_FALSE(c.isNitro);
    ui.controls->SetActive(true);
    world.Step();
    // The hold was dropped when the controls went, not merely suspended, so nitro needs a new
    // press.
    EXPECT_FALSE(c.isPressed) << "showing the controls again presses nothing";
    held->PointerDown();
    EXPECT_TRUE(c.isPressed) << "and the button works again";
}

TEST_F(GameplayUITest, TheCountdownBadgeAndTheStuntCaptionShowWhenTheControllerFillsThem) {
    BuildAndStart();
    Tolva_GameController& c = *controller;
    // The backdrop is the parent of the time label and is switched on separately, so it can stay
    // hidden while the label has nothing to show.
    auto* timeBackdrop = c.gameplay_UI.levelTime->transform()->parent()->gameObject()->GetComponent<Image>();
    ASSERT_NE(timeBackdrop, nullptr);
    EXPECT_FALSE(timeBackdrop->enabled()) << "a level without a clock shows no empty badge";
    c.totalMinutes = 1;
    c.totalSeconds = 30;
    c.SetTime();
    world.Step();
    // Minutes and seconds are both padded to two digits: 1 and 30 give "01 : 30".
    EXPECT_EQ(c.gameplay_UI.levelTime->text, "01 : 30");
    EXPECT_TRUE(timeBackdrop->enabled());

    // The caption pops up with its voice and goes again, on the real clock even in slow motion.
    Transform* caption = c.gameplay_UI.voiceOverText->transform()->parent();
    auto* voice = caption->gameObject()->GetComponent<AudioSource>();
    ASSERT_NE(voice, nullptr);
    // The caption is hidden by a scale of zero and not by deactivating it, so its size is what
    // tells whether it shows.
    EXPECT_EQ(caption->localScale().x, 0.0f);
    // At this speed half a real second is just 0.1 seconds of game time, so a caption animated on
    // the game clock would lag behind the times checked below.
    Time::SetTimeScale(0.2f);
    c.ShowVoiceOverText(1, std::make_shared<AudioClip>("wow", 1000, 1, std::vector<float>(1000, 0.0f)));
    EXPECT_EQ(c.gameplay_UI.voiceOverText->text, "IMPRESSIVE!");
    EXPECT_EQ(voice->oneShotCount(), 1);
    world.StepSeconds(0.5);
    EXPECT_NEAR(caption->localScale().x, 1.0f, 0.05f);
    // By now 2.1 real seconds have passed since the caption was asked for, and it must have shrunk
    // away again.
    world.StepSeconds(1.6);
    EXPECT_EQ(caption->localScale().x, 0.0f);
    // The time scale is not part of ResetSingletons, so it is restored here.
    Time::SetTimeScale(1.0f);
}

} // namespace
} // namespace tolva
