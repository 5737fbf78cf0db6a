#pragma once

// What differs between the four stunt modes: the analytics names and the unlock counter of each.

#include <string>
#include <string_view>

namespace tolva {


inline constexpr int kStuntModeCount = 4;

// "gt_stunts_level_", "mega_ramp_level_", "impossible_level_", "multiplayer_level_"; empty for any other mode.
std::string_view LevelEventPrefix(int mode);
// "gt_stunts_mode_completed" and so on; empty for any other mode.
std::string_view ModeCompletedEvent(int mode);
// The prefix, the 1-based level number and the suffix ("gt_stunts_level_3_started"); empty for a mode
// outside 0..3, which logs nothing.
std::string LevelEventName(int mode, int levelIndex, std::string_view suffix);

} // namespace tolva
