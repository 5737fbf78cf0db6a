#pragma once

#include "platform/core/object.hpp"
#include "platform/physics/physics.hpp"

namespace tolva {

class Rigidbody;

// Keeps a vehicle turned towards the track below it while it is in the air: once it has been at least
// safeDistance above the surface for initialDelay, it freezes the body's rotation and eases the vehicle
// towards the slope under it; back near the ground it lets physics turn it again.
class AngleAdjuster : public Component {
public:
    enum class UpdateMode : int { Update = 0, FixedUpdate = 1, LateUpdate = 2 };

    Ref<GameObject> carDirection; // pose helper below the vehicle; made at start when unset
    float initialDelay = 1.0f;    // seconds above safeDistance before aligning starts
    float adjustSpeed = 5.0f;     // easing factor per second
    float safeDistance = 1.5f;    // metres above the surface
    LayerMask detectionLayer;     // what the ray can hit: the track
    UpdateMode updateMode = UpdateMode::Update;
    bool isDebug = false;

    RaycastHit hitInfo;
    float leftAngle = 0.0f;    // roll correction of the last step, degrees
    float forwardAngle = 0.0f; // pitch correction of the last step, degrees
    float maxRayLength = 100.0f;
    float delayBefore = 0.0f; // seconds spent above safeDistance so far
    Quaternion targetRotation = Quaternion::identity();
    Ref<Rigidbody> _Rigid;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void Refs(RefVisitor& visitor) override { visitor(carDirection, _Rigid); }

private:
    void Align(float step);
};

} // namespace tolva
