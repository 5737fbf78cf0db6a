#pragma once

#include "content/game_scenes.hpp"

namespace tolva {

// The consent scene, the splash and the main menu.
void RegisterEntryScenes();

} // namespace tolva
