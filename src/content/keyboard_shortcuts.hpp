#pragma once

// Keys for what a phone player does with a thumb: Esc pauses, resumes and answers "no"; Enter presses
// the screen's main button; Space holds the nitro; R rescues a stuck car. They press the same buttons a tap would, so a key
// does nothing a player could not do on the screen.

#include "platform/core/object.hpp"

#include <string>
#include <vector>

namespace tolva {

class KeyboardShortcuts : public Component {
public:
    // Buttons by object name, most important first; the first one that can be pressed is.
    std::vector<std::string> onEscape{"ResumeButton", "PauseButton", "NoThanksButton", "SkipReviveButton", "No"};
    std::vector<std::string> onReturn{"GoButton",   "ChooseButtonsLayout", "NextButton", "CloseSuccessButton",
                                      "RetryButton", "Yes",                "Play"};
    // R / gamepad Y: the car back to its last checkpoint.
    std::vector<std::string> onRescue{"RescueButton"};
    // The held button Space holds down.
    std::string onSpace = "NitroButton";

    void Update() override;

private:
    bool m_holdingSpace = false;
};

// Adds the shortcuts to the scene being built.
void AddKeyboardShortcuts();

} // namespace tolva
