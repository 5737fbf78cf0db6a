/*
 * Turns the object in one of three frame callbacks, picked by updateMode, so a single Align runs
 * per step. Align measures the slope on the helper pose, then eases the object towards it; when
 * the ray misses, the object keeps its rotation.
 */
#include "stunt/stick_man.hpp"

#include "platform/core/engine.hpp"

namespace tolva {

namespace {

constexpr float kLookAhead = 5.0f;
constexpr float kRightAngle = 90.0f;

} // namespace

void StickMan::Start() {
    if (!carDirection) {
        GameObject* pose = GameObject::Create("CarDirection", transform());
        pose->transform()->SetLocalPosition(Vector3::zero());
        pose->transform()->SetLocalEulerAngles(Vector3::zero());
        carDirection = pose;
    }
}

void StickMan::FixedUpdate() {
    if (updateMode == UpdateMode::FixedUpdate) {
        Align(Time::fixedDeltaTime());
    }
}

void StickMan::Update() {
    if (updateMode == UpdateMode::Update) {
        Align(Time::deltaTime());
    }
}

void StickMan::LateUpdate() {
    if (updateMode == UpdateMode::LateUpdate) {
        Align(Time::deltaTime());
    }
}

void StickMan::Align(float step) {
    if (!carDirection) {
        return;
    }
    Transform* self = transform();
    Transform* pose = carDirection->transform();
    const Vector3 origin = self->position();
    // Re-aims the helper along the object's heading each time, so earlier corrections do not pile
    // up.
    pose->LookAt(origin + self->forward() * kLookAhead);
    if (!Physics::Raycast(origin, Vector3::down(), maxRayLength, detectionLayer, hitInfo)) {
        return;
    }
    leftAngle = Vector3::Angle(self->right(), hitInfo.normal) - kRightAngle;
    // A surface rising 10 degrees ahead gives 100 - 90 = 10, taken off the pitch below; level
    // ground gives 0.
    forwardAngle = Vector3::Angle(pose->forward(), hitInfo.normal) - kRightAngle;
    const Vector3 euler = pose->eulerAngles();
    pose->SetEulerAngles({euler.x - forwardAngle, euler.y, euler.z - leftAngle});
    targetRotation = Quaternion::LookRotation(pose->forward(), Vector3::up());
    // A step of 0.02 at speed 5 covers a tenth of the remaining turn; the clamp keeps long steps
    // from overshooting.
    self->SetRotation(Quaternion::Lerp(self->rotation(), targetRotation, Mathf::Clamp01(step * adjustSpeed)));
}

} // namespace tolva
