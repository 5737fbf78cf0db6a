/*
 * Turns pointer presses on an element into Press and Release calls on a named virtual button,
 * using m_pressed to pair them.
 */
#include "platform/kits/input/on_screen_button.hpp"

#include "platform/io/log.hpp"
#include "platform/kits/input/virtual_buttons.hpp"

namespace tolva {

OnScreenButton::OnScreenButton(const OnScreenButton& other)
    : Component(other), buttonName(other.buttonName), uiElement(other.uiElement) {}

void OnScreenButton::Awake() {
    if (!uiElement) {
        uiElement = gameObject();
    }
    if (buttonName.empty()) {
        Debug::LogWarning("OnScreenButton on '" + gameObject()->name + "' has no button name");
    }
}

void OnScreenButton::OnDisable() {
    // A button hidden under a finger would otherwise stay held for good.
    PointerUp();
}

void OnScreenButton::PointerDown() {
    // A second PointerDown while held is dropped, so one PointerUp is enough to let go.
    if (m_pressed || buttonName.empty() || !isActiveAndEnabled()) {
        return;
    }
    m_pressed = true;
    VirtualButtons::Press(buttonName);
}

void OnScreenButton::PointerUp() {
    // OnDisable calls this whether or not the button is held; without a press, no release is sent.
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    VirtualButtons::Release(buttonName);
}

} // namespace tolva
