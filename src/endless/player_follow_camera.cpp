/*
 * Places the rig behind the car each frame, eases the field of view and runs the camera shakes.
 * LateUpdate finds the car by tag when it has no target and follows it from the next frame on.
 * PlayerControl asks for the hit shake, while PlayerFx starts and stops the booster shake; both
 * kinds share the single handle _shakerInstance.
 */
#include "endless/player_follow_camera.hpp"

#include "core/tags.hpp"
#include "endless/gameplay_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

namespace tolva {

namespace {

CameraShakeParameters Shake(ShakeType type, float strength, float roughness, const Vector3& rotationInfluence) {
    CameraShakeParameters p;
    p.shakeType = type;
    p.strength = strength;
    p.roughness = roughness;
    p.fadeInTime = 0.1f;
    p.fadeOutTime = 0.1f;
    p.positionInfluence = {1.0f, 1.0f, 1.0f};
    p.rotationInfluence = rotationInfluence;
    return p;
}

// A jolt for each hit, and a light tremble for as long as the booster runs.
CameraShakeParameters HitShake() {
    return Shake(ShakeType::OneShot, 1.0f, 50.0f, {10.0f, 10.0f, 10.0f});
}

CameraShakeParameters BoosterShake() {
    return Shake(ShakeType::Sustained, 0.1f, 20.0f, {0.3f, 0.3f, 0.0f});
}

} // namespace

// Leaves out _shakerInstance and shakeInProcess on purpose: a copied true flag would make
// StartCameraShakeSustained return at once. A new field must be added to this list, or copies get
// its default.
PlayerFollowCamera::PlayerFollowCamera(const PlayerFollowCamera& other)
    : Component(other), target(other.target), height(other.height), distance(other.distance),
      yawAngle(other.yawAngle), minFov(other.minFov), maxFov(other.maxFov), currentFov(other.currentFov),
      defaultPosX(other.defaultPosX), _camera(other._camera), _shaker(other._shaker) {}

void PlayerFollowCamera::Awake() {
    defaultPosX = transform()->position().x;
    _camera = GetComponentInChildren<Camera>();
    _shaker = GetComponentInChildren<CameraShaker>();
}

void PlayerFollowCamera::LateUpdate() {
    if (!target) {
        FindTarget();
        Debug::Log("hi");
        return;
    }
    const Vector3 t = target->position();
    transform()->SetPosition({defaultPosX, t.y + height, t.z - distance});
    transform()->SetRotation(Quaternion::Euler(yawAngle, 0.0f, 0.0f));
    const GameplayController* controller = GameplayController::Instance();
    // currentFov is the goal, not the angle in use. Each frame covers a share of the remaining
    // gap: with 0.02 s that is 1%, so going from 60 to 75 starts with a step of 0.15 and slows as
    // it nears.
    currentFov = controller != nullptr && controller->IsBoosterActive() ? maxFov : minFov;
    if (_camera) {
        _camera->fieldOfView = Mathf::Lerp(_camera->fieldOfView, currentFov, Time::deltaTime() * 0.5f);
    }
}

void PlayerFollowCamera::FindTarget() {
    GameObject* car = GameObject::FindWithTag(Tags::playerTag);
    target = car != nullptr ? car->transform() : nullptr;
}

void PlayerFollowCamera::ShakeOneTime() {
    if (!_shaker) {
        return;
    }
    // Replaces the handle that StopCameraShake works on, so this belongs to times without the
    // booster shake; PlayerControl calls it only for hits taken without the booster.
    _shakerInstance = _shaker->Shake(HitShake());
    _shakerInstance->Start(0.0f);
}

void PlayerFollowCamera::InitCameraShaker() {
    if (_shaker) {
        _shakerInstance = _shaker->Shake(HitShake());
    }
}

void PlayerFollowCamera::StartCameraShakeSustained() {
    // PlayerFx calls this on every booster frame; the flag keeps it to one shake until
    // StopCameraShake clears it.
    if (shakeInProcess || !_shaker) {
        return;
    }
    _shakerInstance = _shaker->Shake(BoosterShake());
    _shakerInstance->Start(0.5f);
    shakeInProcess = true;
}

void PlayerFollowCamera::StopCameraShake() {
    if (_shakerInstance) {
        shakeInProcess = false;
        _shakerInstance->Stop(0.5f, false);
    }
}

} // namespace tolva
