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

// Writes to the settings that decide a collider's shape, process-wide: the world looks for changed
// colliders only after one was written, instead of comparing every collider before every ray.
inline std::uint64_t g_shapeEdits = 0;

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

// A collider setting that decides the shape Bullet builds. It reads like the value it holds (value() where
// a member is wanted, -> for a mesh); writing it tells the physics world, so the next ray or step sees it.
template <class T>
class ShapeField {
public:
    ShapeField() = default;
    ShapeField(const T& value) : m_value(value) {}
    ShapeField(const ShapeField&) = default;
    ShapeField& operator=(const ShapeField& other) { return *this = other.m_value; }
    ShapeField& operator=(const T& value) {
        m_value = value;
        ++detail::g_shapeEdits;
        return *this;
    }

    operator const T&() const { return m_value; }
    const T& value() const { return m_value; }
    const T& operator->() const { return m_value; }

private:
    T m_value{};
};

class Collider : public Component {
public:
    // A trigger reports overlaps (OnTrigger*) instead of colliding; may change at any time.
    ShapeField<bool> isTrigger = false;

    Collider() = default;
    Collider(const Collider&) = default;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // World-space box around the shape, computed from the transform as it is now.
    virtual Bounds bounds() const;
    // The body this collider belongs to, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    // The shape to build. Fields may be changed at run time: the world compares this with what it built
    // after any ShapeField write (and for meshes, whenever it syncs), so a subclass keeps every setting
    // that feeds it in a ShapeField.
    virtual detail::ShapeDesc shapeDesc() const = 0;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorld::Impl;
    detail::RuntimeSlot<detail::ColliderProxy> m_proxy;
};

class BoxCollider : public Collider {
public:
    // Centre and size in the object's local (scaled) frame.
    ShapeField<Vector3> center;
    ShapeField<Vector3> size = Vector3::one();

    detail::ShapeDesc shapeDesc() const override;
};

class SphereCollider : public Collider {
public:
    ShapeField<Vector3> center;
    // Scaled by the largest axis of the transform's scale.
    ShapeField<float> radius = 0.5f;

    detail::ShapeDesc shapeDesc() const override;
};

class CapsuleCollider : public Collider {
public:
    ShapeField<Vector3> center;
    ShapeField<float> radius = 0.5f;
    // End to end, caps included.
    ShapeField<float> height = 2.0f;
    // The long axis: 0 x, 1 y, 2 z.
    ShapeField<int> direction = 1;

    detail::ShapeDesc shapeDesc() const override;
};

// A triangle mesh. Static mesh colliders (tracks) collide with every triangle and are smoothed across
// internal edges, so cars neither hop nor stop dead where triangles meet; that smoothing works from each
// triangle's front (the side Mesh::RecalculateNormals points to, the side the renderer draws), so a road
// must face up. On a body, or when `convex` is set, the mesh's convex hull is used instead.
class MeshCollider : public Collider {
public:
    ShapeField<MeshPtr> sharedMesh;
    ShapeField<bool> convex = false;

    Bounds bounds() const override;
    detail::ShapeDesc shapeDesc() const override;
};

} // namespace tolva
