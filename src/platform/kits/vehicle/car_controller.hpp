#pragma once

// A car you can drive: sits on the Rigidbody of its object and drives the WheelColliders below it with a
// Bullet ray-cast vehicle. Engine force over speed up to a top speed, brakes with ABS, a handbrake,
// speed-sensitive steering, two steering assists, an anti-roll bar, and a hold on slopes while braked.
//
// Inputs come from the keyboard ("Vertical", "Horizontal", Space) when useKeyboard is set, from the
// on-screen buttons when useMobileControls is set, or from whoever calls SetInputs (the AI driver,
// on-screen controls) when externalInput is set. A player's car (isPlayerVehicle) stops its per-frame
// input and effects work while VehicleKitSettings::PlayerOutOfPlay() holds, and then only cuts the
// throttle each step. Only the player's car stops, not every car: rivals would otherwise freeze on the
// track while the player respawns, and stop racing for places once the player has finished.

#include "platform/core/detail/runtime_slot.hpp"
#include "platform/core/object.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/physics/physics.hpp"

#include <vector>

class btRaycastVehicle;

namespace tolva {

class Rigidbody;

class CarController : public Component {
public:
    enum class DriveType { AllWheels, FrontWheels, RearWheels };

    // The "can be driven" switch: off, the car ignores its inputs and brakes to a stop.
    bool canControl = true;
    // The player's car: the one PlayerOutOfPlay() holds.
    bool isPlayerVehicle = false;
    bool useKeyboard = true;
    bool useMobileControls = false;
    // Inputs come only from SetInputs.
    bool externalInput = false;

    float topSpeed = 180.0f;        // km/h
    float reverseTopSpeed = 40.0f;  // km/h
    float maxEngineForce = 7000.0f; // N at the driven wheels, all of them together
    float brakeForce = 15000.0f;    // N, all wheels together
    float handbrakeForce = 12000.0f; // N, rear wheels together
    DriveType driveType = DriveType::AllWheels;

    // Full lock at a standstill, narrowing to highSpeedSteerAngle at highSpeedSteerAngleAtSpeed (km/h).
    float maxSteerAngle = 35.0f;
    float highSpeedSteerAngle = 8.0f;
    float highSpeedSteerAngleAtSpeed = 140.0f;
    float steerSpeed = 150.0f; // degrees per second the wheels turn towards the input

    // Steering assists, 0..1: the linear one pulls the direction of travel towards the car's heading, the
    // angular one pulls the yaw rate towards the one the steering asks for. Both act on the ground only.
    float steeringHelperLinearVelStrength = 0.1f;
    float steeringHelperAngularVelStrength = 0.1f;
    // Wheel slip above which the brakes of that wheel let go for a step.
    float ABSThreshold = 0.35f;
    // Anti-roll bar stiffness per axle, N per metre of difference in spring length.
    float antiRollStiffness = 20000.0f;
    // Dipped headlights (the car's headlight lamps follow it).
    bool lowBeamHeadLightsOn = false;
    // Layers the wheels stand on.
    int groundLayers = Physics::DefaultRaycastLayers;

    // Inputs: throttle -1..1 (negative drives backwards), brake and handbrake 0..1, steer -1..1 (right).
    float throttleInput = 0.0f;
    float brakeInput = 0.0f;
    float steerInput = 0.0f;
    float handbrakeInput = 0.0f;

    CarController();
    CarController(const CarController& other);
    ~CarController() override;

    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The external feed (AI driver, on-screen controls); read while externalInput is set.
    void SetInputs(float throttle, float brake, float steer);
    // Signed speed along the car's heading, km/h, averaged over the last few steps.
    float speed() const { return m_forwardSpeed * 3.6f; }
    // Rises with speed through notional gears, for the engine sound: about 0.3 idle to 1 flat out.
    float enginePitch() const;
    bool isReversing() const { return m_reversing; }
    bool isBraking() const { return m_braking; }
    int groundedWheelCount() const;
    // The steering lock the speed allows now, degrees.
    float currentMaxSteerAngle() const;
    // Distance between the front and the rear axle, metres (0 before the car is built).
    float wheelbase() const { return m_wheelbase; }
    // The wheels being driven (empty until the first physics step with the car in the world).
    const std::vector<WheelCollider*>& wheels() const;
    // Forget the speed history (after the car was put somewhere else).
    void ResetMotion();

    struct Vehicle;

private:
    void ReadInputs();
    bool EnsureVehicle();
    void DropVehicle();
    // The chassis's up and forward in the world, read once a step.
    struct Axes {
        Vector3 up;
        Vector3 forward;
    };
    void UpdateSpeedEstimate(const Rigidbody& body, const Axes& axes);
    void Drive(Rigidbody& body, const Axes& axes, float dt);
    void ApplyAssists(Rigidbody& body, const Axes& axes, float steerDegrees, float dt);
    void ApplyAntiRoll(Rigidbody& body, const Vector3& up);
    void HoldOnSlope(Rigidbody& body, bool braking);
    void UpdateLamps();

    detail::FreshOnCopy<Vehicle> m_vehicle;
    float m_forwardSpeed = 0.0f;
    float m_steer = 0.0f;
    float m_wheelbase = 0.0f;
    bool m_reversing = false;
    bool m_braking = false;
    bool m_warned = false;
};

} // namespace tolva
