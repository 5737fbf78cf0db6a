/*
 * Gives the daily run its date and turns that date into a 32-bit seed. Today() prefers the day
 * held in DateSet(), which SetDate fills only after IsDate accepts the text; otherwise it formats
 * the UTC clock in the same ten-character form.
 */
#include "core/daily_run.hpp"

#include <ctime>
#include <optional>

namespace tolva {

namespace {

std::optional<std::string>& DateSet() {
    static std::optional<std::string> date;
    return date;
}

// Does no checking of its own: IsDate has already made sure that only digits are passed in.
int Digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string DailyRun::Today() {
    if (DateSet()) {
        return *DateSet();
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[16];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return std::string(text, length);
}

bool DailyRun::IsDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < date.size(); ++i) {
        if (i != 4 && i != 7 && (date[i] < '0' || date[i] > '9')) {
            return false;
        }
    }
    const int year = Digits(date.substr(0, 4));
    const int month = Digits(date.substr(5, 2));
    const int day = Digits(date.substr(8, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in range before it indexes kDays below.
    if (year < 1970 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // For 2024-02-29 the limit is 28 + 1, so it passes; 2023-02-29 does not.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool DailyRun::SetDate(std::string_view date) {
    if (!IsDate(date)) {
        return false;
    }
    DateSet() = std::string(date);
    return true;
}

std::uint32_t DailyRun::Seed(std::string_view date) {
    // FNV-1a over the date's text, then mixed, so days one apart give seeds far apart.
    std::uint32_t hash = 2166136261u;
    // Unsigned, because a negative char would set the upper bits of the hash in the XOR.
    for (unsigned char c : date) {
        hash ^= c;
        hash *= 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x7feb352du;
    hash ^= hash >> 15;
    return hash;
}

void DailyRun::ResetForTests() {
    DateSet().reset();
}

} // namespace tolva
