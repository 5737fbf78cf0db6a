#pragma once

#include <string_view>

namespace tolva {

// The scene the game starts with when no --scene is given.
inline constexpr std::string_view kFirstSceneName = "Consent";

// Registers the builder of every scene of the game with the scene manager. Once per process.
void RegisterGameScenes();

} // namespace tolva
