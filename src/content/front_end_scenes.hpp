#pragma once

// The scenes before play: the main menu with its store panel, the garage and the level selection.

namespace tolva {

class CanvasGroup;
class Transform;
class Tolva_StoreManager;

// Registers the main menu, the garage and the level selection.
void RegisterFrontEndScenes();

void RegisterMainMenuScene();
void RegisterGarageScene();
void RegisterLevelSelectionScene();

// The store as an overlay on `canvas` that takes the input from `below` while it is open; hidden.
Tolva_StoreManager* BuildStorePanel(Transform* canvas, CanvasGroup* below);

} // namespace tolva
