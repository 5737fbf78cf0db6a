#include "stunt/cam_rotation.hpp"

#include "platform/kits/drag_surface.hpp"
#include "platform/kits/follow_camera.hpp"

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
