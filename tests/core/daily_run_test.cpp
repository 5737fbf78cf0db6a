// The daily run's day: a real calendar date, today in UTC unless the command line set another.

#include "core/daily_run.hpp"

#include <gtest/gtest.h>

namespace tolva::test {
namespace {

TEST(DailyRun, TheDayIsACalendarDateInUtc) {
    EXPECT_TRUE(DailyRun::IsDate(DailyRun::Today()));
    const std::pair<const char*, bool> cases[] = {
        {"2026-12-25", true}, {"2028-02-29", true},  {"2026-02-29", false}, {"2000-02-29", true},
        {"1900-02-29", false}, {"2026-04-31", false}, {"2026-00-10", false}, {"2026-1-10", false},
        {"2026/12/25", false}, {"", false},           {"1969-12-31", false},
    };
    for (const auto& [date, valid] : cases) {
        EXPECT_EQ(DailyRun::IsDate(date), valid) << date;
    }
    EXPECT_FALSE(DailyRun::SetDate("someday"));
    ASSERT_TRUE(DailyRun::SetDate("2026-12-31"));
    EXPECT_EQ(DailyRun::Today(), "2026-12-31");
    EXPECT_NE(DailyRun::Seed("2026-12-31"), DailyRun::Seed("2027-01-01"));
    DailyRun::ResetForTests();
}

} // namespace
} // namespace tolva::test
