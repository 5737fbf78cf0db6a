/*
 * Turns the component's calls into operations on the Bullet body behind m_proxy, which may be
 * absent. OnEnable and OnDisable join and leave the physics world, and OnDestroy gives the state
 * up. While there is no body, velocities collect in the two pending fields and the pose is read
 * from the Transform. Forces and torques bring the body's settings up to date before they act,
 * whereas pose moves and centre of mass changes on a live proxy only set flags that the world acts
 * on later.
 */
#include "platform/physics/rigidbody.hpp"

#include "platform/physics/detail/physics_internal.hpp"

#include <cmath>

namespace tolva {

using detail::FromBt;
using detail::ToBt;

namespace {

// Zeroes the locked axes: (3, 4, 5) with FreezePositionY gives (3, 0, 5). The rotation argument
// picks which three flags are tested, so a position lock has no effect on an angular vector.
Vector3 Mask(const Vector3& v, RigidbodyConstraints c, bool rotation) {
    using C = RigidbodyConstraints;
    const C x = rotation ? C::FreezeRotationX : C::FreezePositionX;
    const C y = rotation ? C::FreezeRotationY : C::FreezePositionY;
    const C z = rotation ? C::FreezeRotationZ : C::FreezePositionZ;
    return {HasAny(c, x) ? 0.0f : v.x, HasAny(c, y) ? 0.0f : v.y, HasAny(c, z) ? 0.0f : v.z};
}

// The Bullet body when it exists (in the world or waiting to be), else null.
btRigidBody* BodyOf(const detail::RuntimeSlot<detail::BodyProxy>& slot) {
    return slot.ptr != nullptr ? slot.ptr->body.get() : nullptr;
}

// The same, with the current settings applied first, so a force added right after a change of
// constraints or mass already sees them.
btRigidBody* PushableBody(const detail::RuntimeSlot<detail::BodyProxy>& slot) {
    if (slot.ptr == nullptr) {
        return nullptr;
    }
    PhysicsWorld::Get().impl().ApplyBodySettings(*slot.ptr, false);
    return slot.ptr->body.get();
}

} // namespace

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Rigidbody::OnDisable() {
    // Find() instead of Get(), because Get() would create a world merely to leave it.
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        world->Unregister(*this);
    }
}

void Rigidbody::OnDestroy() {
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        world->Release(*this);
    }
}

Vector3 Rigidbody::velocity() const {
    const btRigidBody* body = BodyOf(m_proxy);
    return body != nullptr ? FromBt(body->getLinearVelocity()) : m_pendingVelocity;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    // Bullet's setLinearVelocity stores the vector as given, without applying the linear factor,
    // so locked axes have to be cleared here.
    const Vector3 masked = Mask(v, constraints, false);
    if (btRigidBody* body = BodyOf(m_proxy)) {
        body->setLinearVelocity(ToBt(masked));
        // Bullet does not move a sleeping body, so without this the new velocity would have no
        // effect until something else woke it.
        body->activate(true);
    } else {
        m_pendingVelocity = masked;
    }
}

Vector3 Rigidbody::angularVelocity() const {
    const btRigidBody* body = BodyOf(m_proxy);
    return body != nullptr ? FromBt(body->getAngularVelocity()) : m_pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    const Vector3 masked = Mask(w, constraints, true);
    if (btRigidBody* body = BodyOf(m_proxy)) {
        body->setAngularVelocity(ToBt(masked));
        body->activate(true);
    } else {
        m_pendingAngularVelocity = masked;
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (isKinematic) {
        return;
    }
    btRigidBody* body = PushableBody(m_proxy);
    if (body == nullptr) {
        // Before the body exists only the instant modes mean anything.
        if (mode == ForceMode::VelocityChange) {
            m_pendingVelocity += Mask(force, constraints, false);
        } else if (mode == ForceMode::Impulse) {
            // An impulse of 10 on a mass of 2 adds 5 m/s. The floor on the mass keeps a zero mass
            // from dividing by zero.
            m_pendingVelocity += Mask(force, constraints, false) / std::max(mass, 1e-4f);
        }
        return;
    }
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: body->applyCentralForce(f); break;
    // Bullet multiplies a force by the inverse mass, so dividing by it here cancels the mass: at
    // mass 2 the inverse is 0.5, an acceleration of 3 becomes a force of 6, and the body gains 3
    // m/s².
    case ForceMode::Acceleration: body->applyCentralForce(f / body->getInvMass()); break;
    case ForceMode::Impulse: body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        // applyCentralImpulse applies the linear factor itself but setLinearVelocity does not, so
        // it is multiplied in by hand to respect the axes it locks.
        body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
        break;
    }
    body->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    AddForce(rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    btRigidBody* body = PushableBody(m_proxy);
    // AddForce settles both cases: it drops the push on a kinematic body, and without a body it
    // keeps the instant modes as pending velocity. The point is not used then, so no spin results.
    if (isKinematic || body == nullptr) {
        AddForce(force, mode);
        return;
    }
    const btVector3 f = ToBt(force);
    // Bullet wants the offset from the centre of mass in world axes, not a world point: a point at
    // (1, 2, 0) with the centre at (1, 0, 0) gives (0, 2, 0).
    const btVector3 arm = ToBt(worldPoint) - body->getCenterOfMassPosition();
    const float massOf = 1.0f / body->getInvMass();
    switch (mode) {
    case ForceMode::Force: body->applyForce(f, arm); break;
    case ForceMode::Acceleration: body->applyForce(f * massOf, arm); break;
    case ForceMode::Impulse: body->applyImpulse(f, arm); break;
    // Scaling by the mass makes the linear change equal to f, but the spin still depends on the
    // inertia, since the impulse acts through the arm.
    case ForceMode::VelocityChange: body->applyImpulse(f * massOf, arm); break;
    }
    body->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* body = PushableBody(m_proxy);
    // Unlike forces, torques have no pending form: in every mode they are dropped while there is
    // no body.
    if (isKinematic || body == nullptr) {
        return;
    }
    const btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: body->applyTorque(t); break;
    case ForceMode::Impulse: body->applyTorqueImpulse(t); break;
    case ForceMode::Acceleration: {
        // An angular acceleration whatever the inertia: torque = I * alpha.
        const btMatrix3x3& invInertia = body->getInvInertiaTensorWorld();
        // A zero inverse inertia about some axis makes the matrix singular, with no inverse to
        // take, so no torque is applied then.
        if (std::abs(invInertia.determinant()) > 1e-12f) {
            body->applyTorque(invInertia.inverse() * t);
        }
        break;
    }
    case ForceMode::VelocityChange:
        body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
        break;
    }
    body->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    AddTorque(rotation() * localTorque, mode);
}

void Rigidbody::MovePosition(const Vector3& p) {
    // A registered body only records the target, so position() keeps returning the old pose until
    // the world applies it, and a second call before that replaces the first. Otherwise the
    // transform is written at once.
    if (detail::BodyProxy* proxy = m_proxy.ptr; proxy != nullptr && proxy->registered) {
        proxy->hasMovePosition = true;
        proxy->movePosition = p;
    } else if (Transform* t = transform()) {
        t->SetPosition(p);
    }
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (detail::BodyProxy* proxy = m_proxy.ptr; proxy != nullptr && proxy->registered) {
        // Flagged separately from the position, so a turn leaves a pending move untouched.
        proxy->hasMoveRotation = true;
        proxy->moveRotation = Quaternion::Normalize(q);
    } else if (Transform* t = transform()) {
        t->SetRotation(q);
    }
}

Vector3 Rigidbody::position() const {
    // Tests inWorld, which is narrower than having a body: one still waiting to be added is not
    // asked for its pose, and the transform answers instead.
    if (const detail::BodyProxy* proxy = m_proxy.ptr; proxy != nullptr && proxy->inWorld) {
        return FromBt(proxy->transformPose().getOrigin());
    }
    return transform() != nullptr ? transform()->position() : Vector3::zero();
}

Quaternion Rigidbody::rotation() const {
    if (const detail::BodyProxy* proxy = m_proxy.ptr; proxy != nullptr && proxy->inWorld) {
        return FromBt(proxy->transformPose().getRotation());
    }
    return transform() != nullptr ? transform()->rotation() : Quaternion::identity();
}

Vector3 Rigidbody::centerOfMass() const {
    if (m_customCenterOfMass) {
        return m_centerOfMass;
    }
    const detail::BodyProxy* proxy = m_proxy.ptr;
    return proxy != nullptr ? FromBt(proxy->com) : Vector3::zero();
}

void Rigidbody::SetCenterOfMass(const Vector3& localCenter) {
    m_centerOfMass = localCenter;
    m_customCenterOfMass = true;
    if (detail::BodyProxy* proxy = m_proxy.ptr) {
        // Both flags are needed: this one marks the proxy and structureDirty tells the world that
        // there is something to build. Until then centerOfMass() already returns the new value,
        // while worldCenterOfMass() still reads the Bullet body.
        proxy->dirty = true;
        PhysicsWorld::Get().impl().structureDirty = true;
    }
}

void Rigidbody::ResetCenterOfMass() {
    m_customCenterOfMass = false;
    if (detail::BodyProxy* proxy = m_proxy.ptr) {
        proxy->dirty = true;
        PhysicsWorld::Get().impl().structureDirty = true;
    }
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (const btRigidBody* body = BodyOf(m_proxy); body != nullptr && m_proxy.ptr->inWorld) {
        return FromBt(body->getCenterOfMassPosition());
    }
    // The local centre is rotated but not scaled: with no rotation, a position of (0, 1, 0) and a
    // centre of (0, 0.5, 0) give (0, 1.5, 0).
    return transform() != nullptr ? transform()->position() + transform()->rotation() * centerOfMass() : Vector3::zero();
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (const btRigidBody* body = BodyOf(m_proxy)) {
        // Computes v + w × arm: a body spinning at 2 rad/s about y, asked 3 m along x from its
        // centre of mass, adds (0, 0, -6) to the linear velocity.
        return FromBt(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
    }
    return m_pendingVelocity;
}

void Rigidbody::Sleep() {
    if (btRigidBody* body = BodyOf(m_proxy)) {
        // Velocities are cleared first so that the body does not resume its old motion when woken.
        // Bullet's setActivationState leaves a body in DISABLE_DEACTIVATION as it is, so such a
        // body stops but stays awake.
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* body = BodyOf(m_proxy)) {
        body->activate(true);
    }
}

bool Rigidbody::IsSleeping() const {
    const btRigidBody* body = BodyOf(m_proxy);
    return body != nullptr && body->getActivationState() == ISLAND_SLEEPING;
}

btRigidBody* Rigidbody::nativeBody() {
    detail::BodyProxy* proxy = m_proxy.ptr;
    if (proxy == nullptr || !proxy->registered) {
        return nullptr;
    }
    // A dirty proxy has changes that are not built yet, so its body is handed out only after
    // Sync().
    if (proxy->inWorld && !proxy->dirty) {
        return proxy->body.get();
    }
    PhysicsWorld::Get().Sync();
    // Checked again because Sync() is what can bring the body into the world; if it is still
    // outside, the caller gets null.
    return proxy->inWorld ? proxy->body.get() : nullptr;
}

} // namespace tolva
