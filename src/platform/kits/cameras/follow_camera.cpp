#include "platform/kits/cameras/follow_camera.hpp"

#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"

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

    // Heading from the target's forward on the ground plane, so loops and flips do not roll the view;
    // pointing straight up or down, the last heading stays.
    const Vector3 forward = targetTransform->forward();
    if (forward.x * forward.x + forward.z * forward.z > 1e-6f) {
        s.heading = std::atan2(forward.x, forward.z) * Mathf::Rad2Deg;
    }

    const Vector3 aim = targetPosition + Vector3::up() * lookAtHeight;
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
        const Quaternion behind = Quaternion::Euler(0.0f, s.heading, 0.0f);
        desiredPosition = targetPosition - behind * Vector3::forward() * distance + Vector3::up() * height;
    }

    const Vector3 desiredOffset = desiredPosition - targetPosition;
    if (!s.hasPose) {
        s.offset = desiredOffset;
        s.rotation = Quaternion::LookRotation(aim - desiredPosition, Vector3::up());
        s.pivotPosition = m_pivotPosition;
        s.pivotRotation = m_pivotRotation;
        s.hasPose = true;
    } else {
        s.offset = Vector3::LerpUnclamped(s.offset, desiredOffset, Settle(positionSmoothing, dt));
    }
    const Vector3 rigPosition = targetPosition + s.offset;
    const Vector3 look = aim - rigPosition;
    if (look.sqrMagnitude() > 1e-8f) {
        s.rotation =
            Quaternion::Slerp(s.rotation, Quaternion::LookRotation(look, Vector3::up()), Settle(rotationSmoothing, dt));
    }
    const float pivotShare = Settle(pivotSmoothing, dt);
    s.pivotPosition = Vector3::LerpUnclamped(s.pivotPosition, m_pivotPosition, pivotShare);
    s.pivotRotation = Quaternion::Slerp(s.pivotRotation, m_pivotRotation, pivotShare);
    transform()->SetPositionAndRotation(rigPosition + s.rotation * s.pivotPosition, s.rotation * s.pivotRotation);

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
    return GetComponentInChildren<Camera>(true);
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
