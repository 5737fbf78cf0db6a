/*
 * Keeps hover and press flags from pointer events and derives the button's state, tint and clicks
 * from them. The state is worked out afresh on each call, so a lock by a canvas group shows at
 * once. OnPointerClick() and Press() make the same check before the listeners run.
 */
#include "platform/ui/button.hpp"

#include "platform/ui/canvas_group.hpp"

namespace tolva {

Button::Button(const Button& other)
    : Component(other), onClick(other.onClick), interactable(other.interactable), transition(other.transition),
      colors(other.colors), targetGraphic(other.targetGraphic) {}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(*gameObject());
}

SelectionState Button::state() const {
    // The order sets the priority: a hovered and pressed button reports Pressed, and a locked one
    // reports Disabled even while m_pressed is true.
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (m_pressed) {
        return SelectionState::Pressed;
    }
    return m_hovered ? SelectionState::Highlighted : SelectionState::Normal;
}

Color Button::tintColor() const {
    if (transition == ButtonTransition::None) {
        return Color::white();
    }
    switch (state()) {
    case SelectionState::Normal:
        return colors.normalColor * colors.colorMultiplier;
    case SelectionState::Highlighted:
        return colors.highlightedColor * colors.colorMultiplier;
    case SelectionState::Pressed:
        return colors.pressedColor * colors.colorMultiplier;
    case SelectionState::Disabled:
        return colors.disabledColor * colors.colorMultiplier;
    }
    return Color::white();
}

void Button::OnPointerEnter() {
    m_hovered = true;
}

void Button::OnPointerExit() {
    m_hovered = false;
    // Leaving cancels the press, so coming back shows Highlighted until the next pointer down.
    m_pressed = false;
}

void Button::OnPointerDown() {
    if (IsInteractable()) {
        m_pressed = true;
    }
}

void Button::OnPointerUp() {
    // Unchecked, so a button locked while held is still released.
    m_pressed = false;
}

bool Button::OnPointerClick() {
    if (!IsInteractable()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

bool Button::Press() {
    if (!IsInteractable()) {
        return false;
    }
    OnPointerDown();
    OnPointerUp();
    // Nothing of this button is touched after the listeners: one of them may destroy it.
    onClick.Invoke();
    return true;
}

void Button::OnDisable() {
    // Without this reset, a button disabled while held would report Pressed when enabled again.
    m_hovered = false;
    m_pressed = false;
}

} // namespace tolva
