#include "e2e/game_run.hpp"

#include "content/stunt_levels.hpp"
#include "content/vehicles.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The sanitizer build, whether or not its tests are told so.
#if defined(TOLVA_SANITIZED) || defined(__SANITIZE_ADDRESS__)
#define TOLVA_GARAGE_CARS_SANITIZED 1
#endif

namespace tolva::test {
namespace {

class GarageCar : public ::testing::TestWithParam<int> {};

// Every car of the garage, whatever its handling, wins the opening level of each stunt mode at the
// first attempt with the autopilot, headless, without a death. Under the sanitizers, which look for
// faults of memory rather than of driving and run several times slower, each car drives one mode's,
// so every car and every mode is still driven.
TEST_P(GarageCar, WinsTheFirstLevelOfEveryStuntMode) {
    const int vehicle = GetParam();
    const char* const scenes[] = {"MyGamePlayGT", "MyGamePlayMega", "MyGamePlayImpossible", "MyGamePlayMultiPlayer"};
    for (int mode = 0; mode < 4; ++mode) {
#ifdef TOLVA_GARAGE_CARS_SANITIZED
        if (mode != vehicle % 4) {
            continue;
        }
#endif
        const StuntLevelData& data = StuntLevel(mode, 0);
        // Time enough for the intro, the drive and the panels, and no more: a run stops at its end.
        const int seconds = (data.isTimeBased ? data.timeInSeconds : 150) + 25;
        DataFolder folder;
        const GameRun run = RunGame({"--headless", "--autoplay", "--seed", "7", "--offline", "--mode",
                                     std::to_string(mode), "--scene", scenes[mode], "--level", "1", "--vehicle",
                                     std::to_string(vehicle + 1), "--seconds", std::to_string(seconds), "--data-dir",
                                     folder.path().string()});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        const std::string first = run.output.substr(0, run.output.find("autoplay: pressed NextButton"));
        std::smatch outcome;
        ASSERT_TRUE(std::regex_search(first, outcome, std::regex(R"(autoplay: level (won|lost);.*deaths (\d+))")))
            << Vehicles()[static_cast<std::size_t>(vehicle)].name << " in " << scenes[mode] << "\n"
            << run.output;
        EXPECT_EQ(outcome[1], "won") << Vehicles()[static_cast<std::size_t>(vehicle)].name << " in " << scenes[mode]
                                     << "\n"
                                     << run.output;
        EXPECT_EQ(outcome[2], "0") << Vehicles()[static_cast<std::size_t>(vehicle)].name << " in " << scenes[mode];
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCar, GarageCar, ::testing::Range(0, static_cast<int>(Vehicles().size())),
                         [](const ::testing::TestParamInfo<int>& p) { return "Car" + std::to_string(p.param + 1); });

} // namespace
} // namespace tolva::test
