// Bullet shapes for colliders, and the process-wide cache of triangle-mesh shapes.

#include "platform/io/log.hpp"
#include "platform/physics/detail/physics_internal.hpp"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <algorithm>
#include <cmath>

namespace tolva {

using detail::CachedMesh;
using detail::ColliderProxy;
using detail::ShapeKind;
using detail::ToBt;

namespace {

// Smallest half extent or radius handed to Bullet, in world units. A collider scaled flat to zero
// still gets some thickness and a volume above zero.
constexpr float kMinExtent = 1e-3f;

Vector3 Abs(const Vector3& v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

float MaxComponent(const Vector3& v) {
    return std::max({v.x, v.y, v.z});
}

// Keyed by the mesh object; an entry lives as long as its mesh does, so a level built again (or a mesh
// shared by many objects) reuses the BVH and edge data instead of paying for them again.
std::unordered_map<const Mesh*, std::shared_ptr<CachedMesh>>& MeshCache() {
    static std::unordered_map<const Mesh*, std::shared_ptr<CachedMesh>> cache;
    return cache;
}

std::uint64_t g_meshBuilds = 0;

// Copies the mesh into flat arrays, drops triangles that can't be used, fills in vertex normals,
// then builds the BVH and edge data over the copy. Returns null when no triangle survives. The
// counter goes up first, so failed builds are counted too.
std::shared_ptr<CachedMesh> BuildMeshShape(const MeshPtr& mesh) {
    ++g_meshBuilds;
    auto entry = std::make_shared<CachedMesh>();
    entry->source = mesh;
    entry->version = mesh->version();
    const auto& vertices = mesh->vertices;
    entry->vertices.reserve(vertices.size() * 3);
    for (const Vector3& v : vertices) {
        entry->vertices.insert(entry->vertices.end(), {v.x, v.y, v.z});
    }
    int sourceTriangle = 0;
    for (const auto& sub : mesh->submeshes) {
        // The number advances in the loop header, so a skipped triangle still uses one up and
        // sourceTriangles keeps the mesh's own numbering: if triangle 1 of 0, 1, 2 is dropped, the
        // list holds 0, 2. Counting runs on across submeshes, and one or two leftover indices at a
        // submesh's end are ignored.
        for (std::size_t i = 0; i + 2 < sub.size(); i += 3, ++sourceTriangle) {
            const std::uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) {
                continue;
            }
            // Degenerate triangles have no normal and would poison the edge data.
            const Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            // This is the square of twice the area: a right angle with legs of 0.0005 gives
            // 2.5e-7, squared 6.25e-14, and the triangle is dropped.
            if (n.sqrMagnitude() < 1e-12f) {
                continue;
            }
            entry->indices.insert(entry->indices.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
            entry->sourceTriangles.push_back(sourceTriangle);
        }
    }
    if (entry->indices.empty()) {
        return nullptr;
    }
    if (mesh->normals.size() == vertices.size()) {
        entry->normals.reserve(vertices.size());
        for (const Vector3& n : mesh->normals) {
            entry->normals.push_back(n.normalized());
        }
    } else {
        // Without one normal per vertex, sum the face normals around each vertex. The cross
        // products go in unnormalized, so larger triangles pull harder, and the length is taken
        // out once at the end.
        entry->normals.assign(vertices.size(), Vector3::zero());
        for (std::size_t t = 0; t < entry->indices.size(); t += 3) {
            const int a = entry->indices[t], b = entry->indices[t + 1], c = entry->indices[t + 2];
            const Vector3 n = Vector3::Cross(vertices[static_cast<std::size_t>(b)] - vertices[static_cast<std::size_t>(a)],
                                             vertices[static_cast<std::size_t>(c)] - vertices[static_cast<std::size_t>(a)]);
            for (int v : {a, b, c}) {
                entry->normals[static_cast<std::size_t>(v)] += n;
            }
        }
        for (Vector3& n : entry->normals) {
            n = n.normalized();
        }
    }
    // Bullet keeps these pointers instead of copying the arrays, so the vectors must have their
    // final size by now and live as long as the BVH. Holding them all in one entry ensures that.
    entry->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(entry->indices.size() / 3), entry->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size()), entry->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    entry->bvh = std::make_unique<btBvhTriangleMeshShape>(entry->array.get(), true, true);
    entry->edgeInfo = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(entry->bvh.get(), entry->edgeInfo.get());
    return entry;
}

} // namespace

namespace detail {

// Expired entries are swept out before the lookup because the key is a bare address: a new mesh
// may be allocated where a dead one stood and would match its entry. A different version forces a
// rebuild, while colliders built from the old entry keep it alive through their shared pointers.
std::shared_ptr<CachedMesh> AcquireMeshShape(const MeshPtr& mesh) {
    if (mesh == nullptr) {
        return nullptr;
    }
    auto& cache = MeshCache();
    for (auto it = cache.begin(); it != cache.end();) {
        it = it->second->source.expired() ? cache.erase(it) : std::next(it);
    }
    auto it = cache.find(mesh.get());
    if (it != cache.end() && it->second->version == mesh->version()) {
        return it->second;
    }
    std::shared_ptr<CachedMesh> entry = BuildMeshShape(mesh);
    // Failure isn't cached, and an outdated entry goes as well, so a mesh without usable triangles
    // is tried again on the next call.
    if (entry == nullptr) {
        if (it != cache.end()) {
            cache.erase(it);
        }
        return nullptr;
    }
    cache[mesh.get()] = entry;
    return entry;
}

std::uint64_t MeshShapeBuildCount() {
    return g_meshBuilds;
}

} // namespace detail

// Works from the built fields that RebuildCollider fills in, after DetachCollider has taken the
// old shape out of use. On false the shape stays null. Shape sizes ignore the sign of the scale.
// The volume is the weight RebuildBody gives this shape when it places the centre of mass.
bool PhysicsWorld::Impl::BuildShape(ColliderProxy& proxy) {
    proxy.shape.reset();
    proxy.mesh.reset();
    proxy.volume = 0.0f;
    const detail::ShapeDesc& desc = proxy.builtDesc;
    const Vector3 scale = Abs(proxy.builtScale);
    switch (desc.kind) {
    case ShapeKind::None:
        return false;
    case ShapeKind::Box: {
        // A flat box of size (2, 0, 4) at scale 1 gets half extents (1, 0.001, 2) and a volume of
        // 0.016.
        Vector3 half = Abs(Vector3::Scale(desc.size, scale)) * 0.5f;
        half = {std::max(half.x, kMinExtent), std::max(half.y, kMinExtent), std::max(half.z, kMinExtent)};
        proxy.shape = std::make_unique<btBoxShape>(ToBt(half));
        proxy.volume = 8.0f * half.x * half.y * half.z;
        break;
    }
    case ShapeKind::Sphere: {
        // A sphere can't be stretched, so the largest axis wins: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        const float r = std::max(std::abs(desc.radius) * MaxComponent(scale), kMinExtent);
        proxy.shape = std::make_unique<btSphereShape>(r);
        proxy.volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
        break;
    }
    case ShapeKind::Capsule: {
        const int axis = std::clamp(desc.direction, 0, 2);
        const float axial = axis == 0 ? scale.x : (axis == 1 ? scale.y : scale.z);
        const float radial = axis == 0 ? std::max(scale.y, scale.z)
                                        : (axis == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y));
        const float r = std::max(std::abs(desc.radius) * radial, kMinExtent);
        // The collider's height includes both caps, while Bullet wants only the straight part
        // between them. Height 2 with radius 0.5 leaves 1; height 0.8 would leave -0.2, so it is
        // held at 0 and the capsule becomes a sphere.
        const float cylinder = std::max(std::abs(desc.height) * axial - 2.0f * r, 0.0f);
        if (axis == 0) {
            proxy.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        } else if (axis == 1) {
            proxy.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        } else {
            proxy.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        }
        proxy.volume = Mathf::PI * r * r * cylinder + 4.0f / 3.0f * Mathf::PI * r * r * r;
        break;
    }
    case ShapeKind::Mesh:
    case ShapeKind::ConvexMesh: {
        const auto* meshCollider = dynamic_cast<const MeshCollider*>(proxy.collider);
        const MeshPtr mesh = meshCollider != nullptr ? meshCollider->sharedMesh.value() : nullptr;
        if (mesh == nullptr || mesh->vertices.empty()) {
            Debug::LogWarning("MeshCollider on '" + proxy.collider->gameObject()->name + "' has no mesh to collide with");
            return false;
        }
        // A body can only carry the convex hull of a mesh; Bullet has no moving concave shapes.
        const bool convex = desc.kind == ShapeKind::ConvexMesh || (proxy.builtOwner != nullptr && !proxy.builtTrigger);
        if (convex) {
            auto hull = std::make_unique<btConvexHullShape>();
            Vector3 lo = Vector3::Scale(mesh->vertices.front(), scale);
            Vector3 hi = lo;
            for (const Vector3& v : mesh->vertices) {
                const Vector3 p = Vector3::Scale(v, scale);
                // Passing false puts off the bounding box update, which recalcLocalAabb then does
                // once for the whole hull.
                hull->addPoint(ToBt(p), false);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
            hull->recalcLocalAabb();
            const Vector3 size = hi - lo;
            // The bounding box stands in for the hull's real volume, which is enough for a weight
            // between shapes.
            proxy.volume = size.x * size.y * size.z;
            proxy.shape = std::move(hull);
        } else {
            proxy.mesh = detail::AcquireMeshShape(mesh);
            if (proxy.mesh == nullptr) {
                Debug::LogWarning("MeshCollider on '" + proxy.collider->gameObject()->name + "' has no usable triangle");
                return false;
            }
            // A wrapper per collider: shared BVH data, but a shape of its own that knows its collider.
            proxy.shape = std::make_unique<detail::MeshShape>(proxy.mesh, ToBt(scale));
        }
        break;
    }
    }
    // Leads from a shape back to its proxy, so the proxy must stay at the same address while the
    // shape is in use.
    proxy.shape->setUserPointer(&proxy);
    return true;
}

} // namespace tolva
