/*
 * Gives the mode scenes read access to the stunt levels and the special events. The recipes run
 * once, on the first request, and the tables then stay for the life of the process, so the
 * references handed out remain valid.
 */
#include "content/stunt_levels.hpp"

#include "content/detail/level_recipe.hpp"
#include "platform/io/log.hpp"

#include <array>
#include <string>
#include <vector>

namespace tolva {
namespace {

// The order of the initialisers is the mode numbering: 0 GT, 1 Mega, 2 Impossible, 3 Race.
const std::array<std::vector<StuntLevelData>, kStuntModeCount>& AllLevels() {
    static const std::array<std::vector<StuntLevelData>, kStuntModeCount> levels{
        detail::GtLevels(), detail::MegaLevels(), detail::ImpossibleLevels(), detail::RaceLevels()};
    return levels;
}

} // namespace

const std::vector<SpecialLevelData>& SpecialLevels() {
    static const std::vector<SpecialLevelData> events = detail::EventLevels();
    return events;
}

int StuntLevelCount(int mode) {
    if (mode < 0 || mode >= kStuntModeCount) {
        return 0;
    }
    return static_cast<int>(AllLevels()[static_cast<std::size_t>(mode)].size());
}

const StuntLevelData& StuntLevel(int mode, int levelIndex) {
    const int m = Mathf::Clamp(mode, 0, kStuntModeCount - 1);
    const auto& levels = AllLevels()[static_cast<std::size_t>(m)];
    // With ten levels in mode 1, index 12 gives level 9 and -1 gives level 0. Each mode needs at
    // least one level for this to hold.
    const int i = Mathf::Clamp(levelIndex, 0, static_cast<int>(levels.size()) - 1);
    if (m != mode || i != levelIndex) {
        Debug::LogWarning("no stunt level " + std::to_string(levelIndex) + " in mode " + std::to_string(mode) +
                          "; playing level " + std::to_string(i) + " of mode " + std::to_string(m));
    }
    return levels[static_cast<std::size_t>(i)];
}

} // namespace tolva
