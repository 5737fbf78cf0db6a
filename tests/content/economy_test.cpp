// The economy as a player meets it: what winning each shipped level once pays, in the order a player
// comes to the levels, against what the garage's cars and the special events cost.

#include "content/stunt_levels.hpp"
#include "content/track_builder.hpp"
#include "content/vehicles.hpp"

#include "track_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tolva {
namespace {

const char* const kModeNames[] = {"GT", "Mega", "Impossible", "Race"};

struct Payout {
    int mode = 0;
    int level = 0;
    int win = 0;
    int coins = 0;     // every coin the level places, taken
    int timeBonus = 0; // at the clock a clean drive leaves
    int total() const { return win + coins + timeBonus; }
};

// One clean win: the reward, every coin and the time bonus for the seconds the drive and its stunt
// cameras leave on the clock, worked out as the level controller does.
Payout PayoutOf(int mode, int level) {
    const StuntLevelData& data = StuntLevel(mode, level);
    const BuiltTrack track = BuildTrack(data.track);
    Payout p;
    p.mode = mode;
    p.level = level;
    p.win = data.winReward;
    p.coins = static_cast<int>(test::MarkersOf(track, MarkerKind::Coin).size());
    if (data.isTimeBased && data.timeInSeconds >= 1) {
        const float slowMotion = kCameraVolumeGameSeconds / kCameraVolumeTimeScale - kCameraVolumeGameSeconds;
        const float cameras = static_cast<float>(test::MarkersOf(track, MarkerKind::CameraAngle).size());
        const float left =
            std::floor(static_cast<float>(data.timeInSeconds) - track.driveSeconds - cameras * slowMotion);
        p.timeBonus = std::max(0, static_cast<int>(std::floor((left - 1.0f) / static_cast<float>(data.timeInSeconds) *
                                                              100.0f * static_cast<float>(data.timeReward) / 100.0f)));
    }
    return p;
}

// The order a player comes to the levels: each mode's first level, then each mode's second, and so on,
// a mode dropping out once its levels are played.
std::vector<Payout> PlayOrder() {
    std::vector<Payout> order;
    int most = 0;
    for (int m = 0; m < kStuntModeCount; ++m) {
        most = std::max(most, StuntLevelCount(m));
    }
    for (int l = 0; l < most; ++l) {
        for (int m = 0; m < kStuntModeCount; ++m) {
            if (l < StuntLevelCount(m)) {
                order.push_back(PayoutOf(m, l));
            }
        }
    }
    return order;
}

// How many levels it takes to have earned `price`; one past the end if the game never pays it.
int LevelsToEarn(const std::vector<int>& earned, int price) {
    return static_cast<int>(std::lower_bound(earned.begin(), earned.end(), price) - earned.begin()) + 1;
}

TEST(Economy, WinningEachLevelOnceBuysTheSecondCarAfterFiveLevelsAndTheDearestLate) {
    const std::vector<Payout> order = PlayOrder();
    std::vector<int> earned;
    for (const Payout& p : order) {
        earned.push_back((earned.empty() ? 0 : earned.back()) + p.total());
    }
    ASSERT_EQ(order.size(), 40u);
    const std::vector<VehicleSpec>& cars = Vehicles();
    ASSERT_GE(cars.size(), 2u);

    // The table the note gives, printed so it can be copied from the test's output.
    std::ostringstream table;
    table << "|  # | level | win | coins | time bonus | earned | total | now affordable |\n"
          << "|---:|---|---:|---:|---:|---:|---:|---|\n";
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Payout& p = order[i];
        std::string affordable;
        for (const VehicleSpec& car : cars) {
            if (car.price > 0 && LevelsToEarn(earned, car.price) == static_cast<int>(i) + 1) {
                affordable += (affordable.empty() ? "" : ", ") + car.name + " (" + std::to_string(car.price) + ")";
            }
        }
        for (const SpecialLevelData& event : SpecialLevels()) {
            if (LevelsToEarn(earned, event.price) == static_cast<int>(i) + 1) {
                affordable += (affordable.empty() ? "" : ", ") + std::string("event ") + event.title + " (" +
                              std::to_string(event.price) + ")";
            }
        }
        table << "| " << std::setw(2) << i + 1 << " | " << kModeNames[p.mode] << " " << p.level + 1 << " | " << p.win
              << " | " << p.coins << " | " << p.timeBonus << " | " << p.total() << " | " << earned[i] << " | "
              << affordable << " |\n";
    }
    std::cout << table.str();
    SCOPED_TRACE(table.str());

    // Prices climb through the garage, and the first car is free.
    EXPECT_EQ(cars.front().price, 0);
    for (std::size_t c = 1; c < cars.size(); ++c) {
        EXPECT_GT(cars[c].price, cars[c - 1].price) << cars[c].name;
    }
    // The second car after about the first five levels: once the fifth or the sixth is won.
    const int second = LevelsToEarn(earned, cars[1].price);
    EXPECT_GE(second, 5) << cars[1].name;
    EXPECT_LE(second, 6) << cars[1].name;
    // The dearest after most of the game: past three quarters of the levels, with a few left to drive it in.
    const int dearest = LevelsToEarn(earned, cars.back().price);
    const int levels = static_cast<int>(order.size());
    EXPECT_GT(dearest, levels * 3 / 4) << cars.back().name;
    EXPECT_LE(dearest, levels * 9 / 10) << cars.back().name;
    // Every event can be bought well before the end, and each is worth playing: it pays back part of its
    // price on the first win.
    for (const SpecialLevelData& event : SpecialLevels()) {
        EXPECT_LT(LevelsToEarn(earned, event.price), levels * 2 / 3) << event.title;
        EXPECT_GE(event.level.winReward * 4, event.price) << event.title;
    }
    // Later levels pay more within each mode, so the climb through a mode is worth it.
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            if (order[i].mode == order[j].mode) {
                EXPECT_LT(order[i].total(), order[j].total())
                    << kModeNames[order[i].mode] << " " << order[i].level + 1 << " and " << order[j].level + 1;
            }
        }
    }
}

} // namespace
} // namespace tolva
