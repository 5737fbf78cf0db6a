#pragma once

#include "platform/core/object.hpp"

#include <string>

namespace tolva {

// Binds an on-screen element to a virtual button: pressing the element holds the button down. The UI's
// pointer handling calls PointerDown and PointerUp; the game reads the button through VirtualButtons.
class OnScreenButton : public Component {
public:
    OnScreenButton() = default;
    // A copy starts released: the press belongs to the pointer on the original.
    OnScreenButton(const OnScreenButton& other);

    std::string buttonName;    // the virtual button it holds ("LEFT", "RIGHT", ...)
    Ref<GameObject> uiElement; // the element the pointer presses; this object when unset

    void Awake() override;
    void OnDisable() override;
    void Refs(RefVisitor& visitor) override { visitor(uiElement); }

    void PointerDown();
    void PointerUp();
    bool isPressed() const { return m_pressed; }

private:
    bool m_pressed = false;
};

} // namespace tolva
