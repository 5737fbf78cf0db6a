#pragma once

// The physics world on Bullet: owns the dynamics world, keeps Bullet in step with the components and
// transforms, runs one Bullet step per fixed step and delivers trigger and contact notices afterwards.
//
// Each step, in order: structural changes (colliders added, removed, resized, made triggers) are built;
// body settings (mass, kinematic, constraints, gravity) are applied; drag damps velocities; pending
// MovePosition/MoveRotation are applied; one Bullet step of exactly dt runs; moved bodies write their
// pose back to their transforms; then contacts are read from Bullet, de-duplicated per collider pair,
// compared with the previous step and dispatched as Enter / Stay / Exit notices.
//
// Game code writes transforms at any time: the world moves the Bullet objects at once, so rays and
// bounds see the new pose immediately.

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace tolva {

class Collider;
class Rigidbody;

// What a ray may hit beyond the layer mask.
struct RayQuery {
    // False: only static solid colliders (the track and other fixed geometry), never bodies.
    bool hitBodies = true;
    // On triangle meshes, report the vertex normals interpolated across the hit triangle instead of the
    // face normal (wheels on curved tracks need this: faceted normals make a car lose speed in loops).
    bool smoothMeshNormals = false;
};

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The running engine's world, created on first use.
    static PhysicsWorld& Get();
    // The running engine's world if it has been created, else null.
    static PhysicsWorld* Find();

    void PhysicsStep(float dt) override;
    // Exit notices for colliders that were destroyed or removed this frame go out here, before the end of
    // the frame deletes them, so the `other` reference is valid during the call.
    void Render() override;

    Vector3 gravity() const;
    void SetGravity(const Vector3& gravity);
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, RaycastHit& hit,
                 const RayQuery& query = {});
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       int layerMask, const RayQuery& query = {});
    // Raycast's nearest hit with only what a wheel probe needs: the point, the surface normal, the
    // distance and the collider, found and worked out exactly as Raycast does. Each wheel of each car
    // asks every step, and the rest of a RaycastHit is not free.
    struct ProbeHit {
        Vector3 point;
        Vector3 normal;
        float distance = 0.0f;
        Collider* collider = nullptr;
    };
    bool Probe(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, ProbeHit& hit,
               const RayQuery& query = {});

    // Physics steps run so far.
    std::uint64_t stepCount() const;
    // Builds pending structural changes now (rays and nativeBody() do this themselves).
    void Sync();

    // For kits that add Bullet actions (the vehicle kit): the dynamics world, and the collider behind a
    // Bullet object (childIndex: the child of a compound body, or -1).
    btDiscreteDynamicsWorld& dynamicsWorld();
    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;

    // The component side: colliders and bodies join and leave the world from OnEnable / OnDisable and give
    // up their state in OnDestroy.
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Release(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Release(Rigidbody& body);

    struct Impl;
    // The world's private state, for the engine's own physics files.
    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace tolva
