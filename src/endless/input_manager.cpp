/*
 * Samples both directions once per frame and turns each sample into a flag that PlayerControl
 * reads in its own Update. Read picks the device, and Request decides by spending the one
 * countdown. The first component to wake becomes the shared instance and gives up the place when
 * destroyed.
 */
#include "endless/input_manager.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/kits/input/virtual_buttons.hpp"

namespace tolva {

void InputManager::Awake() {
    if (!s_instance || s_instance->isDestroyed()) {
        s_instance = this;
    }
}

void InputManager::Update() {
    const Source leftSource = Read(true);
    const Source rightSource = Read(false);
    left = Request(leftSource);
    right = Request(rightSource);
    if (!leftSource.held && !rightSource.held) {
        right = false;
        inputCheckDelay = nextInputCheckDelay;
    }
}

void InputManager::OnDestroy() {
    if (s_instance.get() == this) {
        s_instance = nullptr;
    }
}

InputManager::Source InputManager::Read(bool leftSource) const {
    if (keyboardControls) {
        const KeyCode key = leftSource ? KeyCode::LeftArrow : KeyCode::RightArrow;
        return {Input::GetKeyDown(key), Input::GetKeyUp(key), Input::GetKey(key)};
    }
    const char* button = leftSource ? "LEFT" : "RIGHT";
    return {VirtualButtons::GetButtonDown(button), VirtualButtons::GetButtonUp(button), VirtualButtons::GetButton(button)};
}

bool InputManager::Request(const Source& source) {
    if (source.down) {
        return true;
    }
    // The press frame has already returned without spending time. With a 0.1 s interval and 0.03 s
    // frames the countdown goes 0.07, 0.04, 0.01, -0.02, so the fourth held frame after the press
    // repeats.
    if (!source.up && source.held) {
        inputCheckDelay -= Time::deltaTime();
        if (inputCheckDelay <= 0.0f) {
            inputCheckDelay = nextInputCheckDelay;
            return true;
        }
    }
    return false;
}

} // namespace tolva
