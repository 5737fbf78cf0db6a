#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace tolva {

// An invisible surface the player drags to turn the orbit camera. It reads the pointer (button 0)
// itself, or takes drags from the UI through OnPointerDown / OnDrag / OnPointerUp, and hands out one
// drag delta per frame in reference-canvas pixels.
class DragSurface : public Component {
public:
    DragSurface() = default;
    // A copy starts untouched.
    DragSurface(const DragSurface& other);

    bool readPointer = true; // follow the pointer's primary button on its own
    Rect area;               // where a press counts, in reference-canvas pixels; empty means the whole screen
    float sensitivity = 1.0f;

    void Update() override;
    void OnDisable() override;

    // For the windowed UI and tests; a drag shows in the next frame's dragDelta.
    void OnPointerDown();
    void OnDrag(Vector2 delta);
    void OnPointerUp();

    // This frame's drag, scaled by `sensitivity`.
    Vector2 dragDelta() const { return m_frameDelta; }
    // The surface is held (or was dragged this frame).
    bool isPressed() const { return m_pointerHeld || m_uiHeld || m_draggedThisFrame; }

private:
    Vector2 m_queued;
    bool m_queuedDrag = false;
    Vector2 m_frameDelta;
    bool m_draggedThisFrame = false;
    bool m_pointerHeld = false;
    bool m_uiHeld = false;
    Vector2 m_lastPointer;
};

} // namespace tolva
