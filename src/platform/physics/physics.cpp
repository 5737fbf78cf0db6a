#include "platform/physics/physics.hpp"

#include "platform/io/log.hpp"
#include "platform/physics/detail/physics_internal.hpp"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <type_traits>

namespace tolva {

using detail::BodyProxy;
using detail::ColliderProxy;
using detail::FromBt;
using detail::ObjectRole;
using detail::ToBt;

namespace {

// Far enough for any level; keeps Bullet's ray maths away from infinities.
constexpr float kLongestRay = 100000.0f;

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

std::array<std::string, LayerMask::kLayerCount>& LayerNames() {
    static std::array<std::string, LayerMask::kLayerCount> names = DefaultLayerNames();
    return names;
}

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

// Exact answers for boxes and spheres: Bullet's convex casts stop short or miss by centimetres on large
// shapes (a long ground box), and a wheel standing on one then hops.
bool RayBox(const btVector3& half, const btTransform& xf, const btVector3& from, const btVector3& to, float& fraction,
            btVector3& normal) {
    const btVector3 o = xf.invXform(from);
    const btVector3 d = xf.invXform(to) - o;
    float tMin = 0.0f;
    float tMax = 1.0f;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-12f) {
            if (o[k] < -half[k] || o[k] > half[k]) {
                return false;
            }
            continue;
        }
        float t1 = (-half[k] - o[k]) / d[k];
        float t2 = (half[k] - o[k]) / d[k];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        if (t1 > tMin) {
            tMin = t1;
            axis = k;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return false;
        }
    }
    if (axis < 0) {
        return false; // starts inside
    }
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    fraction = tMin;
    normal = xf.getBasis() * n;
    return true;
}

bool RaySphere(float radius, const btVector3& center, const btVector3& from, const btVector3& to, float& fraction,
               btVector3& normal) {
    const btVector3 d = to - from;
    const btVector3 f = from - center;
    const float a = d.dot(d);
    const float b = 2.0f * f.dot(d);
    const float c = f.dot(f) - radius * radius;
    if (c <= 0.0f || a <= 0.0f) {
        return false; // starts inside
    }
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) {
        return false;
    }
    const float t = (-b - std::sqrt(disc)) / (2.0f * a);
    if (t < 0.0f || t > 1.0f) {
        return false;
    }
    fraction = t;
    normal = (from + d * t - center).normalized();
    return true;
}

// One shape of one object, through Bullet for everything but boxes and spheres.
class SingleShapeRay final : public btCollisionWorld::RayResultCallback {
public:
    explicit SingleShapeRay(const btTransform& xf_) : xf(xf_) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            normal = normalInWorldSpace ? r.m_hitNormalLocal : xf.getBasis() * r.m_hitNormalLocal;
            triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        }
        return m_closestHitFraction;
    }

    btTransform xf;
    btVector3 normal{0, 1, 0};
    int triangle = -1;
};

// Passes the triangle test's hits on to Bullet's own ray callback for the shape, as if that callback had
// tested the triangles itself.
class HitRelay final : public btTriangleRaycastCallback {
public:
    HitRelay(const btVector3& from, const btVector3& to, btTriangleRaycastCallback& target)
        : btTriangleRaycastCallback(from, to, target.m_flags), m_target(target) {
        m_hitFraction = target.m_hitFraction;
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int triangle) override {
        return m_target.reportHit(normal, fraction, part, triangle);
    }

private:
    btTriangleRaycastCallback& m_target;
};

// Stands in for a mesh collider's shape in a single-shape ray test. Bullet's path for concave shapes of no
// kind it knows takes the ray into the shape's frame exactly as its mesh path does, then asks for the
// triangles; this scales the ray as the mesh path does and answers through the mesh's grid, or walks the
// tree for a ray too wide for it. Only rays are ever given to it, so the callback is Bullet's triangle ray
// callback.
class GridRayShape final : public btConcaveShape {
public:
    GridRayShape(const btScaledBvhTriangleMeshShape& mesh, const detail::MeshGrid& grid) : m_mesh(mesh), m_grid(grid) {
        m_shapeType = CUSTOM_CONCAVE_SHAPE_TYPE;
    }
    void processAllTriangles(btTriangleCallback* callback, const btVector3&, const btVector3&) const override {
        auto& ray = static_cast<btTriangleRaycastCallback&>(*callback);
        const btVector3& scale = m_mesh.getLocalScaling();
        const btVector3 from = ray.m_from / scale;
        const btVector3 to = ray.m_to / scale;
        HitRelay relay(from, to, ray);
        if (!m_grid.Cast(relay, from, to)) {
            const_cast<btBvhTriangleMeshShape*>(m_mesh.getChildShape())->performRaycast(&relay, from, to);
        }
    }
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        m_mesh.getAabb(t, aabbMin, aabbMax);
    }
    void setLocalScaling(const btVector3&) override {}
    const btVector3& getLocalScaling() const override { return m_mesh.getLocalScaling(); }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "GridRayMesh"; }

private:
    const btScaledBvhTriangleMeshShape& m_mesh;
    const detail::MeshGrid& m_grid;
};

// The grid of a mesh collider's shape, made on first use; null when it has none.
const detail::MeshGrid* GridOf(const btCollisionShape* shape) {
    if (shape->getShapeType() != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        return nullptr;
    }
    const auto* proxy = static_cast<const ColliderProxy*>(shape->getUserPointer());
    if (proxy == nullptr || proxy->mesh == nullptr) {
        return nullptr;
    }
    return detail::GridFor(*proxy->mesh);
}

// `object` is the world's own (non-const) object behind a query result: Bullet's single-shape ray test
// takes it so.
bool RayShape(btCollisionObject* object, const btCollisionShape* shape, const btTransform& xf,
              const btVector3& from, const btVector3& to, RayCandidate& out) {
    float fraction = 1.0f;
    btVector3 normal;
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        if (!RayBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), xf, from, to, fraction, normal)) {
            return false;
        }
        break;
    case SPHERE_SHAPE_PROXYTYPE:
        if (!RaySphere(static_cast<const btSphereShape*>(shape)->getRadius(), xf.getOrigin(), from, to, fraction,
                       normal)) {
            return false;
        }
        break;
    default: {
        SingleShapeRay ray(xf);
        ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        std::optional<GridRayShape> gridShape;
        if (const detail::MeshGrid* grid = GridOf(shape)) {
            gridShape.emplace(static_cast<const btScaledBvhTriangleMeshShape&>(*shape), *grid);
        }
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), object,
                                        gridShape ? &*gridShape : shape, xf, ray);
        if (!ray.hasHit()) {
            return false;
        }
        fraction = ray.m_closestHitFraction;
        normal = ray.normal;
        out.triangle = ray.triangle;
        break;
    }
    }
    out.fraction = fraction;
    out.normal = normal;
    out.object = object;
    return true;
}

// How far past the nearest hit so far a box may begin and still be looked into, in metres and as a share
// of the ray: far more than rounding can part a shape's hit from the start of the box round it.
constexpr btScalar kReachSlack = 0.05f;
constexpr btScalar kReachShare = 1e-3f;

// Every hit of the ray on what the mask and query allow, handed to `sink` in the order the broadphase
// finds the objects. Each object is tested as the broadphase reaches it, so nothing is gathered first.
// A ray after the nearest hit only (`nearestOnly`) keeps `reach` at the nearest hit so far, and the walk
// passes by the boxes that begin beyond it.
template <class Sink>
class RayHits final : public btBroadphaseRayCallback {
public:
    RayHits(const btVector3& from_, const btVector3& to_, int mask_, const RayQuery& query_, Sink& sink_,
            bool nearestOnly_)
        : from(from_), to(to_), mask(mask_), query(query_), sink(sink_), nearestOnly(nearestOnly_) {
        const btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[i];
        }
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        m_lambda_max = direction.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        Test(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }

    btScalar reach = BT_LARGE_FLOAT;

private:
    bool Wanted(const ColliderProxy* p) const {
        return p != nullptr && p->registered && !p->builtTrigger && !p->collider->isDestroyed() &&
               InMask(*p->collider, mask);
    }
    void Test(const btCollisionObject* object) {
        switch (static_cast<ObjectRole>(object->getUserIndex())) {
        case ObjectRole::Collider: {
            const auto* p = static_cast<const ColliderProxy*>(object->getUserPointer());
            if (!Wanted(p) || (!query.hitBodies && p->builtOwner != nullptr)) {
                break;
            }
            RayCandidate hit;
            if (RayShape(p->object.get(), object->getCollisionShape(), object->getWorldTransform(), from, to, hit)) {
                hit.collider = p->collider;
                Found(hit);
            }
            break;
        }
        case ObjectRole::Body: {
            const auto* body = static_cast<const BodyProxy*>(object->getUserPointer());
            if (!query.hitBodies || body->compound == nullptr) {
                break;
            }
            if (body->direct != nullptr) {
                RayCandidate hit;
                if (Wanted(body->direct) &&
                    RayShape(body->body.get(), body->direct->shape.get(), object->getWorldTransform(), from, to,
                             hit)) {
                    hit.collider = body->direct->collider;
                    hit.triangle = -1;
                    Found(hit);
                }
                break;
            }
            for (int i = 0; i < body->compound->getNumChildShapes(); ++i) {
                const btCollisionShape* child = body->compound->getChildShape(i);
                const auto* p = static_cast<const ColliderProxy*>(child->getUserPointer());
                if (!Wanted(p)) {
                    continue;
                }
                RayCandidate hit;
                const btTransform xf = object->getWorldTransform() * body->compound->getChildTransform(i);
                if (RayShape(body->body.get(), child, xf, from, to, hit)) {
                    hit.collider = p->collider;
                    hit.triangle = -1;
                    Found(hit);
                }
            }
            break;
        }
        case ObjectRole::None:
            break;
        }
    }

    void Found(const RayCandidate& hit) {
        sink(hit);
        if (nearestOnly) {
            reach = std::min(reach, hit.fraction * m_lambda_max * (1.0f + kReachShare) + kReachSlack);
        }
    }

    const btVector3 from;
    const btVector3 to;
    const int mask;
    const RayQuery& query;
    Sink& sink;
    const bool nearestOnly;
};

// The broadphase's two trees walked exactly as Bullet's own ray test walks them (the moving objects' tree,
// then the still ones'; each node's box against the ray; a node's children pushed first then second, so
// the second is looked at first), handing the leaves to `hits` in Bullet's order. Boxes that begin beyond
// hits.reach are passed by: none holds anything nearer than what was found.
template <class Hits>
void WalkBroadphase(const btDbvtBroadphase& broadphase, const btVector3& from, Hits& hits) {
    thread_local std::vector<const btDbvtNode*> stack;
    for (const btDbvt& tree : broadphase.m_sets) {
        if (tree.m_root == nullptr) {
            continue;
        }
        const btScalar lambdaMax = hits.m_lambda_max;
        stack.clear();
        stack.push_back(tree.m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
            btScalar entry = 1.0f;
            if (!btRayAabb2(from, hits.m_rayDirectionInverse, hits.m_signs, bounds, entry, 0.0f, lambdaMax) ||
                entry > hits.reach) {
                continue;
            }
            if (node->isinternal()) {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
            } else {
                hits.process(static_cast<const btBroadphaseProxy*>(node->data));
            }
        }
    }
}

bool g_bulletRayWalk = false;

// A ray calls no game code, so casts never nest and the broadphase is only read.
template <class Sink>
void CastRay(const PhysicsWorld::Impl& impl, const btVector3& from, const btVector3& to, int mask,
             const RayQuery& query, bool nearestOnly, Sink&& sink) {
    RayHits<std::remove_reference_t<Sink>> hits(from, to, mask, query, sink, nearestOnly);
    if (g_bulletRayWalk) {
        impl.broadphase->rayTest(from, to, hits);
        return;
    }
    WalkBroadphase(static_cast<const btDbvtBroadphase&>(*impl.broadphase), from, hits);
}

// The hit triangle's vertex normals blended at the hit point, turned to the side the ray came from.
btVector3 SmoothNormal(const ColliderProxy& proxy, const RayCandidate& hit, const btVector3& point) {
    const detail::CachedMesh& mesh = *proxy.mesh;
    const std::size_t t = static_cast<std::size_t>(hit.triangle) * 3;
    if (hit.triangle < 0 || t + 2 >= mesh.indices.size()) {
        return hit.normal;
    }
    const btTransform& xf = hit.object->getWorldTransform();
    // Tracks are rarely scaled, and multiplying by one changes nothing: skip the divisions then.
    const bool unscaled = proxy.builtScale == Vector3::one();
    const btVector3 scale = ToBt(proxy.builtScale);
    auto safe = [](float s) { return std::abs(s) > 1e-6f ? s : 1e-6f; };
    const btVector3 inverseScale = unscaled ? btVector3(1, 1, 1)
                                            : btVector3(1.0f / safe(scale.x()), 1.0f / safe(scale.y()),
                                                        1.0f / safe(scale.z()));
    const btVector3 local = unscaled ? xf.invXform(point) : xf.invXform(point) * inverseScale;
    auto vertex = [&](int i) {
        const std::size_t v = static_cast<std::size_t>(mesh.indices[t + static_cast<std::size_t>(i)]) * 3;
        return btVector3(mesh.vertices[v], mesh.vertices[v + 1], mesh.vertices[v + 2]);
    };
    const btVector3 a = vertex(0), b = vertex(1), c = vertex(2);
    const btVector3 e0 = b - a, e1 = c - a, e2 = local - a;
    const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = e2.dot(e0), d21 = e2.dot(e1);
    const float denom = d00 * d11 - d01 * d01;
    if (std::abs(denom) < 1e-12f) {
        return hit.normal;
    }
    const float wb = std::clamp((d11 * d20 - d01 * d21) / denom, 0.0f, 1.0f);
    const float wc = std::clamp((d00 * d21 - d01 * d20) / denom, 0.0f, 1.0f - wb);
    const float wa = 1.0f - wb - wc;
    auto normal = [&](int i) {
        return ToBt(mesh.normals[static_cast<std::size_t>(mesh.indices[t + static_cast<std::size_t>(i)])]);
    };
    btVector3 n = normal(0) * wa + normal(1) * wb + normal(2) * wc;
    if (!unscaled) {
        n *= inverseScale;
    }
    if (n.length2() < 1e-12f) {
        return hit.normal;
    }
    n = (xf.getBasis() * n).normalized();
    const float facing = n.dot(hit.normal);
    if (facing < 0.0f) {
        n = -n;
    }
    // Normals bent more than 60 degrees off the face are a hard edge, not a curve.
    return std::abs(facing) < 0.5f ? hit.normal : n;
}

// The normal a hit reports: the face's, or on a mesh the vertex normals blended when the query asks.
btVector3 HitNormal(const RayCandidate& c, const ColliderProxy* proxy, const btVector3& point, const RayQuery& query) {
    btVector3 normal = c.normal.normalized();
    if (query.smoothMeshNormals && proxy != nullptr && proxy->mesh != nullptr && c.triangle >= 0) {
        RayCandidate faced = c;
        faced.normal = normal;
        normal = SmoothNormal(*proxy, faced, point);
    }
    return normal;
}

RaycastHit ToHit(const RayCandidate& c, const btVector3& from, const btVector3& to, const RayQuery& query) {
    RaycastHit hit;
    const btVector3 point = from.lerp(to, c.fraction);
    hit.point = FromBt(point);
    hit.distance = (point - from).length();
    hit.collider = c.collider;
    const ColliderProxy* proxy = PhysicsWorld::Impl::ProxyOf(*c.collider);
    if (proxy != nullptr && proxy->mesh != nullptr && c.triangle >= 0) {
        const std::size_t kept = static_cast<std::size_t>(c.triangle);
        hit.triangleIndex = kept < proxy->mesh->sourceTriangles.size() ? proxy->mesh->sourceTriangles[kept] : -1;
    }
    hit.normal = FromBt(HitNormal(c, proxy, point, query));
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
    if (dir == Vector3::zero() || !(maxDistance > 0.0f)) {
        return false;
    }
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

namespace {

// The ray's ends and its nearest hit, for Raycast and Probe alike.
bool NearestHit(PhysicsWorld::Impl& s, const Vector3& origin, const Vector3& direction, float maxDistance,
                int layerMask, const RayQuery& query, btVector3& from, btVector3& to, RayCandidate& nearest) {
    if (!RayEnds(origin, direction, maxDistance, from, to)) {
        return false;
    }
    s.SyncStructure();
    // Ties go to the first found, which is stable for a given world.
    bool found = false;
    CastRay(s, from, to, layerMask, query, true, [&](const RayCandidate& c) {
        if (!found || c.fraction < nearest.fraction) {
            nearest = c;
            found = true;
        }
    });
    return found;
}

} // namespace

void detail::UseBulletRayWalkForTests(bool use) {
    g_bulletRayWalk = use;
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           RaycastHit& hit, const RayQuery& query) {
    btVector3 from, to;
    RayCandidate nearest;
    if (!NearestHit(impl(), origin, direction, maxDistance, layerMask, query, from, to, nearest)) {
        return false;
    }
    hit = ToHit(nearest, from, to, query);
    return true;
}

bool PhysicsWorld::Probe(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                         ProbeHit& hit, const RayQuery& query) {
    btVector3 from, to;
    RayCandidate nearest;
    if (!NearestHit(impl(), origin, direction, maxDistance, layerMask, query, from, to, nearest)) {
        return false;
    }
    const btVector3 point = from.lerp(to, nearest.fraction);
    hit.point = FromBt(point);
    hit.distance = (point - from).length();
    hit.collider = nearest.collider;
    hit.normal = FromBt(HitNormal(nearest, PhysicsWorld::Impl::ProxyOf(*nearest.collider), point, query));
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
    std::vector<RayCandidate> hits;
    CastRay(s, from, to, layerMask, query, false, [&](const RayCandidate& c) { hits.push_back(c); });
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RayCandidate& a, const RayCandidate& b) { return a.fraction < b.fraction; });
    out.reserve(hits.size());
    for (const RayCandidate& c : hits) {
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
    RaycastHit ignored;
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, ignored);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask) {
    return PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask);
}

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
