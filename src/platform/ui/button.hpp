#pragma once

// A pressable UI element. The window, autoplay and tests all press it through the same entry points,
// so a button that a player could not press (not interactable, hidden, disabled) cannot be pressed by
// them either. Code that calls `onClick.Invoke()` directly bypasses those checks on purpose.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/ui_event.hpp"

namespace tolva {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };
enum class ButtonTransition { None, ColorTint };

// The tints of the target graphic per state.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor = Color::FromBytes(245, 245, 245);
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);
    float colorMultiplier = 1.0f;
};

class Button : public Component {
public:
    Button() = default;
    // A copy has the configuration and the bound listeners, not the pointer state of the original.
    Button(const Button& other);

    UIEvent onClick;
    bool interactable = true;
    ButtonTransition transition = ButtonTransition::ColorTint;
    ColorBlock colors;
    // The image that the renderer tints by state.
    Ref<Image> targetGraphic;

    // Interactable, enabled, on an active object, and not locked by a canvas group.
    bool IsInteractable() const;
    SelectionState state() const;
    // The tint the renderer multiplies into the target graphic's colour.
    Color tintColor() const;

    // Pointer entry points (the window, through the hit test).
    void OnPointerEnter();
    void OnPointerExit();
    void OnPointerDown();
    void OnPointerUp();
    // True when the click went through to onClick.
    bool OnPointerClick();
    // A whole click, for autoplay: down, up, click, with the same checks. True when it went through.
    bool Press();

    void OnDisable() override;
    void Refs(RefVisitor& visitor) override { visitor(targetGraphic, onClick); }

private:
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace tolva
