/*
 * Casts rays into the Bullet world and turns what they strike into RaycastHits, and keeps the
 * table of layer names that masks are built from. A cast checks its input in RayEnds, syncs the
 * world with the colliders, runs a FilteredRay that rejects unwanted objects in two stages, and
 * hands the surviving candidates to ToHit for the point, normal and owner. The Physics functions
 * hold no state and forward to the one PhysicsWorld. The layer names are shared by the whole
 * process, so a rename affects each later lookup.
 */
#include "platform/physics.hpp"

#include "platform/detail/physics_internal.hpp"
#include "platform/log.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolva {

using detail::BodyProxy;
using detail::ColliderProxy;
using detail::FromBt;
using detail::ObjectRole;
using detail::ToBt;

namespace {

// Far enough for any level; keeps Bullet's ray maths away from infinities.
constexpr float kLongestRay = 100000.0f;

// Entries not set here stay empty, which marks a layer as unnamed.
std::array<std::string, LayerMask::kLayerCount> DefaultLayerNames() {
    std::array<std::string, LayerMask::kLayerCount> names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    names[8] = "TrafficCarVolume";
    return names;
}

// Built on first use, so the table is ready even for code that runs during static initialisation.
// Callers get the table itself, and edits through the reference last.
std::array<std::string, LayerMask::kLayerCount>& LayerNames() {
    static std::array<std::string, LayerMask::kLayerCount> names = DefaultLayerNames();
    return names;
}

// Bit n of the mask admits layer n: mask 5 (binary 101) admits layers 0 and 2. Clamping keeps the
// shift within the mask's width, and the unsigned casts keep a mask with bit 31 set, such as -1,
// from shifting in copies of its sign.
bool InMask(const Collider& c, int mask) {
    const int layer = std::clamp(c.gameObject()->layer, 0, LayerMask::kLayerCount - 1);
    return (static_cast<unsigned>(mask) >> static_cast<unsigned>(layer) & 1u) != 0;
}

struct RayCandidate {
    float fraction = 1.0f;
    const btCollisionObject* object = nullptr;
    Collider* collider = nullptr;
    btVector3 normal{0, 1, 0};
    int triangle = -1;
};

// Collects either the nearest hit (best) or all of them (hits), as collectAll says. needsCollision
// drops whole objects before their shapes are tested; addSingleResult judges the single collider
// that was struck, which for a body is known only then.
class FilteredRay final : public btCollisionWorld::RayResultCallback {
public:
    FilteredRay(const PhysicsWorld::Impl& impl_, int mask_, const RayQuery& query_, bool all_)
        : impl(impl_), mask(mask_), query(query_), collectAll(all_) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        switch (static_cast<ObjectRole>(object->getUserIndex())) {
        case ObjectRole::Collider: {
            const auto* p = static_cast<const ColliderProxy*>(object->getUserPointer());
            return p->registered && !p->builtTrigger && (query.hitBodies || p->builtOwner == nullptr) &&
                   InMask(*p->collider, mask);
        }
        // The mask cannot be applied yet: a body may combine colliders on different layers, so the
        // choice waits for addSingleResult.
        case ObjectRole::Body:
            return query.hitBodies;
        case ObjectRole::None:
            break;
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const bool body = static_cast<ObjectRole>(r.m_collisionObject->getUserIndex()) == ObjectRole::Body;
        // Bullet uses this one field for two things: the triangle in a mesh, or the child in a
        // compound shape. Only a body's index may therefore select the collider, and only a static
        // collider's index is kept as a triangle.
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* collider = impl.ColliderAt(r.m_collisionObject, body ? index : -1);
        // Returning the unchanged fraction leaves the ray at its length, so a rejected collider
        // does not hide what lies behind it.
        if (collider == nullptr || !InMask(*collider, mask) || collider->isTrigger) {
            return m_closestHitFraction;
        }
        RayCandidate hit;
        hit.fraction = r.m_hitFraction;
        hit.object = r.m_collisionObject;
        hit.collider = collider;
        hit.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.triangle = body ? -1 : index;
        // The closest fraction stays at 1 here. Lowering it would make Bullet skip everything
        // beyond the first hit reported.
        if (collectAll) {
            hits.push_back(hit);
            return m_closestHitFraction;
        }
        if (r.m_hitFraction <= m_closestHitFraction) {
            best = hit;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
        }
        return m_closestHitFraction;
    }

    const PhysicsWorld::Impl& impl;
    int mask;
    RayQuery query;
    bool collectAll;
    RayCandidate best;
    std::vector<RayCandidate> hits;
};

// The hit triangle's vertex normals blended at the hit point, turned to the side the ray came from.
btVector3 SmoothNormal(const ColliderProxy& proxy, const RayCandidate& hit, const btVector3& point) {
    // The caller must have checked that the proxy has a mesh. hit.normal has to be of unit length
    // and face the ray, since it is both the fallback result and the reference for the angle test
    // at the end.
    const detail::CachedMesh& mesh = *proxy.mesh;
    const std::size_t t = static_cast<std::size_t>(hit.triangle) * 3;
    if (hit.triangle < 0 || t + 2 >= mesh.indices.size()) {
        return hit.normal;
    }
    const btTransform& xf = hit.object->getWorldTransform();
    const btVector3 scale = ToBt(proxy.builtScale);
    auto safe = [](float s) { return std::abs(s) > 1e-6f ? s : 1e-6f; };
    const btVector3 inverseScale(1.0f / safe(scale.x()), 1.0f / safe(scale.y()), 1.0f / safe(scale.z()));
    // The cached vertices are unscaled, so the point goes back through the transform and then the
    // scale: with scale 2, a point 4 m from the origin lands at 2.
    const btVector3 local = xf.invXform(point) * inverseScale;
    auto vertex = [&](int i) {
        const std::size_t v = static_cast<std::size_t>(mesh.indices[t + static_cast<std::size_t>(i)]) * 3;
        return btVector3(mesh.vertices[v], mesh.vertices[v + 1], mesh.vertices[v + 2]);
    };
    const btVector3 a = vertex(0), b = vertex(1), c = vertex(2);
    const btVector3 e0 = b - a, e1 = c - a, e2 = local - a;
    const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = e2.dot(e0), d21 = e2.dot(e1);
    // This is the squared length of the edges' cross product, which is zero for a triangle without
    // area; the weights would then divide by zero.
    const float denom = d00 * d11 - d01 * d01;
    if (std::abs(denom) < 1e-12f) {
        return hit.normal;
    }
    // Weights of b and c at the point, with a taking the rest. Rounding can put the point just
    // outside the triangle; the clamps keep all three weights at zero or more with a sum of 1: wb
    // = 1.02 becomes 1, which leaves 0 for wc and wa.
    const float wb = std::clamp((d11 * d20 - d01 * d21) / denom, 0.0f, 1.0f);
    const float wc = std::clamp((d00 * d21 - d01 * d20) / denom, 0.0f, 1.0f - wb);
    const float wa = 1.0f - wb - wc;
    auto normal = [&](int i) {
        return ToBt(mesh.normals[static_cast<std::size_t>(mesh.indices[t + static_cast<std::size_t>(i)])]);
    };
    // Normals scale by the inverse, or they would lean off a stretched surface: under scale (2, 1,
    // 1) the normal (1, 1, 0) becomes (0.5, 1, 0).
    btVector3 n = (normal(0) * wa + normal(1) * wb + normal(2) * wc) * inverseScale;
    if (n.length2() < 1e-12f) {
        return hit.normal;
    }
    n = (xf.getBasis() * n).normalized();
    // Keeps its sign when n is flipped, hence the abs below: -0.9 turns n round and still counts
    // as 0.9, close enough to the face to be used.
    const float facing = n.dot(hit.normal);
    if (facing < 0.0f) {
        n = -n;
    }
    // Normals bent more than 60 degrees off the face are a hard edge, not a curve.
    return std::abs(facing) < 0.5f ? hit.normal : n;
}

RaycastHit ToHit(const RayCandidate& c, const btVector3& from, const btVector3& to, const RayQuery& query) {
    RaycastHit hit;
    const btVector3 point = from.lerp(to, c.fraction);
    hit.point = FromBt(point);
    hit.distance = (point - from).length();
    hit.collider = c.collider;
    const ColliderProxy* proxy = PhysicsWorld::Impl::ProxyOf(*c.collider);
    btVector3 normal = c.normal.normalized();
    if (proxy != nullptr && proxy->mesh != nullptr && c.triangle >= 0) {
        const std::size_t kept = static_cast<std::size_t>(c.triangle);
        // The hit counts triangles of the cached mesh; sourceTriangles translates that to the
        // index reported to callers, or -1 if it has no entry.
        hit.triangleIndex = kept < proxy->mesh->sourceTriangles.size() ? proxy->mesh->sourceTriangles[kept] : -1;
        if (query.smoothMeshNormals) {
            // SmoothNormal compares a dot product with 0.5, which is a cosine only between unit
            // vectors, so it gets the normalised normal.
            RayCandidate faced = c;
            faced.normal = normal;
            normal = SmoothNormal(*proxy, faced, point);
        }
    }
    hit.normal = FromBt(normal);
    // A collider that was built into a body reports the body's transform, not that of the child
    // object it sits on.
    if (proxy != nullptr && proxy->builtOwner != nullptr) {
        hit.rigidbody = proxy->builtOwner->rb;
        hit.transform = hit.rigidbody->transform();
    } else {
        hit.transform = c.collider->transform();
    }
    return hit;
}

bool RayEnds(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to) {
    const Vector3 dir = direction.normalized();
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (dir == Vector3::zero() || !(maxDistance > 0.0f)) {
        return false;
    }
    // Infinity, and any finite distance above the limit, become 100000 m.
    const float length = std::isfinite(maxDistance) ? std::min(maxDistance, kLongestRay) : kLongestRay;
    from = ToBt(origin);
    to = ToBt(origin + dir * length);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// LayerMask

int LayerMask::NameToLayer(std::string_view name) {
    const auto& names = LayerNames();
    for (int i = 0; i < kLayerCount; ++i) {
        // Unnamed layers are skipped, or an empty name would match the first of them. When two
        // layers share a name, the lower one wins.
        if (!names[static_cast<std::size_t>(i)].empty() && names[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) {
        return {};
    }
    return LayerNames()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        // Unknown names add nothing: "Default" and "Water" give 1 | 16 = 17 under the default
        // names, and a list of unknown names gives 0, a mask that hits nothing.
        if (layer >= 0) {
            mask |= 1u << static_cast<unsigned>(layer);
        }
    }
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) {
        Debug::LogError("SetLayerName: layer " + std::to_string(layer) + " is not in 0..31");
        return;
    }
    LayerNames()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::ResetNamesForTests() {
    LayerNames() = DefaultLayerNames();
}

// ---------------------------------------------------------------------------------------------------------------
// Rays

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           RaycastHit& hit, const RayQuery& query) {
    btVector3 from, to;
    if (!RayEnds(origin, direction, maxDistance, from, to)) {
        return false;
    }
    Impl& s = impl();
    // Must come before the test, so the ray sees colliders as they are set now and not as they
    // were last built.
    s.SyncStructure();
    FilteredRay ray(s, layerMask, query, false);
    s.world->rayTest(from, to, ray);
    // On a miss the caller's hit is left untouched.
    if (ray.best.collider == nullptr) {
        return false;
    }
    hit = ToHit(ray.best, from, to, query);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask, const RayQuery& query) {
    std::vector<RaycastHit> out;
    btVector3 from, to;
    if (!RayEnds(origin, direction, maxDistance, from, to)) {
        return out;
    }
    Impl& s = impl();
    s.SyncStructure();
    FilteredRay ray(s, layerMask, query, true);
    s.world->rayTest(from, to, ray);
    // Bullet reports hits in the order it walks its tree, not by distance. Hits at equal distance
    // keep the order they were reported in.
    std::stable_sort(ray.hits.begin(), ray.hits.end(),
                     [](const RayCandidate& a, const RayCandidate& b) { return a.fraction < b.fraction; });
    out.reserve(ray.hits.size());
    for (const RayCandidate& c : ray.hits) {
        out.push_back(ToHit(c, from, to, query));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Physics

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      RaycastHit& hit) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
    // The hit is still worked out in full and then dropped, so this form costs no less than the
    // others.
    RaycastHit ignored;
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, ignored);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask) {
    return PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask);
}

// Gravity and the ignored layer pairs live in the PhysicsWorld, so values set here and values set
// on the world directly are the same ones.
Vector3 Physics::gravity() {
    return PhysicsWorld::Get().gravity();
}

void Physics::SetGravity(const Vector3& gravity) {
    PhysicsWorld::Get().SetGravity(gravity);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::Get().IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    return PhysicsWorld::Get().GetIgnoreLayerCollision(layer1, layer2);
}

} // namespace tolva
