#pragma once

// The records the save writer of the crash test writes: every field follows from the coin count, so a
// file that mixed two saves, or lost part of one, no longer matches its own coins.

#include "core/save_data.hpp"

#include <string>

namespace tolva::test {

inline void FillFromCoins(SaveData& record, int coins) {
    record.Coins = coins;
    record.GTLevelsUnlocked = 1 + coins % 7;
    record.MultiplayerLevelsUnlocked = 1 + coins % 3;
    record.ProfileName = "DRIVER " + std::to_string(coins);
    record.isMusic = coins % 2 == 0;
    record.Players.assign(static_cast<std::size_t>(coins % 5), PlayerProps{"car " + std::to_string(coins), coins, 2, 3,
                                                                           coins % 3 == 0});
    record.rewardedInfo.vehicleVideoCount.assign(record.Players.size(), coins % 11);
}

} // namespace tolva::test
