#pragma once

#include "platform/core/object.hpp"

namespace tolva {

class DragSurface;
class FollowCamera;

// Keeps an orbiting camera turning slowly around the car whenever the player is not dragging it.
class CamRotation : public Component {
public:
    Ref<FollowCamera> cC_Camera;
    float speed = 5.0f;            // degrees per second handed to the camera's orbit
    Ref<DragSurface> mobileUIDrag; // found at start, on this object

    void Start() override;
    void Update() override;
    void Refs(RefVisitor& visitor) override { visitor(cC_Camera, mobileUIDrag); }
};

} // namespace tolva
