/*
 * Checks how a level ends: what a win or a loss pays, when a death leads to a respawn, which wins
 * unlock a level, and how the clock takes part. Tables of cases cover payouts, unlocking, clock
 * texts and pairs of outcomes, while single tests follow one sequence step by step. Most tests
 * start an ending on the controller and step past the one-second delay set by the fixture, plus
 * the shorter wait before the payout. They then compare coins, panels and events. A recurring rule
 * is that the first outcome decides the level, and only a revive reopens it.
 */
#include "platform/io/file_io.hpp"
#include "stunt/game_controller_fixture.hpp"
#include "stunt/vehicle_manager.hpp"

#include <nlohmann/json.hpp>

namespace tolva::test {
namespace {

// Uses the case's own name as the test suffix, so names within a table must be unique and made of
// letters, digits or underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

// ---------------------------------------------------------------------------------------------------------------
// What each outcome pays

enum class Outcome {
    WonRegular,
    WonThroughRewardedInterstitial,
    // The offer's countdown runs out and the ad is shown, but the player leaves it early, so the
    // regular reward is paid.
    RewardedInterstitialSkipped,
    // A regular win is paid first, and the doubling is asked for from the result panel.
    WonThenDoublingVideo,
    Lost
};

struct PayCase {
    const char* name;
    Outcome outcome;
    // Coins found during the level. They are added to the payout once and are never doubled.
    int coinsPicked;
    int kills = 0;
    int objectives = 0;
    bool timeBased = false;
    int timeInSeconds = 0;
    // Time left on the clock when the level ends; the test splits it into minutes and seconds.
    int secondsLeft = 0;
    int coinsAdded;
    // The amount on the result panel, which differs from coinsAdded after a doubling video.
    std::string panelAmount;
    // The controller's remaining total. It leaves out the coins picked up, and after a loss the
    // loss reward too: 65 against 92 coins paid in LostWithEveryBonus.
    int totalRewardAfter;
    // Whether an ordinary interstitial follows the outcome. It does not after a rewarded one was
    // watched to the end.
    bool interstitialAfter;
};

class RewardTest : public GameControllerTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(RewardTest, PaysAndShowsTheOutcomesAmount) {
    const PayCase& c = GetParam();
    // Changed before the build, because the scene takes a copy of the level data.
    Gameplay_Level_Props& level = levels[0];
    level.isKillingIncluded = c.kills > 0;
    level.perKillReward = 10;
    level.isObjecttiveIncluded = c.objectives > 0;
    level.perObjectiveReward = 5;
    level.isTimeBased = c.timeBased;
    level.timeInSeconds = c.timeInSeconds;
    level.timeReward = 50;
    rewardedInterstitialReady =
        c.outcome == Outcome::WonThroughRewardedInterstitial || c.outcome == Outcome::RewardedInterstitialSkipped;
    // A starting balance shows that rewards are added to the coins and do not replace them.
    SaveData::Instance().Coins = 1000;
    BuildAndStart();

    GameManager& session = GameManager::Instance();
    session.collectedCoins = c.coinsPicked;
    session.totalKills = c.kills;
    session.objectivesAchieved = c.objectives;
    // The clock fields are written directly, so the time bonus is worked out from an exact
    // remainder. For example, 51 s becomes 0 minutes and 51 seconds.
    controller->totalMinutes = c.secondsLeft / 60;
    controller->totalSeconds = c.secondsLeft % 60;
    // Only interstitials shown from here on belong to the outcome.
    const int interstitialsBefore = ads->interstitialsShown;

    if (c.outcome == Outcome::Lost) {
        controller->LevelFailed();
        // The loss reward and its panel come after the 1 s delay, so 1.1 s is enough.
        world.StepSeconds(1.1);
    } else {
        session.isFinished = true;
        controller->StartCoroutine(controller->LevelComplete());
        // Just past the 1 s win delay, when the offer has opened and its countdown still reads 3.
        world.StepSeconds(1.05);
        if (rewardedInterstitialReady) {
            EXPECT_TRUE(Shown(controller->rewardedPanel));
            EXPECT_EQ(TextOf(controller->RewardedText), "GET 2X REWARD IN 3");
            // The countdown drops by one a second, so after 3 s it reads 0 and the ad has been
            // requested once.
            world.StepSeconds(3.0);
            EXPECT_EQ(TextOf(controller->RewardedText), "GET 2X REWARD IN 0");
            ASSERT_EQ(ads->rewardedInterstitialsShown, 1);
            if (c.outcome == Outcome::WonThroughRewardedInterstitial) {
                ads->reward();
            } else {
                ads->skip();
            }
        }
        // Leaves time for the payout, which ContinueRegular makes half a second after it is
        // called.
        world.StepSeconds(0.7);
        if (c.outcome == Outcome::WonThenDoublingVideo) {
            ASSERT_TRUE(Shown(controller->gameplay_UI.levelCompletePanel));
            // Called directly, in place of watching the video: the first payment was 107, and this
            // adds totalReward, 100, to reach 207. The panel shows 2 * 100 without the 7 coins
            // picked up.
            controller->DoubleYourReward();
        }
    }

    EXPECT_EQ(SaveData::Instance().Coins, 1000 + c.coinsAdded);
    EXPECT_EQ(controller->totalReward, c.totalRewardAfter);
    const Ref<Text>& amount = c.outcome == Outcome::Lost ? controller->gameplay_UI.levelFailedCoins
                                                         : controller->gameplay_UI.levelCompleteCoins;
    EXPECT_EQ(TextOf(amount), c.panelAmount);
    EXPECT_EQ(ads->interstitialsShown - interstitialsBefore, c.interstitialAfter ? 1 : 0);
    EXPECT_TRUE(Shown(c.outcome == Outcome::Lost ? controller->gameplay_UI.levelFailPanel
                                                 : controller->gameplay_UI.levelCompletePanel));
    // The success message belongs to a rewarded ad that was watched to the end, not to one that
    // was skipped.
    EXPECT_EQ(Shown(controller->rewardedInterSuccessPopUp), c.outcome == Outcome::WonThroughRewardedInterstitial);

    // What was paid is on disk, not only in memory.
    const auto saved = ReadFile(world.dataDir() / "SavedGame.json");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(nlohmann::json::parse(*saved).at("Coins").get<int>(), 1000 + c.coinsAdded);
}

// winReward 100, loseReward 20; kills pay 10, objectives 5, the time bonus scales by 50 %.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RewardTest,
    ::testing::Values(PayCase{"WonRegular", Outcome::WonRegular, 7, 0, 0, false, 0, 0, 107, "107", 100, true},
                      PayCase{"WonThroughRewardedInterstitial", Outcome::WonThroughRewardedInterstitial, 7, 0, 0, false,
                              0, 0, 207, "207", 0, false},
                      PayCase{"RewardedInterstitialSkipped", Outcome::RewardedInterstitialSkipped, 7, 0, 0, false, 0, 0,
                              107, "107", 100, true},
                      // The doubling video pays totalReward once more and shows twice it.
                      PayCase{"WonThenDoublingVideo", Outcome::WonThenDoublingVideo, 7, 0, 0, false, 0, 0, 207, "200",
                              100, true},
                      PayCase{"Lost", Outcome::Lost, 5, 0, 0, false, 0, 0, 25, "25", 0, true},
                      // T = floor((51 - 1) / 100 * 100 * 50 / 100) = 25, O = 10, K = 30.
                      PayCase{"WonWithEveryBonus", Outcome::WonRegular, 7, 3, 2, true, 100, 51, 172, "172", 165, true},
                      PayCase{"LostWithEveryBonus", Outcome::Lost, 7, 3, 2, true, 100, 51, 92, "92", 65, true},
                      // A time budget of 0 gives no time bonus whatever is left on the clock.
                      PayCase{"NoBudgetNoTimeBonus", Outcome::WonRegular, 7, 0, 0, true, 0, 51, 107, "107", 100, true},
                      // At 0:00 the bonus is 0, never negative: the outcome's own reward is paid in full.
                      PayCase{"LostAtZeroOnTheClock", Outcome::Lost, 5, 0, 0, true, 60, 0, 25, "25", 0, true},
                      PayCase{"WonAtZeroOnTheClock", Outcome::WonRegular, 7, 0, 0, true, 60, 0, 107, "107", 100, true},
                      PayCase{"WonInTheLastSecond", Outcome::WonRegular, 7, 0, 0, true, 60, 1, 107, "107", 100, true}),
    CaseName<PayCase>);

TEST_F(GameControllerTest, DecliningTheDoubleRewardMidCountdownPaysTheRegularRewardAndShowsNoRewardedAd) {
    rewardedInterstitialReady = true;
    BuildAndStart();
    controller->StartCoroutine(controller->LevelComplete());
    // 1 s of win delay and 1 s of countdown bring the text from 3 to 2.
    world.StepSeconds(2.05);
    ASSERT_EQ(TextOf(controller->RewardedText), "GET 2X REWARD IN 2");

    controller->SkipDoubleReward();
    EXPECT_FALSE(Shown(controller->rewardedPanel));
    // Longer than the 2 s that were left, so a countdown still running would have reached 0 and
    // shown the ad.
    world.StepSeconds(3.0);
    EXPECT_EQ(TextOf(controller->RewardedText), "GET 2X REWARD IN 2") << "the countdown stopped";
    EXPECT_EQ(ads->rewardedInterstitialsShown, 0);
    EXPECT_EQ(SaveData::Instance().Coins, 100);
    EXPECT_TRUE(Shown(controller->gameplay_UI.levelCompletePanel));
}

TEST_F(GameControllerTest, OnceTheDoubledRewardIsPaidTheCountdownsNoThanksPaysNothingMore) {
    rewardedInterstitialReady = true;
    BuildAndStart();
    GameManager::Instance().isFinished = true;
    controller->StartCoroutine(controller->LevelComplete());
    // 1 s of win delay and 3 s of countdown, so the rewarded ad has just been requested.
    world.StepSeconds(4.05);
    ASSERT_EQ(ads->rewardedInterstitialsShown, 1);
    ads->reward();
    world.StepSeconds(0.7);
    // Kept as read, because the point is that the balance does not change any more, whatever the
    // doubled amount was.
    const int paid = SaveData::Instance().Coins;
    ASSERT_GT(paid, 0);
    EXPECT_FALSE(Shown(controller->rewardedPanel)) << "the answered offer leaves the screen";

    // A late press on the declining button, after the offer has already been answered with a
    // reward.
    controller->SkipDoubleReward();
    world.StepSeconds(1.0);
    EXPECT_EQ(SaveData::Instance().Coins, paid) << "the regular reward is not paid on top of the doubled one";
    EXPECT_TRUE(Shown(controller->gameplay_UI.levelCompletePanel));
}

TEST_F(GameControllerTest, ContinueRegularPaysTheRegularRewardHalfASecondOfGameTimeLater) {
    BuildAndStart();
    controller->ContinueRegular();
    Time::SetTimeScale(0.0f);
    world.StepSeconds(1.0);
    EXPECT_EQ(SaveData::Instance().Coins, 0) << "the delay counts game time";
    Time::SetTimeScale(1.0f);
    // Together with the next wait this brackets the delay: nothing is paid after 0.45 s of game
    // time, and the reward is there after 0.65 s.
    world.StepSeconds(0.45);
    EXPECT_EQ(SaveData::Instance().Coins, 0);
    world.StepSeconds(0.2);
    EXPECT_EQ(SaveData::Instance().Coins, 100);
}

// ---------------------------------------------------------------------------------------------------------------
// Deaths and respawns

TEST_F(GameControllerTest, TwoChancesRespawnTwiceAfterOneAndThreeSecondsOfRealTimeThenTheThirdDeathLoses) {
    levels[0].survivalChances = 2;
    BuildAndStart();
    // A respawn moves the same car and does not create a new one, so this pointer stays good for
    // both rounds.
    GameObject* car = controller->activeCar.get();
    ASSERT_NE(car, nullptr);
    // A checkpoint taken while the car was tilted: the revive comes back upright with the stored heading.
    controller->StorePosition(Vector3(4.0f, 2.5f, -3.0f), Vector3(12.0f, 45.0f, 8.0f));

    // Each round follows one respawn on real time: about 1 s until the chance panel opens, 3 s
    // with it open, then the car is back in play.
    for (int death = 1; death <= 2; ++death) {
        SCOPED_TRACE("death " + std::to_string(death));
        GameManager::Instance().isFinished = true;
        // Nitro is switched on just before the death, so that there is something for the death to
        // stop.
        controller->NitroDown();
        controller->CheckLevelStatus();
        EXPECT_FALSE(controller->isNitro) << "a death stops nitro";
        EXPECT_FALSE(Shown(playerControls));
        // The death is counted at once, not when the respawn ends.
        EXPECT_EQ(controller->deadCount, death);

        // The respawn runs on real time: a pause does not hold it up.
        Time::SetTimeScale(0.0f);
        world.StepSeconds(0.95);
        EXPECT_FALSE(Shown(controller->gameplay_UI.chancePanel));
        world.StepSeconds(0.1);
        EXPECT_TRUE(Shown(controller->gameplay_UI.chancePanel));
        world.StepSeconds(2.85);
        EXPECT_TRUE(Shown(controller->gameplay_UI.chancePanel)) << "the chance panel stays for 3 s";
        // 3.9 s have passed, so the panel should close within a few frames; the limit of 12 keeps
        // a panel that stays open from hanging the test.
        ASSERT_TRUE(world.StepUntil([&] { return !Shown(controller->gameplay_UI.chancePanel); }, 12));

        EXPECT_FALSE(GameManager::Instance().isFinished);
        EXPECT_TRUE(Shown(playerControls));
        // Read while the time scale is still 0, before the car can fall away from the checkpoint.
        const Vector3 position = car->transform()->position();
        EXPECT_NEAR(position.x, 4.0f, 1e-4f);
        EXPECT_NEAR(position.y, 2.5f, 1e-4f);
        EXPECT_NEAR(position.z, -3.0f, 1e-4f);
        const Vector3 angles = car->transform()->eulerAngles();
        // The stored tilt of 12 and 8 degrees is dropped and only the heading of 45 is kept.
        EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
        EXPECT_NEAR(angles.y, 45.0f, 1e-3f);
        EXPECT_NEAR(angles.z, 0.0f, 1e-3f);
        Time::SetTimeScale(1.0f);
        // One frame at normal speed before the next death.
        world.Step();
    }

    // Both chances are used up, so this third death goes straight to the loss and pays the loss
    // reward of 20.
    controller->CheckLevelStatus();
    EXPECT_EQ(controller->deadCount, 2) << "the losing death is not counted as a respawn";
    world.StepSeconds(4.5);
    EXPECT_FALSE(Shown(controller->gameplay_UI.chancePanel));
    EXPECT_TRUE(Shown(controller->gameplay_UI.levelFailPanel));
    EXPECT_EQ(SaveData::Instance().Coins, 20);
}

TEST_F(GameControllerTest, NoChancesLosesAtTheFirstDeathWithoutARespawn) {
    levels[0].survivalChances = 0;
    BuildAndStart();
    controller->CheckLevelStatus();
    // With no chances the losing death is not counted either.
    EXPECT_EQ(controller->deadCount, 0);
    world.StepSeconds(1.05);
    EXPECT_TRUE(Shown(controller->gameplay_UI.levelFailPanel));
    EXPECT_FALSE(Shown(controller->gameplay_UI.chancePanel));
    FlushEvents();
    // The event carries the level number, which is the index plus one, so index 0 is logged as
    // level 1.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"gt_stunts_level_1_started", "gt_stunts_level_1_failed"}));
}

TEST_F(GameControllerTest, ALossWithAVideoOffersTheReviveWhichPutsTheCarBackAtTheCheckpoint) {
    // The offer needs both a revive panel and a video that is ready; the two flags have to be set
    // before the scene is built.
    withRevivePanel = true;
    rewardedVideoReady = true;
    levels[0].survivalChances = 0;
    BuildAndStart();
    controller->StorePosition(Vector3(7.0f, 3.0f, 9.0f), Vector3(0.0f, 180.0f, 0.0f));
    GameManager::Instance().isFinished = true;
    // With no chances this loses the level at once, and the panel follows after the 1 s delay.
    controller->CheckLevelStatus();
    world.StepSeconds(1.05);

    EXPECT_TRUE(controller->isVideoAvailable);
    EXPECT_TRUE(Shown(controller->gameplay_UI.revivePanel));
    EXPECT_FALSE(Shown(controller->gameplay_UI.levelFailPanel));

    // Called directly, in place of watching the video. The car has to return at once, as no frame
    // is stepped before the checks.
    controller->RevivePlayer();
    EXPECT_FALSE(GameManager::Instance().isFinished);
    EXPECT_NEAR(controller->activeCar->transform()->position().x, 7.0f, 1e-4f);
    EXPECT_NEAR(controller->activeCar->transform()->eulerAngles().y, 180.0f, 1e-3f);
    EXPECT_EQ(SaveData::Instance().Coins, 20) << "the loss reward stays paid";
}

TEST_F(GameControllerTest, AHurdleHitTakesTheCarOutOfPlayAndTheRespawnResetsItsVehicleManager) {
    configure = [](Tolva_GameController& c) {
        // Added to the template, so the car the controller puts into play has the manager as well.
        c.playerProps[0].player->AddComponent<VehicleManager>()->vehicleType = VehicleManager::VehicleType::Player;
    };
    BuildAndStart();
    // One more frame for the components of the car, which came into play during the first.
    world.Step();
    auto* manager = controller->activeCar->GetComponent<VehicleManager>();
    ASSERT_NE(manager, nullptr);
    controller->StorePosition(Vector3(2.0f, 1.0f, 2.0f), Vector3(0.0f, 30.0f, 0.0f));

    manager->DestroyVehicle();
    // The manager reports the hit to the controller, so it counts as a death and uses up a chance
    // like any other.
    EXPECT_TRUE(GameManager::Instance().isFinished);
    EXPECT_EQ(controller->deadCount, 1);
    world.StepSeconds(2.0);
    // At 2 s the respawn is about halfway through its 4 s.
    EXPECT_GT(controller->activeCar->transform()->position().y, 900.0f) << "parked above the level meanwhile";

    ASSERT_TRUE(world.StepUntil([&] { return !GameManager::Instance().isFinished; }, 3 * 60));
    // Back at the stored height of 1, and with no speed left over from the crash or the time spent
    // out of play.
    EXPECT_NEAR(controller->activeCar->transform()->position().y, 1.0f, 1e-3f);
    EXPECT_TRUE(controller->activeCarRB->useGravity);
    EXPECT_EQ(controller->activeCarRB->velocity(), Vector3::zero());
}

// ---------------------------------------------------------------------------------------------------------------
// Unlocking and the events of a win

struct UnlockCase {
    const char* name;
    // Mode 3 keeps its own counter of unlocked levels; the other modes in the table are checked
    // against the GT counter.
    int mode;
    int levelIndex;
    // Counts unlocked levels, while levelIndex starts at 0. The highest unlocked level is
    // therefore the one where levelIndex + 1 equals this counter.
    int counterBefore;
    int counterAfter;
    // The full list of events in order, from the start of the level on. An empty list means that
    // nothing may be logged.
    std::vector<std::string> events;
    bool gameComplete;
};

class UnlockTest : public GameControllerTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, WinningUnlocksOnlyFromTheHighestLevelAndLogsItsEvent) {
    const UnlockCase& c = GetParam();
    // Five levels make index 4 the last one, whose win completes the mode.
    levels.resize(5, levels[0]);
    GameManager::Instance().currentMode = c.mode;
    GameManager::Instance().selectedLevel = c.levelIndex;
    SaveData& save = SaveData::Instance();
    // Both counters get the same start value, so the case works whichever of them its mode uses.
    save.GTLevelsUnlocked = c.counterBefore;
    save.MultiplayerLevelsUnlocked = c.counterBefore;
    BuildAndStart();

    controller->StartCoroutine(controller->LevelComplete());
    // 1 s of win delay and about half a second until the payout, with a little to spare.
    world.StepSeconds(1.7);
    FlushEvents();

    const int counter = c.mode == 3 ? save.MultiplayerLevelsUnlocked : save.GTLevelsUnlocked;
    EXPECT_EQ(counter, c.counterAfter);
    EXPECT_EQ(EventNames(), c.events);
    EXPECT_EQ(controller->isGameComplete, c.gameComplete);
    // A win sets exactly one of the two flags, and the matching panel is the only one of the two
    // that opens.
    EXPECT_EQ(controller->isLevelComplete, !c.gameComplete);
    EXPECT_EQ(Shown(controller->gameplay_UI.gameCompletePanel), c.gameComplete);
    EXPECT_EQ(Shown(controller->gameplay_UI.levelCompletePanel), !c.gameComplete);
    EXPECT_FALSE(controller->soundProps.cheerUpSFX->isPlaying()) << "the cheer stops with the final panel";

    const auto saved = ReadFile(world.dataDir() / "SavedGame.json");
    ASSERT_TRUE(saved.has_value());
    const auto json = nlohmann::json::parse(*saved);
    // The unlock has to reach the save file, not only the counter in memory.
    EXPECT_EQ(json.at(c.mode == 3 ? "MultiplayerLevelsUnlocked" : "GTLevelsUnlocked").get<int>(),
              c.mode == 4 ? c.counterBefore : c.counterAfter);
}

// Winning index 2 with a counter of 3 opens a fourth level, as 2 + 1 = 3. Winning index 1 with a
// counter of 4 changes nothing, as 1 + 1 is below 4. The last level has no successor, so its
// counter stays at 5.
INSTANTIATE_TEST_SUITE_P(Levels, UnlockTest,
                         ::testing::Values(UnlockCase{"HighestUnlockedLevelOpensTheNext",
                                                      0,
                                                      2,
                                                      3,
                                                      4,
                                                      {"gt_stunts_level_3_started", "gt_stunts_level_3_completed"},
                                                      false},
                                           UnlockCase{"EarlierLevelUnlocksNothing",
                                                      0,
                                                      1,
                                                      4,
                                                      4,
                                                      {"gt_stunts_level_2_started", "gt_stunts_level_2_completed"},
                                                      false},
                                           UnlockCase{"LastLevelCompletesTheModeWithoutACounterChange",
                                                      0,
                                                      4,
                                                      5,
                                                      5,
                                                      {"gt_stunts_level_5_started", "gt_stunts_mode_completed"},
                                                      true},
                                           UnlockCase{"MultiplayerUsesItsOwnCounterAndPrefix",
                                                      3,
                                                      0,
                                                      1,
                                                      2,
                                                      {"multiplayer_level_1_started", "multiplayer_level_1_completed"},
                                                      false},
                                           UnlockCase{"AModeWithoutEventsOnlySetsTheFlag", 4, 0, 1, 1, {}, false}),
                         CaseName<UnlockCase>);

// ---------------------------------------------------------------------------------------------------------------
// The countdown

struct ClockCase {
    int budget;
    std::vector<std::string> shownEachSecond; // from the start of play
};

class CountdownTest : public GameControllerTest, public ::testing::WithParamInterface<ClockCase> {};

// The clock does not run until StartPlaying. Entry 0 is compared before any time has passed, so
// the full budget has to be on screen at once.
TEST_P(CountdownTest, ShowsTheTimeLeftAtOnceAndEverySecond) {
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = GetParam().budget;
    BuildAndStart();
    controller->StartPlaying();
    for (std::size_t second = 0; second < GetParam().shownEachSecond.size(); ++second) {
        SCOPED_TRACE("after " + std::to_string(second) + " s");
        EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), GetParam().shownEachSecond[second]);
        world.StepSeconds(1.0);
    }
}

// The budgets cover a full minute, the step from 01 : 00 to 00 : 59, minutes with two digits, and
// a clock that stays at 00 : 00 and does not go below it.
INSTANTIATE_TEST_SUITE_P(Budgets, CountdownTest,
                         ::testing::Values(ClockCase{120, {"02 : 00", "01 : 59", "01 : 58"}},
                                           ClockCase{62, {"01 : 02", "01 : 01", "01 : 00", "00 : 59"}},
                                           ClockCase{605, {"10 : 05", "10 : 04"}},
                                           ClockCase{2, {"00 : 02", "00 : 01", "00 : 00", "00 : 00"}}),
                         [](const ::testing::TestParamInfo<ClockCase>& test) {
                             return "Budget" + std::to_string(test.param.budget);
                         });

TEST_F(GameControllerTest, TheCountdownHoldsWhilePausedAndLosesTheLevelWhenTimeIsUp) {
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = 3;
    levels[0].failOnTimeUp = true;
    BuildAndStart();
    controller->StartPlaying();
    world.StepSeconds(1.0);
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 02");

    controller->PauseGame();
    world.StepSeconds(2.0);
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 02") << "ticks are skipped while paused";
    controller->ResumeGame();

    // Two more seconds of play use up the 2 s that were left before the pause; the pause itself
    // took nothing off the clock.
    world.StepSeconds(2.05);
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 00");
    EXPECT_TRUE(GameManager::Instance().showStats);
    // Running out of time loses the level at once, but the fail panel waits for the 1 s loss
    // delay.
    world.StepSeconds(1.05);
    EXPECT_TRUE(Shown(controller->gameplay_UI.levelFailPanel));
    EXPECT_EQ(SaveData::Instance().Coins, 20);
}

TEST_F(GameControllerTest, AWonLevelHoldsItsClockAndStaysWonOnTheResultPanel) {
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = 4;
    levels[0].failOnTimeUp = true;
    BuildAndStart();
    controller->StartPlaying();
    world.StepSeconds(1.0);
    controller->StartCoroutine(controller->LevelComplete());
    // Only 3 s were left on the clock, so a clock that kept counting would have run out and lost
    // the level within this wait.
    world.StepSeconds(6.0);
    FlushEvents();

    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 03");
    EXPECT_TRUE(Shown(controller->gameplay_UI.levelCompletePanel));
    EXPECT_FALSE(Shown(controller->gameplay_UI.levelFailPanel));
    EXPECT_EQ(SaveData::Instance().Coins, 100) << "no loss reward on top of the win";
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"gt_stunts_level_1_started", "gt_stunts_level_1_completed"}));
}

// ---------------------------------------------------------------------------------------------------------------
// One outcome per level

enum class FirstOutcome { Won, LostOnTime, LostOnChances };
// What happens after the level has been decided: crossing the finish, a reported loss, or a death.
enum class LaterEvent { Finish, Loss, Death };

struct OverCase {
    const char* name;
    FirstOutcome first;
    LaterEvent later;
};

class LevelOverTest : public GameControllerTest, public ::testing::WithParamInterface<OverCase> {};

// Once a level is won or lost it is over: whatever comes after (a finish, a loss, a crash, the clock
// running out) pays, logs and shows nothing more, and the car stays out of play.
TEST_P(LevelOverTest, TheFirstOutcomeIsTheOnlyOne) {
    const OverCase c = GetParam();
    levels[0].isTimeBased = true;
    // The clock has to run out soon when it is the cause of the loss. Otherwise 6 s keep it from
    // interfering before the first outcome is settled.
    levels[0].timeInSeconds = c.first == FirstOutcome::LostOnTime ? 2 : 6;
    levels[0].failOnTimeUp = true;
    // Two chances in the other cases mean that a later crash would have led to a respawn if the
    // level were still open.
    levels[0].survivalChances = c.first == FirstOutcome::LostOnChances ? 0 : 2;
    BuildAndStart();
    controller->StartPlaying();
    world.StepSeconds(0.5);

    GameManager& session = GameManager::Instance();
    switch (c.first) {
    case FirstOutcome::Won:
        session.isFinished = true;
        controller->StartCoroutine(controller->LevelComplete());
        break;
    case FirstOutcome::LostOnTime:
        // With the 0.5 s above this makes 3.1 s, past the 2 s budget and the loss delay.
        world.StepSeconds(2.6);
        break;
    case FirstOutcome::LostOnChances:
        controller->CheckLevelStatus();
        break;
    }
    // Enough for the first outcome to pay and open its panel, so the values read below are final.
    world.StepSeconds(3.0);
    ASSERT_TRUE(controller->IsLevelOver());
    const bool won = c.first == FirstOutcome::Won;
    const int coins = SaveData::Instance().Coins;
    EXPECT_EQ(coins, won ? 100 : 20);
    // The first outcome's own interstitial is already included, so any rise from here is a second
    // one.
    const int interstitials = ads->interstitialsShown;
    const std::string clock = TextOf(controller->gameplay_UI.levelTime);

    switch (c.later) {
    case LaterEvent::Finish:
        controller->StartCoroutine(controller->LevelComplete());
        break;
    case LaterEvent::Loss:
        controller->LevelFailed();
        break;
    case LaterEvent::Death:
        controller->CheckLevelStatus();
        break;
    }
    // Long enough for every later sequence to end, and for the 6 s clock to run out had it kept counting.
    world.StepSeconds(10.0);
    FlushEvents();

    EXPECT_EQ(SaveData::Instance().Coins, coins) << "nothing more is paid";
    EXPECT_EQ(ads->interstitialsShown, interstitials) << "no second final panel";
    EXPECT_EQ(Shown(controller->gameplay_UI.levelCompletePanel), won);
    EXPECT_EQ(Shown(controller->gameplay_UI.levelFailPanel), !won);
    EXPECT_FALSE(Shown(controller->gameplay_UI.chancePanel)) << "no respawn after the end";
    // In the losing cases the test never sets this flag, so the check also shows that the loss
    // itself takes the car out of play.
    EXPECT_TRUE(session.isFinished) << "the car stays out of play";
    EXPECT_FALSE(Shown(playerControls));
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), clock) << "the clock holds once the level is decided";
    // Exactly one outcome event after the start event: a later outcome must not log anything.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"gt_stunts_level_1_started",
                                                      won ? "gt_stunts_level_1_completed" : "gt_stunts_level_1_failed"}));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LevelOverTest,
    ::testing::Values(OverCase{"WonThenFinish", FirstOutcome::Won, LaterEvent::Finish},
                      OverCase{"WonThenLoss", FirstOutcome::Won, LaterEvent::Loss},
                      OverCase{"WonThenCrash", FirstOutcome::Won, LaterEvent::Death},
                      OverCase{"LostOnTimeThenFinish", FirstOutcome::LostOnTime, LaterEvent::Finish},
                      OverCase{"LostOnTimeThenCrash", FirstOutcome::LostOnTime, LaterEvent::Death},
                      OverCase{"LostOnChancesThenFinish", FirstOutcome::LostOnChances, LaterEvent::Finish},
                      OverCase{"LostOnChancesThenLoss", FirstOutcome::LostOnChances, LaterEvent::Loss},
                      OverCase{"LostOnChancesThenCrash", FirstOutcome::LostOnChances, LaterEvent::Death}),
    CaseName<OverCase>);

TEST_F(GameControllerTest, ALevelLostDuringARespawnStaysLostWhenTheRespawnWouldHaveEnded) {
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = 2;
    levels[0].failOnTimeUp = true;
    BuildAndStart();
    controller->StartPlaying();
    // The death falls at 0.5 s and its respawn would end about 4 s later. The 2 s clock runs out
    // in between, so the loss comes first.
    world.StepSeconds(0.5);
    GameManager::Instance().isFinished = true;
    controller->CheckLevelStatus();
    // The clock runs out while the car waits for its respawn.
    world.StepSeconds(6.0);
    EXPECT_TRUE(controller->IsLevelOver());
    EXPECT_TRUE(GameManager::Instance().isFinished) << "the respawn does not bring the car back into play";
    EXPECT_FALSE(Shown(playerControls));
    // The loss reward is paid once, although a death and the end of the clock both happened.
    EXPECT_EQ(SaveData::Instance().Coins, 20);
}

TEST_F(GameControllerTest, TheReviveOfferBringsALostLevelBackIntoPlayAndItsClockOn) {
    levels[0].isTimeBased = true;
    levels[0].timeInSeconds = 10;
    levels[0].failOnTimeUp = true;
    levels[0].survivalChances = 0;
    rewardedVideoReady = true;
    withRevivePanel = true;
    BuildAndStart();
    controller->StartPlaying();
    world.StepSeconds(1.0);
    controller->CheckLevelStatus();
    // The loss is decided at 1 s and the panel follows a second later. The clock has to hold at 9
    // for the whole wait.
    world.StepSeconds(2.0);
    ASSERT_TRUE(Shown(controller->gameplay_UI.revivePanel));
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 09");

    controller->RevivePlayer();
    EXPECT_FALSE(controller->IsLevelOver());
    EXPECT_FALSE(GameManager::Instance().isFinished);
    // The clock goes on from where it stopped, so two seconds of play bring 9 down to 7.
    world.StepSeconds(2.0);
    EXPECT_EQ(TextOf(controller->gameplay_UI.levelTime), "00 : 07");
}

} // namespace
} // namespace tolva::test
