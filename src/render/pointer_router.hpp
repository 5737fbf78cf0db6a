#pragma once

// Pointers (the mouse and each finger) against the UI model. The primary pointer presses buttons and
// focuses input fields through the UI's hit test; every pointer can hold on-screen driving buttons and
// turn the steering wheel, so a thumb on the gas and one on a steering arrow both count.

#include "platform/core/math.hpp"
#include "platform/core/ref.hpp"

#include <cstdint>
#include <map>

namespace tolva {

class GameObject;
class OnScreenButton;
class SteeringWheelControl;

class PointerRouter {
public:
    using PointerId = std::int64_t;
    static constexpr PointerId kMouse = -1;

    // Points are in reference-canvas pixels (1920 x 1080, origin bottom left).
    void Down(PointerId pointer, Vector2 canvasPoint, bool primary);
    // A pointer that is not down (the mouse hovering) only moves the hover of buttons.
    void Move(PointerId pointer, Vector2 canvasPoint, bool primary);
    void Up(PointerId pointer, Vector2 canvasPoint, bool primary);
    // Lets go of everything (the window lost focus, the scene changed under the fingers).
    void CancelAll();

    bool isDown(PointerId pointer) const { return m_pointers.count(pointer) != 0; }

    // The on-screen control whose element was hit, if any.
    static OnScreenButton* OnScreenButtonAt(GameObject* hit);
    static SteeringWheelControl* SteeringWheelAt(GameObject* hit);

private:
    struct Held {
        Ref<OnScreenButton> button;
        Ref<SteeringWheelControl> wheel;
    };
    void Release(const Held& held, PointerId pointer);

    std::map<PointerId, Held> m_pointers;
};

} // namespace tolva
