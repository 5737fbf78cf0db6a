// The screens before play as the game builds them, pressed through their visible buttons: the garage,
// the level selection, the main menu with its panels and the store.

#include "content/front_end_scenes.hpp"

#include "content/game_scenes.hpp"
#include "content/link_notice.hpp"
#include "content/stunt_levels.hpp"
#include "content/vehicles.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "frontend/tolva_level_selection.hpp"
#include "frontend/tolva_main_menu.hpp"
#include "frontend/tolva_player_selection.hpp"
#include "frontend/tolva_store_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_raycast.hpp"

#include "support/rewarded_video_ads.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace tolva {
namespace {

using test::RewardedVideoAds;
using test::TestWorld;

// Fixture for tests that open a real screen, press its buttons by name and then read the outcome
// from the save record, the session or the saved file. Tests set coins and counters in SaveData
// before Open, because the screens take them up while they start.
class FrontEndScenes : public ::testing::Test {
protected:
    FrontEndScenes() {
        // The reset comes first, so nothing an earlier test left in the process-wide records
        // reaches this one, and the flag set at the end of the constructor is not wiped again.
        ResetSingletons();
        RegisterGameScenes();
        RegisterFrontEndScenes();
        // The endless run is built elsewhere; a stand-in when it is not there yet.
        if (!SceneManager::IsRegistered(kEndlessSceneName)) {
            SceneManager::Register(std::string(kEndlessSceneName), [] { GameObject::Create("endless"); });
        }
        // Raised before any scene opens, so whichever screen a test opens first finds the session
        // already marked as initialised.
        GameManager::Instance().Initialized = true;
    }
    ~FrontEndScenes() override { ResetSingletons(); }

    // Runs before and after each test. The record, the session, the vehicle kit and the ad
    // registrations are static, so without this a purchase or a muted listener would carry over.
    // Registering null also lets go of the ad manager from AddAds, whose object belongs to one
    // test's scene.
    static void ResetSingletons() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VehicleKitSettings::ResetForTests();
        AdManagerApi::Register(nullptr);
        AdPlacementSwitches::Register(nullptr);
        AudioListener::SetPause(false);
    }

    // Starts a scene as the game loads it and lets it run its first frames.
    void Open(Scenes scene) {
        // Opening a scene replaces the previous one, even when it is the same scene again.
        // Component pointers taken before the call are stale afterwards, which is why tests call
        // Garage() or AddAds() again. SaveData and GameManager are not reset here and carry over
        // as they do in play.
        world.engine().StartScene(SceneName(scene));
        world.Step(2);
    }
    // The ad manager lives in the scene, as the real one does after the first scene.
    RewardedVideoAds* AddAds() {
        // Call this after Open: the component is created in the scene that is active now, and the
        // next Open takes it away. A test that visits a second screen needing videos has to add
        // and register a new one.
        auto* ads = GameObject::Create("Ads")->AddComponent<RewardedVideoAds>();
        AdManagerApi::Register(ads);
        return ads;
    }
    // Presses a button a player can press now; fails the test when there is none of that name.
    void Press(std::string_view name) {
        Button* button = FindButton(name);
        // A fatal assertion returns from Press only, not from the test that called it, so one
        // button that cannot be pressed may be followed by further failures from later lines.
        ASSERT_NE(button, nullptr) << name << " cannot be pressed";
        EXPECT_TRUE(button->Press()) << name;
        // One frame lets the panels and labels react to the press. A press that starts a scene
        // load needs more, so those tests step four further frames before they look at the active
        // scene.
        world.Step();
    }
    static bool CanPress(std::string_view name) { return FindButton(name) != nullptr; }
    static std::string TextOf(std::string_view objectName) {
        // An absent object or component gives a placeholder with the object's name instead of a
        // null dereference, so a comparison fails with a readable message.
        GameObject* go = GameObject::Find(objectName);
        Text* text = go != nullptr ? go->GetComponent<Text>() : nullptr;
        return text != nullptr ? text->text : "<no text " + std::string(objectName) + ">";
    }
    nlohmann::json SavedFile() const {
        // Reads the disk rather than the record in memory, so a check on the result proves that
        // the change was written. Parsing throws when there is no file or it is not valid JSON,
        // which also fails the test.
        std::ifstream in(world.dataDir() / "SavedGame.json");
        return nlohmann::json::parse(in);
    }
    // Reads the file again, as the next launch does.
    static void Relaunch() {
        // The record in memory has to go first; otherwise values that were never written would
        // survive and look as if they had been loaded. GameManager keeps its session values, so
        // this renews the saved progress alone.
        SaveData::ResetForTests();
        Tolva_SaveLoad::LoadProgress();
    }

    // As a member it is constructed before the constructor's body runs and destroyed after the
    // destructor's body, so both calls of ResetSingletons happen while the world exists.
    TestWorld world;
};

// ---------------------------------------------------------------------------------------------------------------
// Garage

Tolva_PlayerSelection* Garage() {
    // Looked up on each call instead of being kept, since every Open builds a new garage
    // component.
    return FindObjectOfType<Tolva_PlayerSelection>();
}

// Builds a save with five entries that hold a name and a lock but no stats, then opens the garage,
// which has to fill in the stats, append the remaining cars and write the result, all without
// touching the locks already there.
TEST_F(FrontEndScenes, TheGarageAddsNewCarsToAnOlderSaveAndKeepsWhatWasBought) {
    SaveData& save = SaveData::Instance();
    const auto& cars = Vehicles();
    // Six cars are the least that leave one, index 5, beyond the five saved entries, so the
    // appended part of the list can be checked.
    ASSERT_GE(cars.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        PlayerProps entry;
        entry.playerName = cars[static_cast<std::size_t>(i)].name;
        // Cars 0 and 3 are owned; 1, 2 and 4 are locked. Car 3 is the telling one: filling the
        // list with fresh entries would lock it again.
        entry.isLocked = i != 0 && i != 3;
        save.Players.push_back(entry);
    }
    Open(Scenes::MyPlayerSelection);

    // The reference taken at the start still names the live record, because Open does not reset
    // SaveData.
    ASSERT_EQ(save.Players.size(), cars.size());
    EXPECT_FALSE(save.Players[3].isLocked) << "a bought car stays bought";
    // The old entries had no stats: the garage shows, and keeps, the ones the cars drive with.
    for (std::size_t i = 0; i < cars.size(); ++i) {
        EXPECT_EQ(save.Players[i].playerHealth, cars[i].health) << cars[i].name;
        EXPECT_EQ(save.Players[i].playerDamage, cars[i].damage) << cars[i].name;
        EXPECT_EQ(save.Players[i].playerRange, cars[i].range) << cars[i].name;
    }
    EXPECT_TRUE(save.Players[5].isLocked);
    // The video counters must grow with the car list, one zero per car, since they are indexed by
    // car.
    EXPECT_EQ(save.rewardedInfo.vehicleVideoCount, std::vector<int>(cars.size(), 0));
    const nlohmann::json file = SavedFile();
    ASSERT_EQ(file["Players"].size(), cars.size()) << "the file lists every configured car";
    EXPECT_EQ(file["Players"][7]["playerName"], cars[7].name);
}

// Steps back from car 0 to the last car, forward to 0 again and on to 1, so both ends of the list
// are crossed.
TEST_F(FrontEndScenes, BrowsingWrapsAroundAndShowsOnlyTheChosenCarInItsOwnPaint) {
    Open(Scenes::MyPlayerSelection);
    Tolva_PlayerSelection* garage = Garage();
    ASSERT_NE(garage, nullptr);
    const int count = static_cast<int>(garage->playerProps.size());
    EXPECT_EQ(garage->shownVehicle(), 0);
    EXPECT_EQ(TextOf("VehicleName"), Vehicles()[0].name);
    EXPECT_EQ(TextOf("Count"), "000");

    Press("PreviousVehicle");
    EXPECT_EQ(garage->shownVehicle(), count - 1);
    // The session's choice follows browsing itself; nothing has been confirmed with SelectButton
    // yet.
    EXPECT_EQ(GameManager::Instance().selectedPlayer, count - 1);
    Press("NextVehicle");
    EXPECT_EQ(garage->shownVehicle(), 0);
    Press("NextVehicle");
    EXPECT_EQ(garage->shownVehicle(), 1);
    // Counts the active car objects instead of testing only car 1, so a previous car left visible
    // fails the test just as an empty garage does.
    int shown = 0;
    for (const PlayerProperties& car : garage->playerProps) {
        shown += car.playerObject->activeSelf() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
    // Vehicle 1 at 55 health shows 155 km/h.
    EXPECT_EQ(TextOf("TOP SPEEDValue"), std::to_string(Vehicles()[1].health + 100) + "km/h");
}

// The boundary case of a purchase: with coins equal to the price, a check that asked for more than
// the price would refuse, and a correct one leaves exactly 0.
TEST_F(FrontEndScenes, ExactlyEnoughCoinsBuyTheCarAndLeaveZero) {
    const int price = Vehicles()[1].price;
    SaveData::Instance().Coins = price;
    Open(Scenes::MyPlayerSelection);
    Press("NextVehicle");
    EXPECT_FALSE(CanPress("SelectButton")) << "a locked car cannot be driven";
    // Buying takes three presses: BuyButton opens the prompt, BuyWithCoins picks the currency and
    // asks for confirmation, and AcceptButton pays and unlocks.
    Press("BuyButton");
    EXPECT_FALSE(CanPress("NextVehicle")) << "no browsing behind the prompt";
    Press("BuyWithCoins");
    EXPECT_EQ(Garage()->promptTitle->text, "CONFIRM ACTION");
    Press("AcceptButton");

    EXPECT_EQ(SaveData::Instance().Coins, 0);
    // The counter reads "0" after the purchase, while a garage opened with no coins reads "000",
    // as the reopened scene below shows. Both forms are expected.
    EXPECT_EQ(TextOf("Count"), "0");
    EXPECT_FALSE(SaveData::Instance().Players[1].isLocked);
    EXPECT_FALSE(SavedFile()["Players"][1]["isLocked"].get<bool>()) << "saved at once";
    EXPECT_TRUE(CanPress("SelectButton"));

    Open(Scenes::MyPlayerSelection);
    EXPECT_EQ(TextOf("Count"), "000");
}

// One coin below the price is the nearest refusal. The prompt turns into a notice, and accepting
// it only closes it.
TEST_F(FrontEndScenes, TooFewCoinsSayNotEnoughAndChangeNothing) {
    SaveData::Instance().Coins = Vehicles()[1].price - 1;
    Open(Scenes::MyPlayerSelection);
    Press("NextVehicle");
    Press("BuyButton");
    Press("BuyWithCoins");
    EXPECT_EQ(Garage()->promptTitle->text, "NOT ENOUGH CURRENCY");
    // There is nothing to confirm in this state, so the notice offers a single button.
    EXPECT_FALSE(CanPress("CancelButton"));
    Press("AcceptButton");
    EXPECT_FALSE(Garage()->promptOpen());
    EXPECT_EQ(SaveData::Instance().Coins, Vehicles()[1].price - 1);
    EXPECT_TRUE(SaveData::Instance().Players[1].isLocked);
}

// The coins are checked twice: when the currency is picked and when the confirmation is accepted.
// Here the first check passes with the exact price, then the balance drops to 10, so relying on
// the first check alone would take the full price from 10 coins.
TEST_F(FrontEndScenes, AConfirmationAnsweredAfterTheCoinsWentIsRefused) {
    SaveData::Instance().Coins = Vehicles()[1].price;
    Open(Scenes::MyPlayerSelection);
    Press("NextVehicle");
    Press("BuyButton");
    Press("BuyWithCoins");
    // Spent elsewhere while the prompt waited (a store, a second window of the same screen).
    SaveData::Instance().Coins = 10;
    // Called directly because the browse buttons cannot be pressed behind the prompt. The guard
    // has to be in the method as well, or the car being bought could change under the question.
    Garage()->SelectVehicle(1);
    EXPECT_EQ(Garage()->shownVehicle(), 1) << "browsing is off while the prompt is open";
    Press("AcceptButton");
    EXPECT_EQ(SaveData::Instance().Coins, 10);
    EXPECT_TRUE(SaveData::Instance().Players[1].isLocked);
}

// Covers two things about video unlocks: a reward is tied to the car shown when the video was
// asked for, and the count is kept when the garage is left and opened again.
TEST_F(FrontEndScenes, VideosUnlockTheCarTheyWereWatchedForAcrossVisits) {
    const auto& cars = Vehicles();
    // More than one video is needed, or the first reward would unlock the car and there would be
    // no partial count to carry to the next visit.
    ASSERT_GT(cars[1].videoCount, 1);
    const int needed = cars[1].videoCount;
    Open(Scenes::MyPlayerSelection);
    RewardedVideoAds* ads = AddAds();
    Press("NextVehicle");
    Press("WatchVideoButton");
    ASSERT_TRUE(ads->rewardPending());
    // The player browses on before the reward arrives: it still goes to the car it was watched for.
    Press("NextVehicle");
    Press("NextVehicle");
    // The garage now shows car 3, two steps past car 1. The two counters checked next tell a
    // reward bound to the request from one given to whatever is on screen.
    ads->PayReward();
    world.Step();
    EXPECT_EQ(SaveData::Instance().rewardedInfo.vehicleVideoCount[1], 1);
    EXPECT_EQ(SaveData::Instance().rewardedInfo.vehicleVideoCount[3], 0);

    Open(Scenes::MyPlayerSelection);
    ads = AddAds();
    Press("NextVehicle");
    EXPECT_EQ(Garage()->videoCount->text, "WATCH VIDEO TO UNLOCK 1/" + std::to_string(needed));
    // Starts at 1 because the first visit already paid one video. If a car needs 3, the loop runs
    // twice and the third reward unlocks it.
    for (int i = 1; i < needed; ++i) {
        Press("WatchVideoButton");
        ads->PayReward();
        world.Step();
    }
    EXPECT_FALSE(SaveData::Instance().Players[1].isLocked);
    EXPECT_FALSE(Garage()->vehicleWatchVideoBtn->activeSelf());
}

// A video count of 0 means that videos cannot unlock this car. The rule needs its own check: after
// one reward, a plain comparison of 1 watched against 0 needed would count as enough.
TEST_F(FrontEndScenes, ACarThatVideosCannotUnlockOffersNoVideoAndIgnoresAStrayReward) {
    const auto& cars = Vehicles();
    ASSERT_EQ(cars[2].videoCount, 0);
    Open(Scenes::MyPlayerSelection);
    Press("NextVehicle");
    Press("NextVehicle");
    EXPECT_FALSE(CanPress("WatchVideoButton"));
    // Calls the completion handler directly, since there is no button that could ask for this
    // video.
    Garage()->RewardedVideoComplete(2);
    EXPECT_TRUE(SaveData::Instance().Players[2].isLocked);
}

TEST_F(FrontEndScenes, AnAvatarIndexFromAnEditedFileShowsTheFirstAvatar) {
    // One index lies past the end of the avatar list and one below zero, so a check of the upper
    // bound alone would still fail. The garage and the menu hold separate avatar lists, and both
    // must fall back to their first entry.
    for (int avatar : {99, -3}) {
        SaveData::Instance().SelectedAvatar = avatar;
        SaveData::Instance().ProfileCreated = true;
        Open(Scenes::MyPlayerSelection);
        EXPECT_EQ(Garage()->uIElements.profileImg->sprite, Garage()->playerAvatars.front()) << avatar;
        Open(Scenes::MyMainMenu);
        EXPECT_EQ(FindObjectOfType<Tolva_MainMenu>()->menu_UI.profileImg->sprite,
                  FindObjectOfType<Tolva_MainMenu>()->playerAvatars.front())
            << avatar;
    }
}

// After SelectButton has started the load, a repeated play request and a step back must both be
// ignored; otherwise the back request could lead to another scene than the level selection.
TEST_F(FrontEndScenes, DrivingAnOwnedCarHandsItOnAndLoadsTheLevelSelectionOnce) {
    Open(Scenes::MyPlayerSelection);
    Press("SelectButton");
    // These calls go straight to the methods, so they test the guard inside them and not just
    // whether the buttons are covered.
    Garage()->PlayLevel();
    Garage()->BackBtn();
    world.Step(4);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MyLevelSelection");
    EXPECT_EQ(GameManager::Instance().selectedPlayer, 0);
    EXPECT_EQ(GameManager::Instance().selectedTexture, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Level selection

Tolva_LevelSelection* Levels() {
    return FindObjectOfType<Tolva_LevelSelection>();
}

// What each card of a mode reads for an unlock counter: the levels before it cleared, its own level
// the next to play, the rest locked; past the last level every card is cleared.
std::vector<std::string> StatusesFor(int counter, int playable) {
    std::vector<std::string> statuses;
    // Both n and the counter are one-based level numbers. With counter 4 and three levels, 1, 2
    // and 3 are all below the counter, so each reads CLEARED and none AVAILABLE.
    for (int n = 1; n <= playable; ++n) {
        statuses.push_back(n < counter ? "CLEARED" : n == counter ? "AVAILABLE" : "LOCKED");
    }
    return statuses;
}

TEST_F(FrontEndScenes, CardsShowLockedClearedAndAvailableFromTheModesCounter) {
    const int playable = StuntLevelCount(1);
    ASSERT_GE(playable, 3);
    // Checks the helper against a list written out by hand before its results serve as the
    // expectation below.
    EXPECT_EQ(StatusesFor(2, 3), (std::vector<std::string>{"CLEARED", "AVAILABLE", "LOCKED"}));
    // The four counters stand for a new mode, one level cleared, the last level open and
    // everything cleared. The last one lies one past the final card and must not leave a card
    // marked as available.
    for (const int counter : {1, 2, playable, playable + 1}) {
        const std::vector<std::string> statuses = StatusesFor(counter, playable);
        // This counter belongs to the mode behind Mode2, whose zero-based index is 1, the same
        // index that is passed to StuntLevelCount.
        SaveData::Instance().MegaLevelsUnlocked = counter;
        Open(Scenes::MyLevelSelection);
        EXPECT_FALSE(CanPress("LevelCard1")) << "the mode comes first";
        Press("Mode2");
        for (int i = 0; i < playable; ++i) {
            const LevelCard* card = GameObject::Find("LevelCard" + std::to_string(i + 1))->GetComponent<LevelCard>();
            const std::string& status = statuses[static_cast<std::size_t>(i)];
            EXPECT_EQ(card->levelStatus->text, status) << counter << " card " << i;
            // Numbers are padded to two digits: card 0 reads "01", card 8 "09" and card 9 "10".
            EXPECT_EQ(card->levelNo->text, (i < 9 ? "0" : "") + std::to_string(i + 1));
            const bool open = status != "LOCKED";
            // Cleared levels stay pressable so they can be played again; just the locked ones
            // refuse a press.
            EXPECT_EQ(card->levelBtn->IsInteractable(), open);
            EXPECT_EQ(card->levelNo->color,
                      open ? (status == "AVAILABLE" ? Levels()->availableColor : Levels()->clearedColor)
                           : Levels()->lockedColor);
        }
    }
}

// With the counter at 2, the second level and the second sky are open while NIGHT stays shut.
// Choosing a sky is the last step and starts the load.
TEST_F(FrontEndScenes, SkiesOpenWithTheModesCounterAndChoosingOneLoadsTheLevel) {
    SaveData::Instance().GTLevelsUnlocked = 2;
    Open(Scenes::MyLevelSelection);
    Press("Mode1");
    Press("LevelCard2");
    EXPECT_TRUE(CanPress("SkySUNSET"));
    EXPECT_FALSE(CanPress("SkyNIGHT"));
    // The caption is looked up under SkyNIGHT's own transform, so the text read belongs to that
    // sky.
    EXPECT_EQ(GameObject::Find("SkyNIGHT")->transform()->Find("UnlockInfo")->gameObject()->GetComponent<Text>()->text,
              "Unlocks After Level 3");
    Press("SkySUNSET");
    world.Step(4);
    const GameManager& session = GameManager::Instance();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MyGamePlayGT");
    // The session stores zero-based indices while the button names count from one: Mode1 gives 0
    // and LevelCard2 gives 1. A special level of -1 means that an ordinary level is being played.
    EXPECT_EQ(session.currentMode, 0);
    EXPECT_EQ(session.selectedLevel, 1);
    EXPECT_EQ(session.selectedSky, 1);
    EXPECT_EQ(session.selectedSpecialLevel, -1);
}

// Mode5 starts its load without a level or sky being chosen. The three calls after it each try to
// go on or go elsewhere while that load is under way.
TEST_F(FrontEndScenes, EndlessLoadsTheEndlessRunAndASecondRequestIsIgnored) {
    GameManager::Instance().selectedLevel = 2;
    Open(Scenes::MyLevelSelection);
    Press("Mode5");
    Levels()->SelectMode(1);
    Levels()->SelectSky(0);
    Levels()->BackBtn();
    world.Step(4);
    EXPECT_EQ(SceneManager::GetActiveScene().name, kEndlessSceneName);
    // SelectMode(1) still writes the session's mode. What must hold is that the scene chosen by
    // the first request is the one that arrives.
    EXPECT_EQ(GameManager::Instance().currentMode, 1) << "the mode changed, but the load had started";
}

TEST_F(FrontEndScenes, PlayingWithoutAModeAsksForOneInsteadOfHangingOnTheLoadingPanel) {
    GameManager::Instance().currentMode = 4;
    Open(Scenes::MyLevelSelection);
    Press("Mode1");
    // Pressing Mode1 stored mode 0, so the value has to be written again. PlayLevel then finds a
    // mode it cannot start a level for and must return to the mode panel, or the loading panel
    // would stay up with nothing loading.
    GameManager::Instance().currentMode = 4;
    Levels()->PlayLevel();
    world.Step();
    EXPECT_TRUE(Levels()->levelSelectionUI.modePanel->activeSelf());
    EXPECT_FALSE(Levels()->levelSelectionUI.loadingPanel->activeSelf());
}

// Tries the purchase one coin short, then with the exact price, and then plays the event after a
// relaunch, so the refusal, the payment and the saved unlock are checked in one run.
TEST_F(FrontEndScenes, ASpecialLevelBoughtWithExactlyItsPriceOpensIsSavedAndPlays) {
    const std::vector<SpecialLevelData>& events = SpecialLevels();
    ASSERT_GE(events.size(), 2u);
    SaveData::Instance().Coins = events[0].price - 1;
    Open(Scenes::MyLevelSelection);
    Press("Mode1");
    Press("EventsButton");
    EXPECT_EQ(TextOf("StateText"), std::to_string(events[0].price) + " COINS");
    EXPECT_FALSE(GameObject::Find("SpecialLevel2")->GetComponent<Button>()->IsInteractable()) << "sold in order";
    Press("SpecialLevel1");
    Press("BuyEvent");
    // The message is a component that gets switched on, so its enabled flag is read here and not
    // the object's active state.
    EXPECT_TRUE(Levels()->levelSelectionUI.notEnoughCoins->enabled());
    EXPECT_EQ(SaveData::Instance().EventsUnlocked, 0);
    Press("CancelEvent");

    // The balance changes while the events panel stays open. The second attempt succeeds because
    // the price is compared with the coins at the moment of buying.
    SaveData::Instance().Coins = events[0].price;
    Press("SpecialLevel1");
    Press("BuyEvent");
    EXPECT_EQ(SaveData::Instance().Coins, 0);
    EXPECT_EQ(SaveData::Instance().EventsUnlocked, 1);
    EXPECT_EQ(SavedFile()["EventsUnlocked"], 1) << "saved at once";
    EXPECT_EQ(TextOf("StateText"), "PLAY");

    // From here on the event is known to be owned only through the file. Pressing it now leads on
    // to the sky choice, with no purchase in between.
    Relaunch();
    Open(Scenes::MyLevelSelection);
    Press("Mode1");
    Press("EventsButton");
    Press("SpecialLevel1");
    Press("SkyDAY");
    world.Step(4);
    // A special level runs in the scene of the mode its data names, which need not be Mode1, the
    // mode that was pressed to reach the events.
    EXPECT_EQ(SceneManager::GetActiveScene().name, SceneName(SceneForMode(events[0].mode)));
    EXPECT_EQ(GameManager::Instance().selectedSpecialLevel, 0);
    EXPECT_EQ(GameManager::Instance().currentMode, events[0].mode);
}

// ---------------------------------------------------------------------------------------------------------------
// Main menu and store

Tolva_MainMenu* Menu() {
    return FindObjectOfType<Tolva_MainMenu>();
}

// The typed name is upper-cased and cut at sixteen characters: SPEEDY is 6, the space makes 7,
// GONZALEZ 15 and the next space 16. That trailing space is kept and not trimmed.
TEST_F(FrontEndScenes, AProfileIsTypedIntoTheFieldAndKeptWithinSixteenCharacters) {
    Open(Scenes::MyMainMenu);
    Press("Profile");
    auto* field = GameObject::Find("NameField")->GetComponent<InputField>();
    field->ActivateInputField();
    field->AppendText("speedy gonzalez the third");
    Press("Avatar4");
    Press("SaveProfile");
    const SaveData& save = SaveData::Instance();
    EXPECT_EQ(save.ProfileName, "SPEEDY GONZALEZ ");
    EXPECT_EQ(save.SelectedAvatar, 3);
    EXPECT_TRUE(CanPress("Play"));
    Open(Scenes::MyMainMenu);
    EXPECT_EQ(TextOf("ProfileName"), "SPEEDY GONZALEZ ") << "the menu shows the stored profile";
}

// Settings take effect while the panel is open. Cancel therefore has to restore the values held
// when it opened, in the record and in the vehicle kit alike, while CloseSettings keeps and saves
// them.
TEST_F(FrontEndScenes, CancelPutsTheSettingsBackAndDoneKeepsThem) {
    Open(Scenes::MyMainMenu);
    Press("Settings");
    EXPECT_FALSE(CanPress("Play")) << "only the topmost panel takes input";
    Press("Sound");
    Press("WheelControls");
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), VehicleKitSettings::MobileControlStyle::SteeringWheel);
    Press("CancelSettings");
    EXPECT_TRUE(SaveData::Instance().isSound);
    EXPECT_TRUE(SaveData::Instance().isRightControls);
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), VehicleKitSettings::MobileControlStyle::TouchButtons)
        << "the kit follows the restored record";

    Press("Settings");
    Press("Sound");
    Press("WheelControls");
    Press("CloseSettings");
    EXPECT_FALSE(SaveData::Instance().isSound);
    // Sound switched off shows up as a paused listener, so the flag in the record and the audio
    // state are checked together.
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(SavedFile()["isRightControls"].get<bool>());

    // A relaunch applies the stored layout to the kit before any button is pressed.
    VehicleKitSettings::ResetForTests();
    Relaunch();
    Open(Scenes::MyMainMenu);
    EXPECT_EQ(VehicleKitSettings::mobileControlStyle(), VehicleKitSettings::MobileControlStyle::SteeringWheel);
    // Closing without opening in this visit restores nothing stale.
    Menu()->HideSettingsPopup();
    EXPECT_FALSE(SaveData::Instance().isSound);
}

// What a switch's face says: the label of its lit state indicator.
std::string FaceOf(std::string_view button) {
    // A button that cannot be pressed gives a placeholder naming it, so the comparison fails with
    // a clear message.
    const Button* pressable = FindButton(button);
    if (pressable == nullptr) {
        return "<no button " + std::string(button) + ">";
    }
    std::string face;
    // Joins every enabled, non-empty label. If both state indicators were lit, the result would
    // hold both words and match neither "ON" nor "OFF".
    for (const Text* text : pressable->gameObject()->GetComponentsInChildren<Text>()) {
        if (text->enabled() && !text->text.empty()) {
            face += text->text;
        }
    }
    return face;
}

// Presses one switch at a time and reads both faces, so a switch that changed or redrew the other
// one would be noticed.
TEST_F(FrontEndScenes, TheSoundAndMusicSwitchesWearTheirStateAndChangeItWhenPressed) {
    Open(Scenes::MyMainMenu);
    Press("Settings");
    EXPECT_EQ(FaceOf("Sound"), "ON");
    EXPECT_EQ(FaceOf("Music"), "ON");
    Press("Sound");
    EXPECT_EQ(FaceOf("Sound"), "OFF");
    EXPECT_EQ(FaceOf("Music"), "ON");
    Press("Music");
    EXPECT_EQ(FaceOf("Music"), "OFF");
    Press("CancelSettings");
    Press("Settings");
    EXPECT_EQ(FaceOf("Sound"), "ON") << "a cancelled change is not worn";
}

TEST_F(FrontEndScenes, ALinkWithNoBrowserToOpenItShowsItsAddressForAWhileOverEveryScreen) {
    // Points the opener at a program that does not exist in the test's own directory, so opening
    // the link fails and no browser starts on the machine running the test.
    Application::SetUrlOpenerForTests((world.dataDir() / "no-such-opener").string());
    Open(Scenes::MyMainMenu);
    ASSERT_TRUE(LinkNotice::instance);
    // This pointer is kept across the scene change below on purpose: the notice has to survive it,
    // unlike the screens' own components.
    GameObject* notice = LinkNotice::instance->panel.get();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->activeInHierarchy());
    Press("MoreGames");
    world.Step();
    EXPECT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(TextOf("Address"), Menu()->developerPageLink);
    EXPECT_TRUE(CanPress("Play")) << "the notice takes no input from the screen under it";

    // It outlives the scene it was asked in, counts real time, and then goes.
    Open(Scenes::MyPlayerSelection);
    // With game time stopped, a notice timed by the game clock would never go away. Nine simulated
    // seconds must be enough for the real-time one.
    Time::SetTimeScale(0.0f);
    EXPECT_TRUE(notice->activeInHierarchy());
    world.StepSeconds(9.0);
    EXPECT_FALSE(notice->activeInHierarchy());
    // ResetSingletons does not touch the time scale, so the test puts it back itself.
    Time::SetTimeScale(1.0f);
}

// Gives the fields values that differ from a new record, declines the reset once, then confirms it
// and visits each screen to see that none still shows an old value.
TEST_F(FrontEndScenes, AResetAsksFirstThenWipesTheProgressAndEveryScreenShowsIt) {
    SaveData& save = SaveData::Instance();
    save.Coins = 5000;
    save.GTLevelsUnlocked = 3;
    save.EventsUnlocked = 1;
    save.isSound = false;
    save.ProfileName = "ACE";
    save.ProfileCreated = true;
    save.rewardedInfo.rewardVideoCount = {0, 2, 4};
    Open(Scenes::MyMainMenu);
    // Opening and closing the store first gives it the old coins and counters, so the later visit
    // proves that it refreshes them.
    Press("Store");
    Press("CloseStore");
    Press("Settings");
    Press("ResetProgress");
    Press("KeepProgress");
    EXPECT_EQ(save.Coins, 5000) << "keeping the progress changes nothing";
    Press("ResetProgress");
    Press("ConfirmReset");

    EXPECT_EQ(save.Coins, 0);
    EXPECT_EQ(save.GTLevelsUnlocked, 1);
    EXPECT_EQ(save.EventsUnlocked, 0);
    EXPECT_TRUE(save.isSound);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(SavedFile()["Coins"], 0);
    EXPECT_EQ(SavedFile()["GTLevelsUnlocked"], 1);
    // Cancel writes back the copies made when the panel opened. Had the reset left those alone,
    // the old muted sound would return here.
    Press("CancelSettings");
    EXPECT_TRUE(SaveData::Instance().isSound) << "the settings panel's copies are the new ones";
    EXPECT_EQ(TextOf("Count"), "0");
    EXPECT_EQ(TextOf("ProfileName"), "Player Name");
    Press("Store");
    EXPECT_EQ(Menu()->storeManager->Coins->text, "0");
    // The second offer stood at 2 videos before the reset, so a stale label would read 2/3.
    EXPECT_EQ(Menu()->storeManager->videoCount1->text, "0/3");
    Press("CloseStore");

    Open(Scenes::MyPlayerSelection);
    // The reset emptied the car list as well; opening the garage fills it again, with the first
    // car owned and the second locked.
    EXPECT_EQ(save.Players.size(), Vehicles().size());
    EXPECT_FALSE(save.Players[0].isLocked);
    EXPECT_TRUE(save.Players[1].isLocked);
    Open(Scenes::MyLevelSelection);
    Press("Mode1");
    EXPECT_FALSE(CanPress("LevelCard2"));
    Press("EventsButton");
    EXPECT_EQ(TextOf("StateText"), std::to_string(SpecialLevels()[0].price) + " COINS");
}

// Offer 1 pays 1000 for each video, offer 2 pays once three videos are watched. Two rewards of the
// first and one full round of the second give 2000 + 2500 = 4500 coins.
TEST_F(FrontEndScenes, TheStoreCountsItsOffersPaysThemAndKeepsTheOfferThatWasAsked) {
    Open(Scenes::MyMainMenu);
    RewardedVideoAds* ads = AddAds();
    Press("Store");
    Tolva_StoreManager* store = Menu()->storeManager.get();
    EXPECT_EQ(SaveData::Instance().rewardedInfo.rewardVideoCount.size(), 3u) << "a new record gets its counters";

    for (int video = 1; video <= 2; ++video) {
        Press("WatchOffer1");
        ads->PayReward();
        world.Step();
        EXPECT_EQ(SaveData::Instance().Coins, 1000 * video) << "offer 1 pays for every video";
        Press("CloseStoreSuccess");
    }

    for (int video = 1; video <= 3; ++video) {
        Press("WatchOffer2");
        // Takes the callback out of the ad manager so that it can run late, after another offer
        // has been asked for and closed without a reward.
        const BoundAction reward = ads->TakeReward();
        // Another offer asked for before the reward arrives does not take it over.
        store->CheckVideoStatus(2);
        ads->CloseWithoutReward();
        reward();
        world.Step();
        if (video < 3) {
            EXPECT_EQ(store->videoCount1->text, std::to_string(video) + "/3");
            EXPECT_FALSE(store->SuccessPanel->activeSelf());
        }
    }
    EXPECT_EQ(SaveData::Instance().Coins, 4500);
    // The payout sets the counter back to zero, so the offer can be earned again. The third offer,
    // which was asked for but not rewarded, must still be at 0.
    EXPECT_EQ(store->videoCount1->text, "0/3");
    EXPECT_EQ(SaveData::Instance().rewardedInfo.rewardVideoCount[2], 0);
    EXPECT_TRUE(store->SuccessPanel->activeSelf());
    Press("CloseStoreSuccess");

    // The store was shown twice but set its items up once.
    Press("CloseStore");
    Press("Store");
    const Button* item = store->VirtualItems[0].ItemButton.get();
    // A second set-up on reopening would add another listener, and each press would then run the
    // purchase twice.
    EXPECT_EQ(item->onClick.GetRuntimeListenerCount(), 1);
    EXPECT_EQ(item->transform()->Find("Name")->gameObject()->GetComponent<Text>()->text, "NITRO PACK");
}

// Closing the store must follow the saved sound setting; simply resuming audio would override the
// player's choice.
TEST_F(FrontEndScenes, ClosingTheStoreKeepsSoundOffWhenThePlayerSwitchedItOff) {
    SaveData::Instance().isSound = false;
    Open(Scenes::MyMainMenu);
    Press("Store");
    Press("CloseStore");
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(Menu()->storeManager->gameObject()->activeSelf());
}

TEST_F(FrontEndScenes, TheCoinBonusOfferPaysTheMenuOnce) {
    Open(Scenes::MyMainMenu);
    RewardedVideoAds* ads = AddAds();
    // Lets the menu run for 1.2 seconds first, because Press fails outright when the offer's
    // button is not up yet.
    world.StepSeconds(1.2);
    Press("CoinBonusButton");
    ads->PayReward();
    world.Step();
    EXPECT_EQ(SaveData::Instance().Coins, 1000);
    EXPECT_EQ(TextOf("Count"), "1000");
    EXPECT_TRUE(Menu()->SuccessPanel->activeSelf());
    // No second video was asked for, so paying again must find no reward left to give.
    ads->PayReward();
    EXPECT_EQ(SaveData::Instance().Coins, 1000) << "each video pays once";
}

// Drives the screens until every saved member differs from its default, then reloads the file and
// compares the whole record. A newly saved member therefore needs a step here that changes it, or
// the loop over the members fails.
TEST_F(FrontEndScenes, EveryMemberTheScreensWriteComesBackAfterARelaunch) {
    const auto& cars = Vehicles();
    const auto& events = SpecialLevels();
    SaveData& save = SaveData::Instance();
    // Covers the car and the event exactly. Offer 1 adds 1000 and both purchases are made, so 1000
    // coins remain, which also differs from the default of 0.
    save.Coins = cars[1].price + events[0].price;
    // The levels write these; the screens only read them.
    save.LevelsUnlocked = 4;
    save.GTLevelsUnlocked = 2;
    save.MegaLevelsUnlocked = 3;
    save.ImpossibleLevelsUnlocked = 2;
    save.MultiplayerLevelsUnlocked = 3;

    Open(Scenes::MyMainMenu);
    RewardedVideoAds* ads = AddAds();
    Press("Profile");
    GameObject::Find("NameField")->GetComponent<InputField>()->AppendText("zoë");
    Press("Avatar5");
    Press("SaveProfile");
    Press("Settings");
    Press("Sound");
    Press("Music");
    Press("Vibration");
    Press("WheelControls");
    Press("CloseSettings");
    Press("Store");
    Press("WatchOffer1");
    ads->PayReward();
    world.Step();
    Press("CloseStoreSuccess");
    Press("WatchOffer2");
    ads->PayReward();
    world.Step();
    // Offer 2 has just one of its three videos, so no success panel opened and there is none to
    // close before leaving the store.
    Press("CloseStore");

    Open(Scenes::MyPlayerSelection);
    ads = AddAds();
    Press("NextVehicle");
    Press("BuyButton");
    Press("BuyWithCoins");
    Press("AcceptButton");
    Press("NextVehicle");
    Press("NextVehicle");
    // Two steps on from car 1 this is car 3, so its counter and not that of the bought car
    // receives the video.
    Press("WatchVideoButton");
    ads->PayReward();
    world.Step();

    Open(Scenes::MyLevelSelection);
    Press("Mode1");
    Press("EventsButton");
    Press("SpecialLevel1");
    Press("BuyEvent");

    const nlohmann::ordered_json before = save.ToJson();
    const nlohmann::ordered_json fresh = SaveData().ToJson();
    for (const auto& [member, value] : before.items()) {
        EXPECT_NE(value, fresh[member]) << member << " still has its default: the round trip proves nothing";
    }
    // Upper-casing changes plain ASCII letters only; the bytes of the accented letter pass through
    // and must survive the file unchanged.
    EXPECT_EQ(before["ProfileName"], "ZOë");
    EXPECT_EQ(before["rewardedInfo"]["rewardVideoCount"][1], 1);
    EXPECT_EQ(before["rewardedInfo"]["vehicleVideoCount"][3], 1);
    Relaunch();
    EXPECT_EQ(SaveData::Instance().ToJson(), before);
}

// Declining the exit question returns to a usable menu, and accepting it raises the quit request,
// which the test can read without the process ending.
TEST_F(FrontEndScenes, PlayLeavesForTheGarageOnceAndExitQuits) {
    Open(Scenes::MyMainMenu);
    Press("Exit");
    EXPECT_FALSE(CanPress("Play"));
    Press("ExitNo");
    Press("Play");
    EXPECT_FALSE(CanPress("Play")) << "the loading panel covers the menu";
    world.Step(4);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MyPlayerSelection");

    Open(Scenes::MyMainMenu);
    Press("Exit");
    Press("ExitYes");
    EXPECT_TRUE(Application::quitRequested());
}

} // namespace
} // namespace tolva
