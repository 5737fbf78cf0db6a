#pragma once

// The HUD and panels of a stunt level, laid out on the 1920 x 1080 reference canvas and bound to the
// level controller: the scene builder makes the controller first, then calls this.

#include "platform/core/object.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/text.hpp"

namespace tolva {

class Tolva_GameController;

// What the scene builder still wires up after the UI exists.
struct GameplayUIObjects {
    // The HUD, and above it the panels (pause, outcome, offers, loading).
    GameObject* hudCanvas = nullptr;
    GameObject* panelCanvas = nullptr;
    // The on-screen driving controls with the nitro button: give it to every vehicle as its
    // playerControls and to the intro as its VehicleControls. It shows whichever of the two layouts
    // below matches the vehicle kit's control style, so the layout buttons switch it by themselves.
    GameObject* controls = nullptr;
    // LEFT / RIGHT arrows and the GAS / BRAKE pedals.
    GameObject* controlsTouch = nullptr;
    // The steering wheel and the pedals.
    GameObject* controlsWheel = nullptr;
    // Offered on a mode's first level (the intro's controlsSelectionPanel); starts hidden. Each of its two
    // buttons picks a layout, saves it and hides the panel; the scene adds what carries on with the intro.
    GameObject* controlsSelectionPanel = nullptr;
    Button* chooseButtonsLayout = nullptr;
    Button* chooseWheelLayout = nullptr;
    // Under the countdown: the gap to the best run's ghost at the last checkpoint; starts hidden.
    Text* ghostGap = nullptr;
    // On the level-complete and game-complete cards: the run's time against the best ("NEW BEST 0:41.2").
    Text* levelCompleteRunTime = nullptr;
    Text* gameCompleteRunTime = nullptr;
};

// Creates the level's UI in the scene being built and fills the controller's UI fields: gameplay_UI,
// NOSBtn, blurImage, coinsText, rewardedPanel, RewardedText and rewardedInterSuccessPopUp. Every panel
// starts hidden.
GameplayUIObjects BuildGameplayUI(Tolva_GameController& controller);

// The race's live place ("2 / 6") on the HUD, under the buttons on the left.
void BuildRacePositionBadge(const GameplayUIObjects& ui);

} // namespace tolva
