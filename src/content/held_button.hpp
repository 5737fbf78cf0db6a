#pragma once

// A button that is held rather than clicked (the nitro button): it reports the press and the release as
// two events. The window reaches it through the on-screen button on the same object, which every pointer
// (a second thumb too) can hold; autoplay and tests press and release it directly.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/ui_event.hpp"

namespace tolva {

class OnScreenButton;

class HeldButton : public Component {
public:
    HeldButton() = default;
    // A copy has the configuration and the bound listeners; it starts released.
    HeldButton(const HeldButton& other);

    UIEvent onPointerDown;
    UIEvent onPointerUp;
    // Tinted while held; optional.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor = Color::FromBytes(200, 200, 200);

    void Update() override;
    void OnDisable() override;
    void Refs(RefVisitor& visitor) override { visitor(onPointerDown, onPointerUp, targetGraphic); }

    // A press by code (autoplay, tests): held until PointerUp. Does nothing while hidden or disabled.
    void PointerDown();
    void PointerUp();
    bool isHeld() const { return m_held; }

private:
    // Held by code or by a pointer on the on-screen button.
    bool HeldNow() const;
    void Refresh();

    bool m_heldByCode = false;
    bool m_held = false;
};

} // namespace tolva
