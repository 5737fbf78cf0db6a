#pragma once

#include "platform/core/object.hpp"
#include "platform/physics/physics.hpp"

namespace tolva {

// Keeps a scene object turned towards whatever surface lies straight below it, whenever the ray finds
// one: no height, delay, body or game-state conditions.
class StickMan : public Component {
public:
    enum class UpdateMode : int { Update = 0, FixedUpdate = 1, LateUpdate = 2 };

    Ref<GameObject> carDirection; // pose helper below the object; made at start when unset
    float adjustSpeed = 5.0f;     // easing factor per second
    LayerMask detectionLayer;
    UpdateMode updateMode = UpdateMode::Update;
    bool isDebug = false;

    RaycastHit hitInfo;
    float leftAngle = 0.0f;
    float forwardAngle = 0.0f;
    float maxRayLength = 100.0f;
    Quaternion targetRotation = Quaternion::identity();

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void Refs(RefVisitor& visitor) override { visitor(carDirection); }

private:
    void Align(float step);
};

} // namespace tolva
