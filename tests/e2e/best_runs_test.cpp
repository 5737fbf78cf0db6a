// Two autoplay sessions of one level in one data folder: the first keeps its run, the second races it.

#include "e2e/game_run.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace tolva::test {
namespace {

// The caller owns the folder, so two calls given the same one share what the first saved; the rest
// of the command line is identical.
GameRun PlayFirstGTLevel(const DataFolder& folder) {
    return RunGame({"--headless", "--autoplay", "--seed", "3", "--mode", "0", "--scene", "MyGamePlayGT", "--level", "1",
                    "--seconds", "60", "--data-dir", folder.path().string()});
}

TEST(BestRunsSession, TheSecondRunOfALevelRacesTheGhostOfTheFirst) {
    DataFolder folder;
    const GameRun first = PlayFirstGTLevel(folder);
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_EQ(first.output.find("rides along"), std::string::npos) << "no ghost before the first finish";
    // A dot does not match a newline in this regex syntax, so the win and the message about the
    // kept files must stand on one output line.
    EXPECT_TRUE(std::regex_search(first.output, std::regex(R"(autoplay: level won; .*"NEW BEST \d:\d\d\.\d", ghost and )"
                                                           R"(best time kept in Ghost-gt-01\.ghost and BestTimes\.json)")))
        << first.output;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Ghost-gt-01.ghost"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "BestTimes.json"));

    const GameRun second = PlayFirstGTLevel(folder);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_TRUE(std::regex_search(second.output, std::regex(R"(autoplay: the ghost of the best run \(\d:\d\d\.\d, from )"
                                                            R"(Ghost-gt-01\.ghost\) rides along)")))
        << second.output;
    // The gap needs a sign unless it is exactly 0.0: "+1.2" and "-0.4" match, a bare "1.2" does
    // not.
    EXPECT_TRUE(std::regex_search(second.output,
                                  std::regex(R"(autoplay: checkpoint 1: ([+-]\d+\.\d|0\.0) s against the ghost)")))
        << second.output;
    // The second run has to win but need not be faster, so either caption passes, with a one-digit
    // minute such as 1:05.3.
    EXPECT_TRUE(std::regex_search(second.output, std::regex(R"(autoplay: level won; .*"(NEW BEST|TIME) \d:\d\d\.\d)")))
        << second.output;
}

} // namespace
} // namespace tolva::test
