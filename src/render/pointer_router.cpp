/*
 * Translates pointer presses, moves and releases into calls on the UI model and on the driving
 * controls under them. Down records in m_pointers which wheel or button the pointer took hold of,
 * Move feeds later points to a held wheel, and Up removes the record and releases the control. The
 * primary pointer additionally drives the UI's own hover, press and release.
 */
#include "render/pointer_router.hpp"

#include "platform/core/object.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/kits/input/steering_wheel.hpp"
#include "platform/ui/ui_raycast.hpp"

namespace tolva {

namespace {

// Walks up from the hit object, so touching a label inside a button counts as touching the button.
// A null hit matches nothing.
bool IsAtOrBelow(const GameObject* hit, const GameObject* element) {
    for (const Transform* t = hit != nullptr ? hit->transform() : nullptr; t != nullptr; t = t->parent()) {
        if (t->gameObject() == element) {
            return true;
        }
    }
    return false;
}

} // namespace

OnScreenButton* PointerRouter::OnScreenButtonAt(GameObject* hit) {
    if (hit == nullptr) {
        return nullptr;
    }
    for (OnScreenButton* button : FindObjectsOfType<OnScreenButton>()) {
        // A separate element, when set, is the touch area in place of the button's own object.
        const GameObject* element = button->uiElement ? button->uiElement.get() : button->gameObject();
        if (button->isActiveAndEnabled() && IsAtOrBelow(hit, element)) {
            return button;
        }
    }
    return nullptr;
}

SteeringWheelControl* PointerRouter::SteeringWheelAt(GameObject* hit) {
    if (hit == nullptr) {
        return nullptr;
    }
    for (SteeringWheelControl* wheel : FindObjectsOfType<SteeringWheelControl>()) {
        if (wheel->isActiveAndEnabled() && IsAtOrBelow(hit, wheel->gameObject())) {
            return wheel;
        }
    }
    return nullptr;
}

void PointerRouter::Down(PointerId pointer, Vector2 canvasPoint, bool primary) {
    if (m_pointers.count(pointer) != 0) {
        // A down we never saw the end of: finish it first.
        Up(pointer, canvasPoint, primary);
    }
    if (primary) {
        PointerMoveAt(canvasPoint);
        PointerDownAt(canvasPoint);
    }
    Held held;
    GameObject* hit = UIRaycast(canvasPoint);
    // The wheel is asked first, so a pointer holds a wheel or a button, not both.
    if (SteeringWheelControl* wheel = SteeringWheelAt(hit)) {
        held.wheel = wheel;
        wheel->PointerDown(canvasPoint);
    } else if (OnScreenButton* button = OnScreenButtonAt(hit)) {
        held.button = button;
        button->PointerDown();
    }
    // Stored even when no control was hit, so isDown also holds for a pointer pressed on nothing.
    m_pointers[pointer] = held;
}

void PointerRouter::Move(PointerId pointer, Vector2 canvasPoint, bool primary) {
    if (primary) {
        PointerMoveAt(canvasPoint);
    }
    auto it = m_pointers.find(pointer);
    if (it != m_pointers.end()) {
        if (SteeringWheelControl* wheel = it->second.wheel.get()) {
            wheel->PointerMove(canvasPoint);
        }
    }
}

void PointerRouter::Up(PointerId pointer, Vector2 canvasPoint, bool primary) {
    if (primary) {
        PointerUpAt(canvasPoint);
    }
    auto it = m_pointers.find(pointer);
    if (it == m_pointers.end()) {
        return;
    }
    // Copied because the erase destroys the entry.
    const Held held = it->second;
    m_pointers.erase(it);
    Release(held, pointer);
}

void PointerRouter::Release(const Held& held, PointerId pointer) {
    if (SteeringWheelControl* wheel = held.wheel.get()) {
        wheel->PointerUp();
    }
    if (OnScreenButton* button = held.button.get()) {
        // Two thumbs on one button: it stays down until the last one lifts.
        for (const auto& [other, state] : m_pointers) {
            if (other != pointer && state.button.get() == button) {
                return;
            }
        }
        button->PointerUp();
    }
}

void PointerRouter::CancelAll() {
    // With the map emptied first, Release finds no other holder to keep a button down; a button
    // under two thumbs gets two PointerUp calls.
    const auto pointers = m_pointers;
    m_pointers.clear();
    for (const auto& [pointer, held] : pointers) {
        Release(held, pointer);
    }
    // A release far from everything lets a pressed button go without clicking it.
    const Vector2 nowhere{-1e6f, -1e6f};
    PointerUpAt(nowhere);
    PointerMoveAt(nowhere);
    ResetPointer();
}

} // namespace tolva
