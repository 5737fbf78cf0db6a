#pragma once

// The physics world's private state, shared by the files that implement it. Nothing outside
// src/platform/physics and its tests include this.

#include "platform/physics/collider.hpp"
#include "platform/physics/detail/bullet_math.hpp"
#include "platform/physics/detail/mesh_grid.hpp"
#include "platform/physics/detail/mesh_shape.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tolva::detail {

// Owned proxies in the order they were made, removed in constant time: a proxy knows its slot, removal
// empties the slot, and the list closes its gaps once they make up half of it. Tearing down a scene is
// then linear in its colliders, and the order Bullet sees objects in stays the creation order, so runs
// repeat. Iteration skips empty slots and yields the owning pointers; remove nothing while iterating.
template <class T>
class SlotList {
public:
    class Iterator {
    public:
        Iterator(std::vector<std::unique_ptr<T>>* items, std::size_t index) : m_items(items), m_index(index) { Skip(); }
        std::unique_ptr<T>& operator*() const { return (*m_items)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        void Skip() {
            while (m_index < m_items->size() && (*m_items)[m_index] == nullptr) {
                ++m_index;
            }
        }
        std::vector<std::unique_ptr<T>>* m_items;
        std::size_t m_index;
    };

    Iterator begin() { return Iterator(&m_items, 0); }
    Iterator end() { return Iterator(&m_items, m_items.size()); }

    T& Add(std::unique_ptr<T> item) {
        item->slot = m_items.size();
        T& added = *item;
        m_items.push_back(std::move(item));
        return added;
    }
    void Remove(const T& item) {
        m_items[item.slot].reset();
        if (++m_holes * 2 > m_items.size()) {
            Compact();
        }
    }
    // Sorts the live items, keeping the order of equal ones.
    template <class Less>
    void StableSort(Less less) {
        Compact();
        std::stable_sort(m_items.begin(), m_items.end(), [&](const auto& a, const auto& b) { return less(*a, *b); });
        Renumber();
    }
    void Clear() {
        m_items.clear();
        m_holes = 0;
    }

private:
    void Compact() {
        std::erase(m_items, nullptr);
        m_holes = 0;
        Renumber();
    }
    void Renumber() {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_items[i]->slot = i;
        }
    }

    std::vector<std::unique_ptr<T>> m_items;
    std::size_t m_holes = 0;
};

struct BodyProxy;
struct Node;

// Triangle data and the Bullet shapes built from one version of a Mesh, shared by every collider that
// uses it (see MeshShapeCache in physics_shapes.cpp).
struct CachedMesh {
    std::weak_ptr<const Mesh> source;
    std::uint64_t version = 0;
    std::vector<btScalar> vertices; // x, y, z per vertex
    std::vector<int> indices;       // three per triangle
    std::vector<int> sourceTriangles; // per kept triangle: its index in the mesh (degenerate ones are dropped)
    std::vector<Vector3> normals;   // smooth vertex normals, for interpolated ray normals
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    // Made for the first ray or box query that reaches the mesh (null when a grid would not pay).
    std::unique_ptr<MeshGrid> grid;
    bool gridTried = false;
};

// Shared triangle mesh data for this version of the mesh, built on first use; null for a mesh with no
// usable triangle.
std::shared_ptr<CachedMesh> AcquireMeshShape(const MeshPtr& mesh);
// Mesh shapes built so far in this process (the cache's misses).
std::uint64_t MeshShapeBuildCount();
// Rays walk the broadphase with Bullet's own ray test (every box along the whole ray) instead of the
// world's walk, which passes by boxes beyond the nearest hit; for tests that compare the two.
void UseBulletRayWalkForTests(bool use);

// The Bullet callbacks of the world (physics_notices.cpp): the dispatcher that filters pairs by layer,
// the broadphase filter that keeps sensing volumes off static geometry, and the process-wide hooks for
// compound children and internal mesh edges.
std::unique_ptr<btCollisionDispatcher> MakeDispatcher(PhysicsWorld::Impl& impl, btCollisionConfiguration& config);
std::unique_ptr<btOverlapFilterCallback> MakePairFilter(PhysicsWorld::Impl& impl);
void InstallGlobalCallbacks();

// What a Bullet collision object stands for (its user index).
enum class ObjectRole : int { None = 0, Collider = 1, Body = 2 };

struct ColliderProxy {
    Collider* collider = nullptr;
    Node* node = nullptr;
    std::size_t slot = 0; // in the world's SlotList
    // Enabled and active: part of the world.
    bool registered = false;
    // Needs (re)building at the next sync.
    bool dirty = true;

    // What the Bullet side was built from.
    ShapeDesc builtDesc;
    bool builtTrigger = false;
    Vector3 builtScale = Vector3::one();
    BodyProxy* builtOwner = nullptr;
    float volume = 0.0f;
    // In the world's list of colliders built from a mesh, whose vertices may change without a ShapeField
    // write (the mesh's version tells).
    bool meshWatched = false;

    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<CachedMesh> mesh;
    // Static colliders and triggers have an object of their own; solid colliders of a body are a child
    // of its compound shape instead.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int childIndex = -1;
    // For a compound child: the shape's pose relative to the body's transform (unscaled).
    btTransform relative = btTransform::getIdentity();

    bool isCompoundChild() const { return builtOwner != nullptr && !builtTrigger && childIndex >= 0; }
};

struct BodyProxy {
    Rigidbody* rb = nullptr;
    Node* node = nullptr;
    std::size_t slot = 0; // in the world's SlotList
    bool registered = false;
    bool everRegistered = false;
    bool dirty = true;
    bool inWorld = false;
    int depth = 0;

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    // A body made of one solid collider centred on the centre of mass uses that collider's shape directly:
    // Bullet's compound machinery costs a good share of a step for a pile of plain boxes.
    ColliderProxy* direct = nullptr;
    std::vector<ColliderProxy*> solids;
    std::vector<ColliderProxy*> triggers;
    // Every collider whose builtOwner this is, built or not (a shape that failed to build is in neither
    // list above).
    std::vector<ColliderProxy*> members;
    // Centre of mass in the transform's unscaled local frame.
    btVector3 com{0, 0, 0};
    btVector3 inertia{1, 1, 1};

    // Settings as last applied to Bullet.
    float appliedMass = -1.0f;
    bool appliedKinematic = false;
    RigidbodyConstraints appliedConstraints = RigidbodyConstraints::None;
    bool appliedCanSleep = true;
    bool appliedUseGravity = true;

    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;

    btVector3 preStepVelocity{0, 0, 0};
    // The transform pose as last written back or taken from the transform; only a body that moved since
    // is written back. The rotation is kept as a quaternion, which is what is compared and written.
    btVector3 lastWrittenOrigin{0, 0, 0};
    btQuaternion lastWrittenRotation = btQuaternion::getIdentity();
    void NoteWritten(const btTransform& pose) {
        lastWrittenOrigin = pose.getOrigin();
        lastWrittenRotation = pose.getRotation();
    }

    // The transform pose (not the centre of mass) as Bullet holds it now.
    btTransform transformPose() const { return body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -com); }
    bool isDynamic() const { return !rb->isKinematic; }
    // The collision shape Bullet sees: the direct one or the compound.
    btCollisionShape* shape() const;
};

// One per game object with physics components: follows the object's transform for them.
struct Node final : TransformObserver {
    PhysicsWorld::Impl* impl = nullptr;
    GameObject* go = nullptr;
    BodyProxy* body = nullptr;
    std::vector<ColliderProxy*> colliders;

    void OnTransformChanged(Transform& transform) override;
};

// A collider pair, lower instance id first.
struct PairKey {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.a * 0x9E3779B97F4A7C15ull ^ k.b);
    }
};

struct PairContact {
    Vector3 point;
    Vector3 normal; // from b towards a
    float separation = 0.0f;
};

struct PairState {
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    std::uint64_t generation = 0;
    // Kept from step to step (its capacity too), so a steady contact costs no allocation.
    std::vector<PairContact> contacts;
    std::uint64_t seenStep = 0; // the last collection that found the pair touching
};

// What one notice delivery needs, kept so that steps allocate nothing once warm; one per nesting level.
struct NoticeScratch {
    std::vector<Component*> targets;
    std::vector<PairContact> contacts;
    Collision collision;
};

struct PendingExit {
    Collider* leaving = nullptr;
    Collider* other = nullptr;
    bool trigger = false;
};

} // namespace tolva::detail

namespace tolva {

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& api);
    ~Impl();

    static detail::ColliderProxy* ProxyOf(const Collider& c) { return c.m_proxy.ptr; }

    PhysicsWorld& api;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btOverlapFilterCallback> pairFilter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::unordered_map<const GameObject*, std::unique_ptr<detail::Node>> nodes;
    detail::SlotList<detail::ColliderProxy> colliders;
    detail::SlotList<detail::BodyProxy> bodies;
    bool structureDirty = false;
    // detail::g_shapeEdits when the colliders were last compared with what was built.
    std::uint64_t seenShapeEdits = ~std::uint64_t{0};
    std::vector<detail::ColliderProxy*> meshWatch;
    bool bodiesOrderDirty = false;
    bool stepping = false;
    bool dispatching = false;
    std::uint64_t steps = 0;

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, 32> ignoreMatrix{};

    std::unordered_map<detail::PairKey, detail::PairState, detail::PairKeyHash> pairs;
    std::uint64_t pairGeneration = 0;
    std::uint64_t collections = 0;
    std::vector<std::unique_ptr<detail::NoticeScratch>> noticeScratch;
    std::size_t noticeDepth = 0;
    std::vector<detail::PendingExit> pendingExits;

    // physics_world.cpp
    detail::Node& NodeFor(GameObject& go);
    void DropNodeIfEmpty(detail::Node* node);
    detail::BodyProxy* ResolveOwner(const detail::ColliderProxy& proxy) const;
    void SyncStructure();
    void RebuildCollider(detail::ColliderProxy& proxy);
    void DetachCollider(detail::ColliderProxy& proxy);
    void RebuildBody(detail::BodyProxy& body);
    void RemoveBodyFromWorld(detail::BodyProxy& body);
    void ApplyBodySettings(detail::BodyProxy& body, bool force);
    void OnNodeMoved(detail::Node& node);
    void SyncTriggersOf(detail::BodyProxy& body);
    void WriteBack();
    btTransform ShapeWorldPose(const detail::ColliderProxy& proxy) const;
    btTransform BodyPoseFromTransform(const detail::BodyProxy& body) const;

    // physics_shapes.cpp
    bool BuildShape(detail::ColliderProxy& proxy);

    // physics_notices.cpp
    bool LayersCollide(const Collider& a, const Collider& b) const;
    bool Pairable(const btCollisionObject* a, const btCollisionObject* b) const;
    bool ObjectsCollide(const btCollisionObject* a, const btCollisionObject* b) const;
    Collider* ColliderAt(const btCollisionObject* object, int childIndex) const;
    void CollectAndDispatch();
    void EndPairsOf(Collider& collider);
    void EndPairsOfDestroyed();
    void FlushPendingExits();
    void ForgetCollider(const Collider& collider);
    btVector3 VelocityOf(const Collider& collider) const;
};

} // namespace tolva
