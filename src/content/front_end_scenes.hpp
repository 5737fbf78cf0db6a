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

// What the level selection lays out: cards for the mode with the most levels, a button per sky, a card
// per special event level. The registered scene takes them from the content tables; a layout check
// builds it for the most the screen is meant to hold.
struct LevelSelectionCounts {
    int levelCards = 0;
    int skies = 0;
    int specialLevels = 0;
};
LevelSelectionCounts ShippedLevelSelectionCounts();
void BuildLevelSelectionScene(const LevelSelectionCounts& counts);

// The store as an overlay on `canvas` that takes the input from `below` while it is open; hidden.
Tolva_StoreManager* BuildStorePanel(Transform* canvas, CanvasGroup* below);

} // namespace tolva
