#pragma once

// A body that physics moves: the solid colliders of its object and of the objects below it (down to the
// next body) make up its shape; trigger colliders below it ride along without mass or contact response.

#include "platform/core/detail/runtime_slot.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/physics_world.hpp"

#include <cstdint>

class btRigidBody;

namespace tolva {

namespace detail {
struct BodyProxy;
} // namespace detail

// Per-axis locks, in world axes.
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<std::uint32_t>(a) &
                                             static_cast<std::uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) {
    return a = a | b;
}
constexpr RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) {
    return a = a & b;
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flags)) != 0;
}

enum class ForceMode {
    Force,          // newtons, applied over the step; divided by mass
    Acceleration,   // m/s², applied over the step; ignores mass
    Impulse,        // N·s, at once; divided by mass
    VelocityChange, // m/s, at once; ignores mass
};

class Rigidbody : public Component {
public:
    // Configuration. These may be written at any time: the world applies them before the next step.
    float mass = 1.0f;
    // Linear damping: each step v *= 1 / (1 + drag * dt).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    // Radians per second.
    float maxAngularVelocity = 7.0f;
    bool useGravity = true;
    // Moved only by MovePosition/MoveRotation and transform writes; pushes dynamic bodies, is not pushed.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    // A body that never sleeps (vehicles: a resting car must still answer its controls).
    bool canSleep = true;

    Rigidbody() = default;
    Rigidbody(const Rigidbody&) = default;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Velocity in m/s, world space. Writing wakes the body; locked axes stay at zero.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    // Radians per second, world space.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& angularVelocity);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);

    // Moves the body to this pose during the next step: a kinematic body sweeps there (and pushes what is in
    // the way), a dynamic one is placed there keeping its velocity. A transform write teleports instead.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    // The pose of the body's transform.
    Vector3 position() const;
    Quaternion rotation() const;
    // Centre of mass in the transform's local frame (unscaled). Computed from the solid colliders unless set.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& localCenter);
    void ResetCenterOfMass();
    bool hasCustomCenterOfMass() const { return m_customCenterOfMass; }
    Vector3 worldCenterOfMass() const;
    // Velocity of the body's material at a world point (linear plus angular part).
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // The Bullet body, built and in the world (null while the component is out of the world). For the
    // vehicle kit; game code has no use for it.
    btRigidBody* nativeBody();

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorld::Impl;

    Vector3 m_centerOfMass;
    bool m_customCenterOfMass = false;
    // Written before the body exists; applied when it is built.
    Vector3 m_pendingVelocity;
    Vector3 m_pendingAngularVelocity;
    detail::RuntimeSlot<detail::BodyProxy> m_proxy;
};

} // namespace tolva
