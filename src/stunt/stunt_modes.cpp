/*
 * Maps mode numbers to fixed event names and builds level names from them. An unknown mode yields
 * an empty view, which LevelEventName tests first so that no name goes out without its prefix.
 */
#include "stunt/stunt_modes.hpp"

#include "core/save_data.hpp"

namespace tolva {

// The views point at string literals, so they stay valid for the whole run.
std::string_view LevelEventPrefix(int mode) {
    switch (mode) {
    case 0:
        return "gt_stunts_level_";
    case 1:
        return "mega_ramp_level_";
    case 2:
        return "impossible_level_";
    case 3:
        return "multiplayer_level_";
    default:
        return {};
    }
}

std::string_view ModeCompletedEvent(int mode) {
    switch (mode) {
    case 0:
        return "gt_stunts_mode_completed";
    case 1:
        return "mega_ramp_mode_completed";
    case 2:
        return "impossible_mode_completed";
    case 3:
        return "multiplayer_mode_completed";
    default:
        return {};
    }
}

std::string LevelEventName(int mode, int levelIndex, std::string_view suffix) {
    const std::string_view prefix = LevelEventPrefix(mode);
    if (prefix.empty()) {
        return {};
    }
    // Mode 1, index 0 and "_started" give "mega_ramp_level_1_started".
    return std::string(prefix) + std::to_string(levelIndex + 1) + std::string(suffix);
}

} // namespace tolva
