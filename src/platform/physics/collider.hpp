#pragma once

// Colliders: the shapes of the physics world. A solid collider belongs to the nearest Rigidbody on its
// object or above it (several make one compound body); without a body it is static. A trigger senses
// overlaps and never pushes; a trigger below a body moves with it. Disabled colliders and colliders of
// inactive objects are out of the world. Transform scale (lossyScale) scales every shape.

#include "platform/core/detail/runtime_slot.hpp"
#include "platform/core/object.hpp"
#include "platform/graphics/mesh.hpp"
#include "platform/physics/physics_world.hpp"

#include <cstdint>

namespace tolva {

class Rigidbody;

namespace detail {
struct ColliderProxy;

enum class ShapeKind : std::uint8_t { None, Box, Sphere, Capsule, Mesh, ConvexMesh };

// What a collider asks the world to build; the world rebuilds when it changes.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::None;
    Vector3 center;
    Vector3 size;
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 1;
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;

    bool operator==(const ShapeDesc&) const = default;
};
} // namespace detail

class Collider : public Component {
public:
    // A trigger reports overlaps (OnTrigger*) instead of colliding; may change at any time.
    bool isTrigger = false;

    Collider() = default;
    Collider(const Collider&) = default;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // World-space box around the shape, computed from the transform as it is now.
    virtual Bounds bounds() const;
    // The body this collider belongs to, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    // The shape to build (the world compares it every step, so fields may be changed at run time).
    virtual detail::ShapeDesc shapeDesc() const = 0;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorld::Impl;
    detail::RuntimeSlot<detail::ColliderProxy> m_proxy;
};

class BoxCollider : public Collider {
public:
    // Centre and size in the object's local (scaled) frame.
    Vector3 center;
    Vector3 size = Vector3::one();

    detail::ShapeDesc shapeDesc() const override;
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    // Scaled by the largest axis of the transform's scale.
    float radius = 0.5f;

    detail::ShapeDesc shapeDesc() const override;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    // End to end, caps included.
    float height = 2.0f;
    // The long axis: 0 x, 1 y, 2 z.
    int direction = 1;

    detail::ShapeDesc shapeDesc() const override;
};

// A triangle mesh. Static mesh colliders (tracks) collide with every triangle and are smoothed across
// internal edges, so cars neither hop nor stop dead where triangles meet; that smoothing works from each
// triangle's front (the side Mesh::RecalculateNormals points to, the side the renderer draws), so a road
// must face up. On a body, or when `convex` is set, the mesh's convex hull is used instead.
class MeshCollider : public Collider {
public:
    MeshPtr sharedMesh;
    bool convex = false;

    Bounds bounds() const override;
    detail::ShapeDesc shapeDesc() const override;
};

} // namespace tolva
