#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

class CarController;
class FollowCamera;
class VehicleLamp;

// On a vehicle: holds its lamps at set intensities, switches the dipped headlights on a moment after the
// vehicle is enabled, and turns the chase camera to a fixed angle offset.
class LightManager : public Component {
public:
    std::vector<Ref<VehicleLamp>> forntlights;
    std::vector<Ref<VehicleLamp>> backlights;
    float frontLigthIntensity = 2.0f; // rewritten into every front lamp each frame
    float backLightIntensity = 2.0f;  // rewritten into every rear lamp each frame
    Vector3 initialPos;
    bool isInitialized = false;
    Ref<CarController> carController; // found when enabled
    Ref<FollowCamera> cC_Camera;      // configured, else found when enabled
    float lightDelay = 0.0f;          // seconds since enabling, until the headlights come on

    void OnEnable() override;
    void Update() override;
    void Refs(RefVisitor& visitor) override { visitor(forntlights, backlights, carController, cC_Camera); }
};

} // namespace tolva
