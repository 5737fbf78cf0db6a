#include "content/held_button.hpp"

#include "platform/kits/input/on_screen_button.hpp"

namespace tolva {

HeldButton::HeldButton(const HeldButton& other)
    : Component(other), onPointerDown(other.onPointerDown), onPointerUp(other.onPointerUp),
      targetGraphic(other.targetGraphic), normalColor(other.normalColor), pressedColor(other.pressedColor) {}

void HeldButton::Update() {
    // The window holds the on-screen button, not this component: follow it once a frame.
    Refresh();
}

void HeldButton::OnDisable() {
    // Hidden under a finger (a crash hides the controls): let go, or nitro would burn on unheld.
    m_heldByCode = false;
    if (m_held) {
        m_held = false;
        if (targetGraphic) {
            targetGraphic->color = normalColor;
        }
        onPointerUp.Invoke();
    }
}

void HeldButton::PointerDown() {
    if (!isActiveAndEnabled()) {
        return;
    }
    m_heldByCode = true;
    Refresh();
}

void HeldButton::PointerUp() {
    m_heldByCode = false;
    Refresh();
}

bool HeldButton::HeldNow() const {
    if (m_heldByCode) {
        return true;
    }
    const OnScreenButton* pointer = GetComponent<OnScreenButton>();
    return pointer != nullptr && pointer->isPressed();
}

void HeldButton::Refresh() {
    const bool held = isActiveAndEnabled() && HeldNow();
    if (held == m_held) {
        return;
    }
    m_held = held;
    if (targetGraphic) {
        targetGraphic->color = held ? pressedColor : normalColor;
    }
    // Last: a listener may hide this button.
    (held ? onPointerDown : onPointerUp).Invoke();
}

} // namespace tolva
