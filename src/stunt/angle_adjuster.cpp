/*
 * Levels a vehicle out over the track while it is high in the air. The three update callbacks all
 * lead to Align, and updateMode lets one of them through, with the time step that belongs to it.
 * Align measures the height with a ray straight down and counts the time spent high up. It then
 * works out the wanted attitude on the carDirection object before easing the vehicle towards it.
 */
#include "stunt/angle_adjuster.hpp"

#include "core/game_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/rigidbody.hpp"

namespace tolva {

namespace {

// The pose helper looks this far ahead of the vehicle.
constexpr float kLookAhead = 5.0f;
// Two degrees more than a right angle, so the vehicle lands with its nose slightly down.
constexpr float kForwardRightAngle = 92.0f;
constexpr float kRightAngle = 90.0f;

} // namespace

void AngleAdjuster::Start() {
    if (!carDirection) {
        GameObject* pose = GameObject::Create("CarDirection", transform());
        pose->transform()->SetLocalPosition(Vector3::zero());
        pose->transform()->SetLocalEulerAngles(Vector3::zero());
        carDirection = pose;
    }
    _Rigid = GetComponent<Rigidbody>();
}

void AngleAdjuster::FixedUpdate() {
    if (updateMode == UpdateMode::FixedUpdate) {
        Align(Time::fixedDeltaTime());
    }
}

void AngleAdjuster::Update() {
    if (updateMode == UpdateMode::Update) {
        Align(Time::deltaTime());
    }
}

void AngleAdjuster::LateUpdate() {
    if (updateMode == UpdateMode::LateUpdate) {
        Align(Time::deltaTime());
    }
}

void AngleAdjuster::Align(float step) {
    if (!carDirection || GameManager::Instance().isFinished) {
        return;
    }
    Transform* vehicle = transform();
    Transform* pose = carDirection->transform();
    const Vector3 origin = vehicle->position();
    pose->LookAt(origin + vehicle->forward() * kLookAhead);

    const bool hit = Physics::Raycast(origin, Vector3::down(), maxRayLength, detectionLayer, hitInfo);
    // A ray that hits nothing is treated like ground close by: rotation is released and the wait
    // starts again from zero.
    if (!hit || Vector3::Distance(origin, hitInfo.point) < safeDistance) {
        if (_Rigid) {
            _Rigid->constraints = _Rigid->constraints & ~RigidbodyConstraints::FreezeRotation;
        }
        delayBefore = 0.0f;
        return;
    }
    if (delayBefore >= initialDelay) {
        if (_Rigid) {
            _Rigid->constraints = _Rigid->constraints | RigidbodyConstraints::FreezeRotation;
        }
        leftAngle = Vector3::Angle(vehicle->right(), hitInfo.normal) - kRightAngle;
        // With the nose 10 degrees up over flat ground the angle to the normal is 80, so
        // forwardAngle is -12 and the pitch goes from -10 to 2.
        forwardAngle = Vector3::Angle(pose->forward(), hitInfo.normal) - kForwardRightAngle;
        const Vector3 euler = pose->eulerAngles();
        pose->SetEulerAngles({euler.x - forwardAngle, euler.y, euler.z - leftAngle});
        targetRotation = Quaternion::LookRotation(pose->forward(), Vector3::up());
        vehicle->SetRotation(Quaternion::Lerp(vehicle->rotation(), targetRotation, Mathf::Clamp01(step * adjustSpeed)));
    }
    // Counted after the test above: with a delay of 1 and steps of 0.25, four calls wait and the
    // fifth aligns.
    delayBefore += step;
}

} // namespace tolva
