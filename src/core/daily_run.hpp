#pragma once

// The daily endless run: its day is the date in UTC, so everyone plays the same road on the same day
// wherever they are, and the day's seed decides its traffic, pickups and zones.

#include <cstdint>
#include <string>
#include <string_view>

namespace tolva {

class DailyRun {
public:
    // "2026-12-25": today in UTC, or the day set by SetDate.
    static std::string Today();
    // Plays as if it were this day (the command line's --date). False, leaving the day as it was, for
    // anything but a real calendar date "YYYY-MM-DD".
    static bool SetDate(std::string_view date);
    // The seed of a day's road: the same for every run of that day, another one the next day.
    static std::uint32_t Seed(std::string_view date);
    static bool IsDate(std::string_view date);

    static void ResetForTests();
};

} // namespace tolva
