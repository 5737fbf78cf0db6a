#include "e2e/game_run.hpp"

#include "platform/io/file_io.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tolva::test {
namespace {

// The autopilot drives endless runs until each ends by itself; every run's coins reach the wallet
// once, and a run that has ended is answered with another.
TEST(EndlessRun, EndsByItselfAndBanksEachRunsCoinsOnce) {
    DataFolder folder;
    const GameRun run = RunGame({"--headless", "--autoplay", "--seed", "11", "--mode", "4", "--scene", "Endless",
                                 "--seconds", "240", "--data-dir", folder.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    const auto events = EventNames(folder.path() / "analytics.jsonl");
    const auto started = std::count(events.begin(), events.end(), "endless_mode_started");
    const auto completed = std::count(events.begin(), events.end(), "endless_mode_completed");
    ASSERT_GE(completed, 1) << run.output;
    // Every finished run was started; the last may still be running when the clock stops.
    EXPECT_TRUE(started == completed || started == completed + 1) << started << " started, " << completed << " ended";

    // Each run's result line says what it earned and the wallet after banking it. Between two runs in a
    // row the wallet grows by exactly the second run's coins; autoplay may tour the other scenes between
    // visits, and what they pay is theirs.
    const std::regex line(R"((autoplay: endless run over: coins (\d+), distance (\d+) m, hits left \d+, )"
                          R"(wallet (\d+))|(scene: (\S+)))");
    int runs = 0;
    int coins = 0;
    int lastWallet = 0;
    bool inARow = true;
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (m[5].matched) {
            inARow = inARow && m[6] == "Endless";
            continue;
        }
        ++runs;
        const int earned = std::stoi(m[2]);
        const int wallet = std::stoi(m[4]);
        coins += earned;
        EXPECT_GT(std::stoi(m[3]), 300) << "the car should get well down the road before a run ends";
        if (inARow) {
            EXPECT_EQ(wallet, lastWallet + earned) << "run " << runs << " banked its coins once";
        }
        lastWallet = wallet;
        inARow = true;
    }
    EXPECT_EQ(runs, completed);
    EXPECT_GT(coins, 0) << "the autopilot takes coins when it safely can";
    const auto save = nlohmann::json::parse(ReadFile(folder.path() / "SavedGame.json").value_or("{}"));
    EXPECT_GE(save["Coins"].get<int>(), lastWallet);
}

TEST(EndlessRun, AnUnknownModeIsRefused) {
    DataFolder folder;
    const GameRun run = RunGame({"--headless", "--mode", "5", "--frames", "1", "--data-dir", folder.path().string()});
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_NE(run.output.find("--mode"), std::string::npos) << run.output;
}

} // namespace
} // namespace tolva::test
