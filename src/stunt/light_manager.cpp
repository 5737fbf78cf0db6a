#include "stunt/light_manager.hpp"

#include "platform/core/engine.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/lamp.hpp"

namespace tolva {

namespace {

// Seconds after enabling until the dipped headlights come on.
constexpr float kHeadlightDelay = 0.2f;
// Past the delay for good, so the headlights are switched on once per enabling.
constexpr float kHeadlightsDone = 2.0f;
// Degrees the chase camera is turned to show the vehicle from its front quarter.
constexpr float kCameraAngleOffset = 215.0f;

} // namespace

void LightManager::OnEnable() {
    lightDelay = 0.0f;
    if (!carController) {
        carController = GetComponentInChildren<CarController>();
    }
    if (!cC_Camera) {
        cC_Camera = FindObjectOfType<FollowCamera>();
        if (cC_Camera) {
            cC_Camera->angleOffset = kCameraAngleOffset;
        }
    }
    if (carController) {
        carController->lowBeamHeadLightsOn = false;
    }
}

void LightManager::Update() {
    for (const Ref<VehicleLamp>& lamp : forntlights) {
        if (lamp) {
            lamp->frontLampIntensity = frontLigthIntensity;
        }
    }
    for (const Ref<VehicleLamp>& lamp : backlights) {
        if (lamp) {
            lamp->rearLampIntensity = backLightIntensity;
        }
    }
    if (lightDelay < kHeadlightDelay) {
        lightDelay += Time::deltaTime();
        if (lightDelay >= kHeadlightDelay) {
            lightDelay = kHeadlightsDone;
            if (carController) {
                carController->lowBeamHeadLightsOn = true;
            }
        }
    }
}

} // namespace tolva
