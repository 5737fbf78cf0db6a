#pragma once

// The endless run's camera rig: it follows the car from behind at the lateral position it was created
// at (lane changes do not swing the view), widens the view while the booster runs, and shakes through
// the camera shake kit: once per hit, and all the time while the booster runs.

#include "platform/graphics/camera.hpp"
#include "platform/kits/cameras/camera_shake.hpp"
#include "platform/core/object.hpp"

namespace tolva {

class PlayerFollowCamera : public Component {
public:
    Ref<Transform> target;
    float height = 3.0f;
    float distance = 7.0f;
    // Downward tilt of the rig about its x axis, in degrees.
    float yawAngle = 12.0f;
    float minFov = 60.0f;
    float maxFov = 75.0f;
    float currentFov = 60.0f;
    float defaultPosX = 0.0f;
    Ref<Camera> _camera;
    Ref<CameraShaker> _shaker;
    CameraShakeHandle _shakerInstance;
    bool shakeInProcess = false;

    PlayerFollowCamera() = default;
    // A copy shakes nothing yet.
    PlayerFollowCamera(const PlayerFollowCamera& other);

    void Awake() override;
    void LateUpdate() override;
    void Refs(RefVisitor& v) override { v(target, _camera, _shaker); }

    void FindTarget();
    void ShakeOneTime();
    void InitCameraShaker();
    void StartCameraShakeSustained();
    void StopCameraShake();
};

} // namespace tolva
