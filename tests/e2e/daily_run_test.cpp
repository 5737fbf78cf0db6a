// The daily endless run, reached through the mode panel's button: sessions of one day meet the same
// traffic whatever their own dice, another day meets other traffic, and the day's best is kept.

#include "e2e/game_run.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace tolva::test {
namespace {

struct DailySession {
    std::string traffic; // "the first 60 <digest>" of the first run
    std::string best;    // what the end panel said of the day's best
    std::string output;
};

DailySession PlayTheDay(const DataFolder& folder, const std::string& date, const std::string& seed) {
    const GameRun run = RunGame({"--headless", "--autoplay", "--offline", "--seed", seed, "--date", date, "--seconds",
                                 "120", "--data-dir", folder.path().string()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    DailySession session;
    session.output = run.output;
    std::smatch m;
    const std::regex over(R"re(autoplay: endless run over: .*; daily run (\S+), "([^"]*)"; traffic: \d+ vehicles placed, )re"
                          R"re((the first \d+ [0-9a-f]{16}))re");
    if (std::regex_search(run.output, m, over)) {
        EXPECT_EQ(m[1], date);
        session.best = m[2];
        session.traffic = m[3];
    }
    return session;
}

TEST(DailyRun, EveryRunOfADayMeetsTheSameTrafficAndTheNextDayAnother) {
    DataFolder folder;
    const DailySession first = PlayTheDay(folder, "2026-12-25", "1");
    ASSERT_FALSE(first.traffic.empty()) << "a daily run was played to its end\n" << first.output;
    EXPECT_NE(first.output.find("autoplay: pressed DailyRun"), std::string::npos) << "reached through its button";
    EXPECT_EQ(first.best.rfind("NEW DAILY BEST ", 0), 0u) << first.best;

    const DailySession again = PlayTheDay(folder, "2026-12-25", "987654");
    EXPECT_EQ(again.traffic, first.traffic) << "the same day, other dice elsewhere: the same traffic";
    EXPECT_NE(again.best.find("DAILY BEST "), std::string::npos) << again.best;

    DataFolder otherFolder;
    const DailySession nextDay = PlayTheDay(otherFolder, "2026-12-26", "1");
    ASSERT_FALSE(nextDay.traffic.empty()) << nextDay.output;
    EXPECT_NE(nextDay.traffic, first.traffic);
}

} // namespace
} // namespace tolva::test
