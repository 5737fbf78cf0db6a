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

    const std::regex over(R"(autoplay: endless run over: coins (\d+), distance (\d+) m)");
    int runs = 0;
    int coins = 0;
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), over), end; it != end; ++it) {
        ++runs;
        coins += std::stoi((*it)[1]);
        EXPECT_GT(std::stoi((*it)[2]), 300) << "the car should get well down the road before a run ends";
    }
    EXPECT_EQ(runs, completed);
    EXPECT_GT(coins, 0) << "the autopilot takes coins when it safely can";
    const auto save = nlohmann::json::parse(ReadFile(folder.path() / "SavedGame.json").value_or("{}"));
    EXPECT_EQ(save["Coins"].get<int>(), coins);
}

TEST(EndlessRun, AnUnknownModeIsRefused) {
    DataFolder folder;
    const GameRun run = RunGame({"--headless", "--mode", "5", "--frames", "1", "--data-dir", folder.path().string()});
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_NE(run.output.find("--mode"), std::string::npos) << run.output;
}

} // namespace
} // namespace tolva::test
