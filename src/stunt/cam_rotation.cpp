/*
 * While the drag surface exists and is not pressed, each frame passes speed to the camera's orbit;
 * a press pauses it.
 */
#include "stunt/cam_rotation.hpp"

#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/input/drag_surface.hpp"

namespace tolva {

void CamRotation::Start() {
    mobileUIDrag = GetComponent<DragSurface>();
}

void CamRotation::Update() {
    if (mobileUIDrag && !mobileUIDrag->isPressed() && cC_Camera) {
        cC_Camera->Orbit(speed);
    }
}

} // namespace tolva
