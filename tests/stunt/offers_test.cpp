/*
 * Presses the button of an offer wall inside a simulated world and checks whether a rewarded video
 * starts and who receives the payment. BuildOffers clears the shared singletons, builds a scene
 * and returns an OfferScene full of pointers into it. A test then opens the panel, lets the wall's
 * one-second check pass, presses, and steps a few more frames so that the ad manager can pay. The
 * outcome is read from the ad manager's video count, the coins in SaveData and the active flags of
 * the panel, badge and button.
 */
#include "core/ad_services.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "core/reward_receiver.hpp"
#include "platform/animation/animator.hpp"
#include "platform/io/application.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/ui/text.hpp"
#include "stunt/tolva_game_controller.hpp"
#include "stunt/tolva_offer_wall.hpp"

#include "support/rewarded_video_ads.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tolva {
namespace {

using test::RewardedVideoAds;
using test::TestWorld;
using RewardType = Rewarded_Videos_Properties::RewardType;

enum class Screen { Level, MainMenu };

// A menu screen that the wall pays into: its coin bonus adds 1000 coins and shows its success panel.
class CoinBonusScreen : public Component, public RewardReceiver {
public:
    Ref<GameObject> SuccessPanel;

    // Nothing is paid by this call itself: it returns an action, and the coins are added when that
    // action runs. A kind the screen has no bonus for gets an empty action.
    BoundAction OfferWallReward(OfferWallRewardKind kind) override {
        if (kind != OfferWallRewardKind::coinsBoost) {
            return {};
        }
        return BoundAction(this, [this] {
            SaveData::Instance().Coins += 1000;
            // The coins are added before this check, so a screen without a success panel still
            // pays.
            if (SuccessPanel) {
                SuccessPanel->SetActive(true);
            }
        });
    }
    void Refs(RefVisitor& v) override { v(SuccessPanel); }
};

// The defaults describe a level with a coinsBoost offer and a video ready, so BuildOffers()
// without arguments gives the doubled-reward scene.
struct OfferOptions {
    Screen screen = Screen::Level;
    RewardType kind = RewardType::coinsBoost;
    bool videoReady = true;
};

// A panel that opens late with one offer button (its animator has the no-video state), an ad manager,
// and either a level controller with a car to revive or the main menu.
struct OfferScene {
    // The one owning member. The raw pointers below lead into the scene built in this world, so
    // they must not be used after it is gone.
    std::unique_ptr<TestWorld> world;
    RewardedVideoAds* ads = nullptr;
    Tolva_OfferWall* wall = nullptr;
    GameObject* panel = nullptr;
    // Serves as the offer's rewardPanel. It is expected to vanish together with the button once
    // the offer is used up.
    GameObject* badge = nullptr;
    Button* button = nullptr;
    Animator* buttonAnimator = nullptr;
    // Set for Screen::Level, along with levelCompleteCoins and car; all three stay null in the
    // main menu, so shared test code checks this pointer first.
    Tolva_GameController* controller = nullptr;
    // Set for Screen::MainMenu, along with successPanel; both stay null on a level.
    CoinBonusScreen* menu = nullptr;
    GameObject* car = nullptr;
    GameObject* successPanel = nullptr;
    Text* levelCompleteCoins = nullptr;

    void OpenPanel() { panel->SetActive(true); }
    // Fires the click event directly and so reports nothing about whether the button could be
    // pressed. Button::Press() returns that as a bool.
    void Press() { button->onClick.Invoke(); }
    bool playedNoVideo() const { return buttonAnimator->IsInState("NoVideoAnim"); }
};

// The singletons outlive a single test, so they are reset before anything is built. The returned
// scene has run one frame, its panel is still closed and the balance is 1000 coins.
OfferScene BuildOffers(const OfferOptions& options = {}) {
    OfferScene s;
    s.world = std::make_unique<TestWorld>();
    SaveData::ResetForTests();
    Tolva_SaveLoad::ResetForTests();
    GameManager::ResetForTests();
    VehicleKitSettings::ResetForTests();
    // A main menu scene creates no controller, so a pointer left by an earlier level scene would
    // otherwise still be found there.
    Tolva_GameController::instance = nullptr;
    AdManagerApi::Register(nullptr);
    GameManager::Instance().Initialized = true;
    // The coin checks count from this balance: a reward of 150 must end at 1150.
    SaveData::Instance().Coins = 1000;

    // The callback fills s by reference, and the code after the first step already reads
    // s.controller, so the scene has to be built by then.
    s.world->BuildScene("Offers", [&s, &options] {
        s.ads = GameObject::Create("Ads")->AddComponent<RewardedVideoAds>();
        // The payment follows the video by one frame, which is why the reward tests step twice
        // after a press.
        s.ads->payAfterFrames = 1;
        s.ads->videoReady = options.videoReady;
        AdManagerApi::Register(s.ads);

        if (options.screen == Screen::Level) {
            s.levelCompleteCoins = GameObject::Create("LevelCompleteCoins")->AddComponent<Text>();
            s.controller = GameObject::Create("GameController")->AddComponent<Tolva_GameController>();
            s.controller->gameplay_UI.levelCompleteCoins = s.levelCompleteCoins;
            s.car = GameObject::Create("Car");
            s.car->tag = "Player";
        } else {
            s.menu = GameObject::Create("MainMenu")->AddComponent<CoinBonusScreen>();
            s.successPanel = GameObject::Create("SuccessPanel");
            s.successPanel->SetActive(false);
            s.menu->SuccessPanel = s.successPanel;
        }

        s.panel = GameObject::Create("RewardPanel");
        s.badge = GameObject::Create("OfferBadge", s.panel->transform());
        GameObject* buttonObject = GameObject::Create("VideoButton", s.panel->transform());
        s.button = buttonObject->AddComponent<Button>();
        GameObject* icon = GameObject::Create("Icon", buttonObject->transform());
        s.buttonAnimator = icon->AddComponent<Animator>();
        auto idle = std::make_shared<AnimationClip>();
        idle->name = "Idle";
        idle->length = 1.0f;
        // The name must match the one playedNoVideo() asks for. The clip lasts half a second, so
        // it is still playing when a test looks one step after the press.
        auto shake = std::make_shared<AnimationClip>();
        shake->name = "NoVideoAnim";
        shake->length = 0.5f;
        s.buttonAnimator->AddState("Idle", idle);
        s.buttonAnimator->AddState("NoVideoAnim", shake);

        s.wall = s.panel->AddComponent<Tolva_OfferWall>();
        Rewarded_Videos_Properties offer;
        offer.rewardType = options.kind;
        offer.rewardPanel = s.badge;
        offer.AdVideoBtn = s.button;
        // The list receives a copy, so the offer's fields have to be filled in before this line.
        s.wall->videosProperties.push_back(offer);
        // Closed before the first step, so the wall's wait begins when a test calls OpenPanel()
        // and not at scene start.
        s.panel->SetActive(false);
    });
    s.world->Step();
    // Assigned after the first frame, so nothing the controller does while starting up can replace
    // this car.
    if (s.controller != nullptr) {
        s.controller->activeCar = s.car;
    }
    return s;
}

struct AvailabilityCase {
    const char* name;
    bool videoReady;
    bool online;
    bool paused;
    // Holds the video back until 1.2 s after the opening, to show that the wall keeps the answer
    // of its check.
    bool readyOnlyAfterTheTest;
    double pressAfter; // seconds of real time after the panel opened
    bool videoShown;
};

class OfferWallAvailability : public ::testing::TestWithParam<AvailabilityCase> {};

TEST_P(OfferWallAvailability, AVideoIsOfferedOnlyIfOneWasThereASecondAfterThePanelOpened) {
    const AvailabilityCase& c = GetParam();
    OfferOptions options;
    // For ReadyOnlyAfterTheTest this gives true && !true, so the scene starts without a video and
    // gets one further down.
    options.videoReady = c.videoReady && !c.readyOnlyAfterTheTest;
    OfferScene s = BuildOffers(options);
    if (!c.online) {
        Application::SetInternetReachability(NetworkReachability::NotReachable);
    }
    // The panel opens well after the scene started; the second counts from its opening.
    s.world->StepSeconds(3.0);
    // A zero time scale stops scaled game time. ReadyWhilePaused still expects its video, so the
    // wall has to count its second in real time.
    if (c.paused) {
        Time::SetTimeScale(0.0f);
    }
    s.OpenPanel();
    s.world->Step();
    // By now the check has found no video. The press comes 0.5 s later, about 1.7 s after the
    // opening, and must still be refused although a video is ready.
    if (c.readyOnlyAfterTheTest) {
        s.world->StepSeconds(1.2);
        s.ads->videoReady = true;
    }
    s.world->StepSeconds(c.pressAfter);

    s.Press();
    s.world->Step();
    EXPECT_EQ(s.ads->videosShown, c.videoShown ? 1 : 0);
    // A press has two outcomes here: either the video is shown or the button plays its no-video
    // animation, not both.
    EXPECT_EQ(s.playedNoVideo(), !c.videoShown);
}

// PressedBeforeTheTest has a ready video and a network but presses at 0.5 s, before the check, so
// it is refused like the cases without a video.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferWallAvailability,
    ::testing::Values(AvailabilityCase{"Ready", true, true, false, false, 1.1, true},
                      AvailabilityCase{"ReadyWhilePaused", true, true, true, false, 1.1, true},
                      AvailabilityCase{"PressedBeforeTheTest", true, true, false, false, 0.5, false},
                      AvailabilityCase{"NoVideo", false, true, false, false, 1.1, false},
                      AvailabilityCase{"Offline", true, false, false, false, 1.1, false},
                      AvailabilityCase{"ReadyOnlyAfterTheTest", true, true, false, true, 0.5, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

// coinsAdded is the change from the starting 1000. offerHidden covers both the badge and the
// button.
struct RewardCase {
    const char* name;
    Screen screen;
    RewardType kind;
    int coinsAdded;
    bool offerHidden;
};

class OfferWallReward : public ::testing::TestWithParam<RewardCase> {};

TEST_P(OfferWallReward, APaidVideoGoesToTheControllerOfTheScene) {
    const RewardCase& c = GetParam();
    OfferOptions options;
    options.screen = c.screen;
    options.kind = c.kind;
    OfferScene s = BuildOffers(options);
    // These are the coins earned on the level, which the doubling offer pays out again; the main
    // menu has no controller to hold them.
    if (s.controller != nullptr) {
        s.controller->totalReward = 150;
    }
    s.OpenPanel();
    s.world->StepSeconds(1.2);
    s.Press();
    s.world->Step(2);

    EXPECT_EQ(s.ads->videosShown, 1);
    EXPECT_EQ(SaveData::Instance().Coins, 1000 + c.coinsAdded);
    EXPECT_EQ(s.badge->activeSelf(), !c.offerHidden);
    EXPECT_EQ(s.button->gameObject()->activeSelf(), !c.offerHidden);
}

// The same coinsBoost offer pays 150 through the level controller and 1000 through the menu
// screen, where it also stays available. The last two cases have nobody to take the reward: the
// video runs, but no coins arrive and the offer remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferWallReward,
    ::testing::Values(RewardCase{"DoubleRewardOnTheLevel", Screen::Level, RewardType::coinsBoost, 150, true},
                      RewardCase{"CoinBonusInTheMainMenu", Screen::MainMenu, RewardType::coinsBoost, 1000, false},
                      RewardCase{"SkipLevel", Screen::Level, RewardType::skipLevel, 0, true},
                      RewardCase{"ItemWithoutAGarage", Screen::Level, RewardType::rewardItem, 0, false},
                      RewardCase{"ReviveWithoutALevel", Screen::MainMenu, RewardType::revivePlayer, 0, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(OfferWall, TheDoubledRewardIsPaidOnceShownTwiceAndCannotBeTakenAgain) {
    OfferScene s = BuildOffers();
    s.controller->totalReward = 150;
    s.OpenPanel();
    s.world->StepSeconds(1.2);
    s.Press();
    s.world->Step(2);

    // The 150 is added to the balance once, 1000 + 150, while the text shows the doubled sum, 2 *
    // 150 = 300.
    EXPECT_EQ(SaveData::Instance().Coins, 1150);
    EXPECT_EQ(s.levelCompleteCoins->text, "300");
    // The offer is gone, so a player cannot press it again.
    EXPECT_FALSE(s.button->Press());
    s.world->Step(2);
    EXPECT_EQ(s.ads->videosShown, 1);
    EXPECT_EQ(SaveData::Instance().Coins, 1150);
}

TEST(OfferWall, ARevivePutsTheCarBackAndClosesTheRevivePanelButKeepsTheOffer) {
    OfferOptions options;
    options.kind = RewardType::revivePlayer;
    OfferScene s = BuildOffers(options);
    // The offer panel doubles as the revive panel, so its closing can be checked on s.panel.
    s.controller->gameplay_UI.revivePanel = s.panel;
    s.controller->resetPosition = {5.0f, 1.0f, 20.0f};
    s.controller->resetRotation = {12.0f, 90.0f, 4.0f};
    // A lost run is imitated by the finished flag and an inactive car; the revive has to undo
    // both.
    GameManager::Instance().isFinished = true;
    s.car->SetActive(false);

    s.OpenPanel();
    s.world->StepSeconds(1.2);
    s.Press();
    s.world->Step(2);

    EXPECT_FALSE(GameManager::Instance().isFinished);
    EXPECT_TRUE(s.car->activeSelf());
    EXPECT_LT(Vector3::Distance(s.car->transform()->position(), {5.0f, 1.0f, 20.0f}), 1e-4f);
    EXPECT_NEAR(s.car->transform()->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(s.panel->activeSelf());
    // activeSelf reads an object's own flag, so it stays true inside the closed panel. The offer
    // will be there when the panel opens again.
    EXPECT_TRUE(s.badge->activeSelf());
    EXPECT_TRUE(s.button->gameObject()->activeSelf());
}

TEST(OfferWall, AVideoClosedWithoutRewardLeavesThePanelAsItWas) {
    OfferScene s = BuildOffers();
    // The video still counts as shown, but no reward follows, so the balance must stay at 1000 and
    // the button must remain.
    s.ads->paysReward = false;
    s.controller->totalReward = 150;
    s.OpenPanel();
    s.world->StepSeconds(1.2);
    s.Press();
    s.world->Step(2);

    EXPECT_EQ(s.ads->videosShown, 1);
    EXPECT_EQ(SaveData::Instance().Coins, 1000);
    EXPECT_TRUE(s.button->gameObject()->activeSelf());
}

TEST(OfferWall, ARewardArrivingAfterThePanelWasDestroyedIsDropped) {
    OfferScene s = BuildOffers();
    // Three frames leave time to destroy the panel between the press and the payment; the four
    // steps below run past the moment of payment.
    s.ads->payAfterFrames = 3;
    s.controller->totalReward = 150;
    s.OpenPanel();
    s.world->StepSeconds(1.2);
    s.Press();
    // From here on the wall, badge and button pointers must not be touched, so the checks use the
    // ad manager and the save data.
    Destroy(s.panel);
    s.world->Step(4);

    EXPECT_EQ(s.ads->videosShown, 1);
    EXPECT_EQ(SaveData::Instance().Coins, 1000);
}

} // namespace
} // namespace tolva
