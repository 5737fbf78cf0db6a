#pragma once

// One wheel of a car: a ray-cast suspension with a spring and a damper, driven, braked and steered by the
// CarController on the car's root (the controller writes motorTorque, brakeTorque and steerAngle every
// step; without a controller a wheel does nothing). The wheel hangs from its object's position (plus
// `center`) along the car's down direction. Wheels never touch bodies: they stand on static geometry.

#include "platform/core/detail/runtime_slot.hpp"
#include "platform/physics/collider.hpp"

class btRaycastVehicle;

namespace tolva {

class CarController;

namespace detail {
// What the controller shares with its wheels while it drives them.
struct WheelLink {
    btRaycastVehicle* vehicle = nullptr;
    int index = -1;
    Collider* ground = nullptr; // what the wheel's ray hit in the last step
    float rollAngle = 0.0f;     // degrees, for the wheel model
    float rpm = 0.0f;
};
} // namespace detail

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    // Suspension force pushing the car up, newtons.
    float force = 0.0f;
    // 0 with full grip, towards 1 as the tyre slides along its rolling direction.
    float forwardSlip = 0.0f;
    // Sideways speed over rolling speed at the contact (the tangent of the slip angle).
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider {
public:
    // Suspension mount, in the object's local frame.
    Vector3 center;
    float radius = 0.35f;
    // Length of the unloaded spring (the ray reaches this far plus the radius).
    float suspensionDistance = 0.35f;
    // How far the wheel may move either way from the spring's rest point.
    float maxSuspensionTravel = 0.25f;
    // Where the spring rests within the travel: 0.5 at suspensionDistance, 0 fully out, 1 fully in.
    float targetPosition = 0.5f;
    float spring = 120000.0f;        // N/m
    float damper = 4800.0f;          // N·s/m while compressing
    float reboundDamper = 7200.0f;   // N·s/m while extending
    float maxSuspensionForce = 1e5f; // N
    // Tyre grip: the most the tyre pushes, as a multiple of the load on it.
    float frictionSlip = 2.0f;
    // How much of the tyre's sideways push rolls the car (0 none, 1 all of it).
    float rollInfluence = 0.2f;
    // A visual that follows the wheel's pose (GetWorldPose), or none.
    Ref<Transform> wheelModel;

    // Commands, written by the car controller each step.
    float motorTorque = 0.0f; // N·m
    float brakeTorque = 0.0f; // N·m
    float steerAngle = 0.0f;  // degrees, positive to the right

    WheelCollider() = default;
    WheelCollider(const WheelCollider&) = default;

    void Refs(RefVisitor& v) override { v(wheelModel); }

    bool isGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    // The wheel's centre and orientation now (steering and rolling included).
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    float rpm() const;
    // Spring length now, metres (suspensionDistance before the car has been driven).
    float suspensionLength() const;
    // The spring's rest length that targetPosition asks for.
    float restLength() const;

    Bounds bounds() const override;
    detail::ShapeDesc shapeDesc() const override { return {}; }

private:
    friend class CarController;
    // GetWorldPose in two halves, so the car controller can turn its body's pose into a rotation once for
    // all four wheels: the rotation the wheel's pose starts from (its body's, else its own), and the pose
    // on top of it.
    Quaternion BaseRotation(const Rigidbody* body) const;
    void PoseOn(const Quaternion& carRotation, Vector3& position, Quaternion& rotation) const;

    detail::RuntimeSlot<detail::WheelLink> m_link;
};

} // namespace tolva
