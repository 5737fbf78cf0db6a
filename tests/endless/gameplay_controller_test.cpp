/*
 * Checks the rules of a run from start to end: hits, time, pause, refills, HUD, checkpoints,
 * vehicle choice and restart. Tests set the controller's public values, step the world and compare
 * the state with the labels, the saved file and the event log. The recurring rule is that a run
 * ends once: coins are banked a single time and nothing that arrives later reopens it. Tests that
 * change the starting time do so between Build and the first frame.
 */
#include "endless_fixture.hpp"

#include "support/expect.hpp"

#include <cmath>

namespace tolva::test {
namespace {

using Controller = EndlessTest;

// Reads the file on disk, not the SaveData instance. A missing file or key gives -1, which stays
// distinct from a saved 0.
int SavedCoins(const TestWorld& world) {
    const auto save = nlohmann::json::parse(ReadFile(world.dataDir() / "SavedGame.json").value_or("{}"));
    return save.value("Coins", -1);
}

// Counts one-shots of whatever clip on the car's sfxPlayer, or 0 when there is no player for them.
// In these tests the hits go straight to ConsumeHit, so no collision adds a hit sound.
int FailClipsPlayed(const PlayerControl& car) {
    return car.sfxPlayer ? car.sfxPlayer->oneShotCount() : 0;
}

TEST_F(Controller, TheFourthHitEndsTheRunOnceWithTheCounterAtMinusOne) {
    BuildAndStart();
    controller->coinsCollected = 7;
    for (int hit = 1; hit <= 3; ++hit) {
        controller->ConsumeHit();
        EXPECT_EQ(controller->currentGameState, GameState::PLAYING);
    }
    // Three hits take the counter from 3 to 0 and the run goes on. The end comes when it drops
    // below zero, hence -1 on the label.
    EXPECT_EQ(controller->allowedHitsText->text, "0");
    controller->ConsumeHit();
    EXPECT_EQ(controller->currentGameState, GameState::END);
    EXPECT_EQ(controller->allowedHitsText->text, "-1");
    EXPECT_TRUE(controller->gameEndScreen->activeSelf());
    EXPECT_EQ(controller->collectedCoinsReward->text, "7");
    EXPECT_EQ(controller->totalCoinsText->text, "7");
    EXPECT_FALSE(camera->enabled()) << "the camera stops following after the last hit";
    EXPECT_EQ(FailClipsPlayed(*Car()), 1);

    // Hits that still arrive add nothing: the coins are banked once.
    controller->ConsumeHit();
    FlushEvents();
    EXPECT_EQ(SaveData::Instance().Coins, 7);
    // Checked in memory and on disk. A second banking would give 14 in both places.
    EXPECT_EQ(SavedCoins(world), 7);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"endless_mode_started", "endless_mode_completed"}));
    world.StepSeconds(2.5);
    EXPECT_TRUE(AudioListener::pause()) << "the audio pauses 2.25 s into the end";
}

TEST_F(Controller, RunningOutOfTimeEndsTheRunThroughTheEndPanelAndBanksTheCoins) {
    Build();
    // One second of play; the loop further down steps 1.2 s, enough to pass the end but not by
    // much.
    controller->startGameplayTime = 1.0f;
    world.Step();
    controller->coinsCollected = 5;
    world.StepSeconds(1.2);
    EXPECT_EQ(controller->currentGameState, GameState::END);
    EXPECT_TRUE(controller->gameEndScreen->activeSelf());
    // Three more seconds after the end, so a second completion or banking would show up in the
    // checks that follow.
    world.StepSeconds(3.0);
    FlushEvents();
    EXPECT_EQ(SavedCoins(world), 5);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"endless_mode_started", "endless_mode_completed"}));
    EXPECT_EQ(FailClipsPlayed(*Car()), 0) << "no crash clip for a run that ran out of time";
    EXPECT_TRUE(camera->enabled());
}

TEST_F(Controller, PauseAndResumeAfterTheEndLeaveTheRunEnded) {
    Build();
    controller->startGameplayTime = 0.5f;
    world.Step();
    controller->coinsCollected = 3;
    world.StepSeconds(1.0);
    ASSERT_EQ(controller->currentGameState, GameState::END);

    // A pause asked for after the end must change neither the state nor the time scale, or the end
    // sequence would freeze behind a pause panel.
    controller->PauseGame();
    EXPECT_EQ(controller->currentGameState, GameState::END);
    EXPECT_FALSE(controller->gamePauseScreen->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    controller->ResumeGame();
    EXPECT_EQ(controller->currentGameState, GameState::END);
    // Five hits are more than the three allowed, so they would end the run again if it were still
    // counting. A second banking would make the coins 6.
    for (int i = 0; i < 5; ++i) {
        controller->ConsumeHit();
    }
    world.StepSeconds(1.0);
    EXPECT_EQ(SaveData::Instance().Coins, 3);
}

TEST_F(Controller, WhilePausedTheTimeScaleStaysAtZeroAndNoTimerRuns) {
    BuildAndStart();
    controller->PauseGame();
    EXPECT_TRUE(controller->gamePauseScreen->activeSelf());
    const float left = controller->gameplayTimeInSeconds;
    // An ad closing over the panel may put the time scale back.
    Time::SetTimeScale(1.0f);
    world.StepSeconds(1.0);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Only the frame the ad handed back runs on before the controller holds the scale again.
    EXPECT_NEAR(controller->gameplayTimeInSeconds, left, 1.0f / 60.0f + 1e-4f);
    controller->ResumeGame();
    EXPECT_EQ(controller->currentGameState, GameState::PLAYING);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    world.StepSeconds(1.0);
    // A second of play should take about 1.0 off the timer. The margin of 0.1 covers frame
    // rounding.
    EXPECT_LT(controller->gameplayTimeInSeconds, left - 0.9f);
}

TEST_F(Controller, RefillsStackAndFillTheirBars) {
    BuildAndStart();
    controller->boosterLifeTime = 2.0f;
    controller->AddBoosterLifeTime(4.0f);
    // A refill adds 1.75 times its value to what is left: 2 + 1.75 * 4 = 9. The maximum becomes
    // the same 9, so the bar restarts full instead of exceeding 1.
    EXPECT_FLOAT_EQ(controller->boosterLifeTime, 2.0f + 1.75f * 4.0f);
    EXPECT_FLOAT_EQ(controller->maxBoosterLifeTime, controller->boosterLifeTime);
    controller->AddMagnetLifeTime(6.0f);
    EXPECT_FLOAT_EQ(controller->maxMagnetLifeTime, controller->magnetLifeTime);
    controller->gameplayTimeInSeconds = 3.0f;
    controller->AddGameplayTime(10.0f);
    EXPECT_FLOAT_EQ(controller->gameplayTimeInSeconds, 13.0f);
    EXPECT_FLOAT_EQ(controller->totalGameplayTime, 13.0f);
    world.Step();
    // One frame has run off by now: (13 - 1/60) / 13 is about 0.9987, inside the tolerance.
    EXPECT_NEAR(controller->gameplayTimerFillbar->fillAmount(), 1.0f, 0.01f);
    EXPECT_NEAR(controller->boosterLifeFillbar->fillAmount(), 1.0f, 0.01f);
    EXPECT_NEAR(controller->magnetLifeFillbar->fillAmount(), 1.0f, 0.01f);
    EXPECT_TRUE(controller->IsBoosterActive());
}

TEST_F(Controller, ThePowerUpsStartActiveForTheirFirstHundredthOfASecond) {
    Build();
    // Active before the first frame has been played. One frame of 1/60 s, about 0.017, is longer
    // than the hundredth, so a single step ends both.
    EXPECT_TRUE(controller->IsBoosterActive());
    EXPECT_TRUE(controller->IsMagnetActive());
    world.Step();
    EXPECT_FALSE(controller->IsBoosterActive());
    EXPECT_FALSE(controller->IsMagnetActive());
}

TEST_F(Controller, TheHudShowsOneDecimalAndOnlyTheBoltsHeld) {
    BuildAndStart();
    struct Case {
        float seconds;
        const char* text;
    };
    // The frame's time step comes off before the text is written.
    const float dt = 1.0f / 60.0f;
    // The cases cover a cut to one decimal, a whole number shown without ".0", and a small rest
    // shown as plain 0. Adding dt cancels the step taken before the write.
    for (const Case c : {Case{14.25f + dt, "14.2"}, Case{15.0f + dt, "15"}, Case{0.04f + dt, "0"}}) {
        controller->gameplayTimeInSeconds = c.seconds;
        world.Step();
        EXPECT_EQ(controller->gameplayTimerText->text, c.text) << c.seconds;
    }
    // Stops at 2, because the third bolt empties the counter, as the pickup tests show.
    for (int held = 0; held <= 2; ++held) {
        controller->boltsCollected = held;
        world.Step();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(controller->boltsCollectedIndicators[static_cast<std::size_t>(i)]->gameObject()->activeSelf(),
                      i < held)
                << held << " bolts, icon " << i;
        }
    }
}

TEST_F(Controller, CheckpointsLieOneSpacingApartAndAddTimeOncePerPass) {
    secondCollider = true;
    // The offset counts for each gate: the first lies at 1000 + 5 = 1005 and the next at 1005 +
    // 1000 + 5 = 2010.
    extra = [this] { controller->checkpointSpawnOffset = {0.0f, 0.0f, 5.0f}; };
    BuildAndStart();
    EXPECT_FLOAT_EQ(controller->lastCheckpontPositionZ, 1005.0f);
    controller->gameplayTimeInSeconds = controller->totalGameplayTime = 5.0f;

    // Both colliders of the car drive through the gate.
    controller->player->transform()->SetPosition({0.0f, 0.6f, 1003.0f});
    world.StepSeconds(0.3);
    // The 10 is the gate's time and 0.3 what was played since. Counting both colliders would give
    // about 24.7.
    EXPECT_NEAR(controller->gameplayTimeInSeconds, 5.0f + 10.0f - 0.3f, 0.05f);
    EXPECT_FLOAT_EQ(controller->lastCheckpontPositionZ, 2010.0f);
    // The passed gate still stands beside the newly spawned one.
    EXPECT_EQ(FindObjectsOfType<Checkpoint>().size(), 2u);
    world.StepSeconds(3.0);
    EXPECT_EQ(FindObjectsOfType<Checkpoint>().size(), 1u) << "a passed gate goes 3 s later";
}

TEST_F(Controller, AVehicleChoiceOutsideTheGarageDrivesTheFirstCar) {
    // The fixture has a single car, so 7 is past the end of players. The controller falls back to
    // index 0, writes that back and logs a warning.
    GameManager::Instance().selectedPlayer = 7;
    BuildAndStart();
    ASSERT_TRUE(controller->player);
    EXPECT_EQ(GameManager::Instance().selectedPlayer, 0);
    EXPECT_TRUE(world.LogContains("vehicle 7 does not exist", LogLevel::Warning));
}

TEST_F(Controller, ARestartDiscardsTheRunsCoins) {
    BuildAndStart();
    controller->coinsCollected = 9;
    // Restarting from the pause also checks that the time scale returns from 0 to 1, since it is
    // global and would otherwise hold the next scene still.
    controller->PauseGame();
    controller->RestartGame();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(controller->currentGameState, GameState::END);
    EXPECT_TRUE(controller->loadingScreen->activeSelf());
    EXPECT_EQ(SaveData::Instance().Coins, 0);
}

} // namespace
} // namespace tolva::test
