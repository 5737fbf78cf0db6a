/*
 * Ties colliders to the physics world, describes their shapes to it and computes their world-space
 * boxes. Enabling registers a collider, disabling unregisters it and destruction releases it. Each
 * subclass copies its settings into a ShapeDesc, which the world compares with what it built and
 * which Collider::bounds reads as well. The boxes come from the transform and not from Bullet, so
 * they hold for a collider that is not registered too.
 */
#include "platform/physics/collider.hpp"

#include "platform/physics/detail/physics_internal.hpp"
#include "platform/physics/rigidbody.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// Transforms all eight corners, because a rotated box reaches further along the world axes: a 2 m
// cube turned 45 degrees about y is about 2.83 m wide. The bits of i choose the signs, so i = 5
// (binary 101) is +x, -y, +z.
Bounds BoundsOfBox(const Transform& t, const Vector3& center, const Vector3& size) {
    const Matrix4x4 m = t.localToWorldMatrix();
    const Vector3 half = size * 0.5f;
    Bounds out;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{center.x + ((i & 1) != 0 ? half.x : -half.x), center.y + ((i & 2) != 0 ? half.y : -half.y),
                             center.z + ((i & 4) != 0 ? half.z : -half.z)};
        const Vector3 p = m.MultiplyPoint(corner);
        // The first corner seeds the box; growing a default Bounds would mix its own centre into
        // the result.
        if (first) {
            out = Bounds::FromMinMax(p, p);
            first = false;
        } else {
            out.Encapsulate(p);
        }
    }
    return out;
}

float MaxAbs(const Vector3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

} // namespace

void Collider::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Collider::OnDisable() {
    // Find can return null, and without a world there is nothing to leave.
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        world->Unregister(*this);
    }
}

void Collider::OnDestroy() {
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        world->Release(*this);
    }
}

Rigidbody* Collider::attachedRigidbody() const {
    // The built owner counts only while the proxy is registered and not dirty; otherwise the
    // hierarchy may have changed since, and the search upwards gives the answer.
    if (const detail::ColliderProxy* proxy = m_proxy.ptr; proxy != nullptr && proxy->registered && !proxy->dirty) {
        return proxy->builtOwner != nullptr ? proxy->builtOwner->rb : nullptr;
    }
    // The body is another component, which the proxy hands out as it is too.
    return gameObject()->GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
    const Transform* t = transform();
    if (t == nullptr) {
        return {};
    }
    const detail::ShapeDesc desc = shapeDesc();
    switch (desc.kind) {
    case detail::ShapeKind::Box:
        return BoundsOfBox(*t, desc.center, desc.size);
    case detail::ShapeKind::Sphere: {
        // A sphere stays round under uneven scale: radius 0.5 at scale (1, 3, 2) gives 1.5.
        const float r = std::abs(desc.radius) * MaxAbs(t->lossyScale());
        return {t->TransformPoint(desc.center), Vector3{r, r, r}};
    }
    case detail::ShapeKind::Capsule: {
        const Vector3 scale = t->lossyScale();
        const int axis = std::clamp(desc.direction, 0, 2);
        Vector3 dir;
        (axis == 0 ? dir.x : (axis == 1 ? dir.y : dir.z)) = 1.0f;
        const float axial = std::abs(axis == 0 ? scale.x : (axis == 1 ? scale.y : scale.z));
        const float radial = axis == 0 ? std::max(std::abs(scale.y), std::abs(scale.z))
                                        : (axis == 1 ? std::max(std::abs(scale.x), std::abs(scale.z))
                                                     : std::max(std::abs(scale.x), std::abs(scale.y)));
        const float r = std::abs(desc.radius) * radial;
        // Half the distance between the cap centres. Height 2 and radius 0.5 at scale (1, 2, 1)
        // give 2 - 0.5 = 1.5; a capsule shorter than its two caps gives 0 and becomes a sphere.
        const float halfSegment = std::max(std::abs(desc.height) * axial * 0.5f - r, 0.0f);
        const Vector3 c = t->TransformPoint(desc.center);
        const Vector3 along = t->rotation() * dir * halfSegment;
        // Boxes the two cap centres first, then grows by the radius on each axis, which fits the
        // round ends at any rotation.
        Bounds out = Bounds::FromMinMax(c - along, c - along);
        out.Encapsulate(c + along);
        out.extents += Vector3{r, r, r};
        return out;
    }
    case detail::ShapeKind::Mesh:
    case detail::ShapeKind::ConvexMesh:
    case detail::ShapeKind::None:
        break;
    }
    // Reached by shapes with no size in their description, which shrink to a point; MeshCollider
    // overrides bounds for that reason.
    return {t->position(), Vector3::zero()};
}

detail::ShapeDesc BoxCollider::shapeDesc() const {
    detail::ShapeDesc d;
    d.kind = detail::ShapeKind::Box;
    d.center = center;
    d.size = size;
    return d;
}

detail::ShapeDesc SphereCollider::shapeDesc() const {
    detail::ShapeDesc d;
    d.kind = detail::ShapeKind::Sphere;
    d.center = center;
    d.radius = radius;
    return d;
}

detail::ShapeDesc CapsuleCollider::shapeDesc() const {
    detail::ShapeDesc d;
    d.kind = detail::ShapeKind::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

detail::ShapeDesc MeshCollider::shapeDesc() const {
    detail::ShapeDesc d;
    d.kind = convex ? detail::ShapeKind::ConvexMesh : detail::ShapeKind::Mesh;
    d.mesh = sharedMesh.value().get();
    // With the version beside the pointer, the same mesh under a new version compares as a
    // different shape and is rebuilt.
    d.meshVersion = sharedMesh.value() != nullptr ? sharedMesh->version() : 0;
    return d;
}

Bounds MeshCollider::bounds() const {
    const Transform* t = transform();
    if (t == nullptr || sharedMesh.value() == nullptr) {
        return t != nullptr ? Bounds{t->position(), Vector3::zero()} : Bounds{};
    }
    Bounds local = sharedMesh->bounds();
    if (local.extents == Vector3::zero() && !sharedMesh->vertices.empty()) {
        // The mesh's own bounds were never computed; work them out here rather than report a point.
        local = Bounds::FromMinMax(sharedMesh->vertices.front(), sharedMesh->vertices.front());
        for (const Vector3& v : sharedMesh->vertices) {
            local.Encapsulate(v);
        }
    }
    // Turns the corners of the local box, not each vertex, so the result encloses the mesh but can
    // be looser than a tight fit when it is rotated.
    return BoundsOfBox(*t, local.center, local.size());
}

} // namespace tolva
