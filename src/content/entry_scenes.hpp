#pragma once

#include "content/game_scenes.hpp"

namespace tolva {

class GameObject;

// The consent scene and the splash.
void RegisterEntryScenes();

// What every menu scene starts with: the services, the shortcuts, a camera and a canvas with the
// striped backdrop. Returns the canvas.
GameObject* MenuScene();

} // namespace tolva
