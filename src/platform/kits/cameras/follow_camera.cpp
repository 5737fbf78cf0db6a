#include "platform/kits/cameras/follow_camera.hpp"

#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/physics.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {
namespace {

// The share of the way to go covered in dt at `rate` per second, the same at any frame rate.
float Settle(float rate, float dt) {
    return rate <= 0.0f ? 1.0f : 1.0f - std::exp(-rate * dt);
}

// A measured speed this jumpy (physics steps and frames do not line up) is eased before it is used.
constexpr float kSpeedSmoothing = 6.0f;

} // namespace

void FollowCamera::LateUpdate() {
    State& s = m_state;
    if (VehicleKitSettings::PlayerOutOfPlay()) {
        // Stay where we are; the target's movement meanwhile is not speed.
        s.hasLastTargetPosition = false;
        return;
    }
    GameObject* followed = target.get();
    if (followed == nullptr || followed->isDestroyed()) {
        return;
    }
    const float dt = Time::deltaTime();
    const Transform* targetTransform = followed->transform();
    const Vector3 targetPosition = targetTransform->position();

    // Speed, for the field of view.
    if (velocitySource) {
        s.speed = Mathf::LerpUnclamped(s.speed, velocitySource().magnitude(), Settle(kSpeedSmoothing, dt));
    } else if (s.hasLastTargetPosition && dt > 0.0f) {
        const float measured = Vector3::Distance(targetPosition, s.lastTargetPosition) / dt;
        s.speed = Mathf::LerpUnclamped(s.speed, measured, Settle(kSpeedSmoothing, dt));
    }
    s.lastTargetPosition = targetPosition;
    s.hasLastTargetPosition = true;

    s.heading = Heading(*targetTransform, s.heading);
    const Vector3 targetUp = targetTransform->up();
    s.frameShare = Mathf::LerpUnclamped(s.frameShare, followTargetFrame && mode == Mode::Chase ? 1.0f : 0.0f,
                                        s.hasPose ? Settle(targetFrameSmoothing, dt) : 1.0f);

    // The view's up: the world's, or the target's own while riding in its frame.
    Vector3 viewUp = Vector3::LerpUnclamped(Vector3::up(), targetUp, s.frameShare);
    viewUp = viewUp.sqrMagnitude() > 1e-4f ? viewUp.normalized() : Vector3::up();
    const Vector3 aim = targetPosition + viewUp * lookAtHeight;
    Vector3 desiredPosition;
    if (mode == Mode::Orbit) {
        if (dragSurface) {
            const Vector2 drag = dragSurface->dragDelta();
            orbitX += drag.x * orbitSensitivity;
            orbitY -= drag.y * orbitSensitivity;
        }
        if (s.orbitFrame == Time::frameCount()) {
            orbitX += orbitSpeed * dt;
        }
        orbitX = Mathf::Repeat(orbitX, 360.0f);
        orbitY = Mathf::Clamp(orbitY, minimumOrbitY, maximumOrbitY);
        const Quaternion around = Quaternion::Euler(orbitY, s.heading + angleOffset + orbitX, 0.0f);
        desiredPosition = aim - around * Vector3::forward() * distance;
    } else {
        // Upright: behind on the target's heading, tilted with its slope within maximumPitch.
        const Vector3 forward = targetTransform->forward();
        const float horizontal = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        const float slope = std::atan2(-forward.y, horizontal) * Mathf::Rad2Deg;
        const float pitch = Mathf::Clamp(slope, -maximumPitch, maximumPitch);
        const Quaternion behind = Quaternion::Euler(pitch, s.heading, 0.0f);
        const Vector3 upright = -(behind * Vector3::forward()) * distance + Vector3::up() * height;
        const Vector3 ridden = -forward * distance + targetUp * height;
        desiredPosition = targetPosition + Vector3::LerpUnclamped(upright, ridden, s.frameShare);
    }

    const Vector3 desiredOffset = desiredPosition - targetPosition;
    if (!s.hasPose) {
        s.offset = desiredOffset;
        s.rotation = Quaternion::LookRotation(aim - desiredPosition, viewUp);
        s.pivotPosition = m_pivotPosition;
        s.pivotRotation = m_pivotRotation;
        s.sightDistance = -1.0f;
        s.hasPose = true;
    } else {
        s.offset = Vector3::LerpUnclamped(s.offset, desiredOffset, Settle(positionSmoothing, dt));
    }
    const Vector3 rigPosition = targetPosition + s.offset;
    const Vector3 look = aim - rigPosition;
    if (look.sqrMagnitude() > 1e-8f) {
        s.rotation =
            Quaternion::Slerp(s.rotation, Quaternion::LookRotation(look, viewUp), Settle(rotationSmoothing, dt));
    }
    const float pivotShare = Settle(pivotSmoothing, dt);
    s.pivotPosition = Vector3::LerpUnclamped(s.pivotPosition, m_pivotPosition, pivotShare);
    s.pivotRotation = Quaternion::Slerp(s.pivotRotation, m_pivotRotation, pivotShare);
    const Vector3 posed = rigPosition + s.rotation * s.pivotPosition;
    // Above the target as the view stands: round a loop that is the target's own up, but a car lying on
    // its roof would put the start of the line inside the road and pull the camera into the car.
    const Vector3 placed = ClearSight(targetPosition + viewUp * sightOriginHeight, posed, dt);
    Quaternion facing = s.rotation * s.pivotRotation;
    if (s.pulledIn && (aim - placed).sqrMagnitude() > 1e-6f) {
        // Close in, the car is what there is to see.
        facing = Quaternion::LookRotation(aim - placed, viewUp);
    }
    transform()->SetPositionAndRotation(placed, facing);

    // Field of view.
    float wanted = fixedFieldOfView;
    if (!useFixedFieldOfView) {
        const float share = speedForMaximumFieldOfView > 0.0f ? s.speed / speedForMaximumFieldOfView : 1.0f;
        wanted = Mathf::Lerp(minimumFieldOfView, maximumFieldOfView, share);
    }
    Camera* driven = camera();
    if (!s.hasFieldOfView) {
        s.fieldOfView = driven != nullptr ? driven->fieldOfView : wanted;
        s.hasFieldOfView = true;
    }
    s.fieldOfView = Mathf::LerpUnclamped(s.fieldOfView, wanted, Settle(fieldOfViewSmoothing, dt));
    if (driven != nullptr) {
        driven->fieldOfView = s.fieldOfView;
    }
}

float FollowCamera::Heading(const Transform& followed, float last) const {
    // From the target's forward on the ground plane, so flips do not roll the view. Upside down (over
    // the top of a loop) the forward points back the way the car came: of it and its reverse, the
    // heading nearer the last one is the one the car keeps. Pointing straight up or down, the last stays.
    const Vector3 forward = followed.forward();
    if (forward.x * forward.x + forward.z * forward.z <= 1e-6f) {
        return last;
    }
    const float ahead = std::atan2(forward.x, forward.z) * Mathf::Rad2Deg;
    if (followed.up().y >= 0.0f) {
        return ahead;
    }
    const float reverse = std::atan2(-forward.x, -forward.z) * Mathf::Rad2Deg;
    return std::fabs(Mathf::DeltaAngle(last, ahead)) <= std::fabs(Mathf::DeltaAngle(last, reverse)) ? ahead
                                                                                                   : reverse;
}

Vector3 FollowCamera::ClearSight(const Vector3& sightOrigin, const Vector3& wanted, float dt) {
    State& s = m_state;
    const Vector3 line = wanted - sightOrigin;
    const float full = line.magnitude();
    if (obstructionMask == 0 || full < 1e-4f) {
        s.pulledIn = false;
        s.sightDistance = -1.0f;
        return wanted;
    }
    const Vector3 direction = line / full;
    // Out again gently once the line clears, so the view does not pump at the edge of a wall.
    float allowed = s.sightDistance < 0.0f ? full
                                           : Mathf::LerpUnclamped(s.sightDistance, full, Settle(pullOutSmoothing, dt));
    RaycastHit hit;
    if (Physics::Raycast(sightOrigin, direction, full + obstructionMargin, obstructionMask, hit)) {
        allowed = std::min(allowed, std::max(hit.distance - obstructionMargin, 0.0f));
    }
    if (allowed >= full - 1e-3f) {
        s.pulledIn = false;
        s.sightDistance = -1.0f;
        return wanted;
    }
    s.pulledIn = true;
    s.sightDistance = allowed;
    return sightOrigin + direction * allowed;
}

void FollowCamera::SetTarget(GameObject* newTarget) {
    target = newTarget;
    m_state.hasPose = false;
    m_state.hasLastTargetPosition = false;
    m_state.speed = 0.0f;
}

void FollowCamera::SetFixedFieldOfView(float degrees) {
    fixedFieldOfView = degrees;
    useFixedFieldOfView = true;
}

void FollowCamera::ReleaseFixedFieldOfView() {
    useFixedFieldOfView = false;
}

void FollowCamera::SetPivot(const Vector3& localPosition, const Quaternion& localRotation) {
    m_pivotPosition = localPosition;
    m_pivotRotation = Quaternion::Normalize(localRotation);
}

void FollowCamera::Orbit(float speed) {
    orbitSpeed = speed;
    m_state.orbitFrame = Time::frameCount();
}

Camera* FollowCamera::camera() const {
    return gameObject()->GetComponentInChildren<Camera>(true);
}

void FollowCamera::SetCameraEnabled(bool enabled) {
    if (Camera* driven = camera()) {
        driven->SetEnabled(enabled);
    }
}

bool FollowCamera::cameraEnabled() const {
    const Camera* driven = camera();
    return driven != nullptr && driven->enabled();
}

} // namespace tolva
