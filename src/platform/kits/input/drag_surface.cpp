/*
 * Merges drags reported by the UI with pointer movement it reads itself into one delta per Update.
 * OnDrag only queues; the next Update takes the queue, adds the pointer's movement and scales the
 * sum, which then stands until the following Update or OnDisable.
 */
#include "platform/kits/input/drag_surface.hpp"

#include "platform/core/input.hpp"

namespace tolva {

DragSurface::DragSurface(const DragSurface& other)
    : Component(other), readPointer(other.readPointer), area(other.area), sensitivity(other.sensitivity) {}

void DragSurface::Update() {
    Vector2 delta = m_queued;
    m_draggedThisFrame = m_queuedDrag;
    m_queued = Vector2::zero();
    m_queuedDrag = false;

    if (readPointer) {
        const Vector2 pointer = Input::mousePosition();
        const bool inArea = area.width <= 0.0f || area.height <= 0.0f || area.Contains(pointer);
        if (Input::GetMouseButtonDown(0) && inArea) {
            m_pointerHeld = true;
            // The press only sets the starting point, so the pointer's jump to it adds no drag.
            m_lastPointer = pointer;
        } else if (m_pointerHeld && Input::GetMouseButton(0)) {
            // A drag that started on the surface keeps turning the camera when it leaves the area.
            delta += pointer - m_lastPointer;
            m_draggedThisFrame = m_draggedThisFrame || pointer != m_lastPointer;
            m_lastPointer = pointer;
        }
        if (!Input::GetMouseButton(0)) {
            m_pointerHeld = false;
        }
    }
    // Scaling comes last, so both sources share it: at sensitivity 0.5, queued (4, 0) plus pointer
    // movement (6, 0) gives (5, 0).
    m_frameDelta = delta * sensitivity;
}

void DragSurface::OnDisable() {
    m_queued = Vector2::zero();
    m_queuedDrag = false;
    m_frameDelta = Vector2::zero();
    m_draggedThisFrame = false;
    m_pointerHeld = false;
    m_uiHeld = false;
}

void DragSurface::OnPointerDown() {
    m_uiHeld = true;
}

void DragSurface::OnDrag(Vector2 delta) {
    m_queued += delta;
    m_queuedDrag = true;
}

void DragSurface::OnPointerUp() {
    m_uiHeld = false;
}

} // namespace tolva
