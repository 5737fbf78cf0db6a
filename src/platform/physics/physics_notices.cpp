// Which pairs of Bullet objects meet, and the trigger and contact notices that come out of a step.

#include "platform/physics/detail/physics_internal.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>

namespace tolva {

using detail::BodyProxy;
using detail::ColliderProxy;
using detail::FromBt;
using detail::ObjectRole;
using detail::PairContact;
using detail::PairKey;
using detail::PairState;

namespace {

// Points of a persistent manifold within this distance count as touching (Bullet keeps points until they
// drift a little further apart than that).
constexpr float kContactOffset = 0.01f;
// Caps the points stored for one solid pair. Points past the sixteenth are passed over, but the
// pair still counts as touching. Trigger pairs store no points.
constexpr std::size_t kMaxContactsPerPair = 16;

// Casts on user pointers further down depend on this answer, so an object's user index and user
// pointer must be set together. A null object counts as having no role.
ObjectRole RoleOf(const btCollisionObject* object) {
    return object != nullptr ? static_cast<ObjectRole>(object->getUserIndex()) : ObjectRole::None;
}

// What a Bullet object stands for in the pair rules. At most one of `collider` and `body` is set.
// A known side whose `owner` is null belongs to no body, which the rules treat as fixed.
struct Side {
    const ColliderProxy* collider = nullptr; // a collider's own object (static or trigger)
    const BodyProxy* body = nullptr;         // a body's compound
    const BodyProxy* owner = nullptr;        // whichever body the object belongs to
    // Stays false for objects without a role, so that a null `owner` on them is not mistaken for
    // fixed geometry.
    bool known = false;
};

// The role picks the type the user pointer is cast to. A collider's owner is the one recorded in
// its proxy as `builtOwner`, while a body is its own owner.
Side Classify(const btCollisionObject* object) {
    Side side;
    switch (RoleOf(object)) {
    case ObjectRole::Collider:
        side.collider = static_cast<const ColliderProxy*>(object->getUserPointer());
        side.owner = side.collider->builtOwner;
        side.known = true;
        break;
    case ObjectRole::Body:
        side.body = static_cast<const BodyProxy*>(object->getUserPointer());
        side.owner = side.body;
        side.known = true;
        break;
    case ObjectRole::None:
        break;
    }
    return side;
}

// Adds the layer check to Bullet's narrow phase. Bullet runs the near callback for the overlapping
// pairs on every collision pass, whereas PairFilter is asked when a pair enters the overlap cache.
// Checking layers here lets a changed matrix act on pairs that are already cached.
class Dispatcher final : public btCollisionDispatcher {
public:
    Dispatcher(PhysicsWorld::Impl& impl_, btCollisionConfiguration& config) : btCollisionDispatcher(&config), impl(impl_) {
        setNearCallback(&Dispatcher::NearCallback);
    }

    PhysicsWorld::Impl& impl;

private:
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
        // The near callback is a plain function pointer without user data, so the world is reached
        // through the dispatcher. The cast holds because only this class's constructor installs
        // the callback, on itself.
        auto& self = static_cast<Dispatcher&>(dispatcher);
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!self.impl.ObjectsCollide(a, b)) {
            // The layers stopped meeting (the matrix or a layer changed): drop what Bullet still remembers.
            if (pair.m_algorithm != nullptr) {
                // Without this the solver would go on pushing the objects apart with old points.
                // The manifolds themselves stay allocated; once empty they are skipped by
                // CollectAndDispatch, so the pair ends there with an exit notice.
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i) {
                    manifolds[i]->clearManifold();
                }
            }
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    }
};

// Decides which overlapping pairs Bullet keeps at all. Only roles, owners, triggers and kinematic
// state count here; layers are left to the later checks.
class PairFilter final : public btOverlapFilterCallback {
public:
    explicit PairFilter(PhysicsWorld::Impl& impl_) : impl(impl_) {}

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        // Objects without a role follow Bullet's own group and mask rule, where each side's mask
        // must accept the other's group.
        if (RoleOf(a) == ObjectRole::None || RoleOf(b) == ObjectRole::None) {
            return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                   (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
        }
        return impl.Pairable(a, b);
    }

    PhysicsWorld::Impl& impl;
};

// Children of a compound body carry their own layers, so the matrix is asked per child pair too.
bool ChildShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
    // A child shape's user pointer holds its ColliderProxy. When a shape has none, or its proxy
    // has no node, the pair is let through; CollectAndDispatch asks the matrix again for each
    // contact point before it reports anything.
    const auto* pa = static_cast<const ColliderProxy*>(a->getUserPointer());
    const auto* pb = static_cast<const ColliderProxy*>(b->getUserPointer());
    if (pa == nullptr || pb == nullptr || pa->node == nullptr || pb->node == nullptr) {
        return true;
    }
    return pa->node->impl->LayersCollide(*pa->collider, *pb->collider);
}

// A convex shape sliding over a triangle mesh gets contact normals of the triangle's neighbour at shared
// edges; this bends them back to the surface so cars neither hop nor stop dead on smooth tracks.
bool SmoothInternalEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int /*partId0*/, int /*index0*/,
                         const btCollisionObjectWrapper* wrap1, int partId1, int index1) {
    // Bullet's helper expects the triangle's side first, so side 1 and its part and triangle index
    // are passed ahead of side 0. It leaves the point as it is when that side is not a triangle.
    // Bullet makes this callback only for objects flagged for custom material callbacks.
    btAdjustInternalEdgeContacts(cp, wrap1, wrap0, partId1, index1);
    return true;
}

} // namespace

namespace detail {

std::unique_ptr<btCollisionDispatcher> MakeDispatcher(PhysicsWorld::Impl& impl, btCollisionConfiguration& config) {
    return std::make_unique<Dispatcher>(impl, config);
}

std::unique_ptr<btOverlapFilterCallback> MakePairFilter(PhysicsWorld::Impl& impl) {
    return std::make_unique<PairFilter>(impl);
}

// These are Bullet's process-wide variables, shared by every world. The callbacks therefore hold
// no world of their own: ChildShapesCollide finds it through the proxy's node.
void InstallGlobalCallbacks() {
    gCompoundChildShapePairCallback = &ChildShapesCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
    gContactAddedCallback = &SmoothInternalEdges;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------------------------
// Pair rules

bool PhysicsWorld::Impl::LayersCollide(const Collider& a, const Collider& b) const {
    // Clamping keeps the row index and the shift in range: layer 40 is treated as 31 and layer -1
    // as 0. A set bit means "ignore". With a on layer 0 and b on layer 8, a row value of 256 gives
    // 256 >> 8 & 1 = 1, so they do not collide. Only a's row is read, so the matrix must be kept
    // symmetric for the order of arguments not to matter.
    const int la = std::clamp(a.gameObject()->layer, 0, LayerMask::kLayerCount - 1);
    const int lb = std::clamp(b.gameObject()->layer, 0, LayerMask::kLayerCount - 1);
    return (ignoreMatrix[static_cast<std::size_t>(la)] >> static_cast<unsigned>(lb) & 1u) == 0;
}

// The rules run from general to special, and a pair that none of them rejects is kept. The result
// does not depend on which object comes first.
bool PhysicsWorld::Impl::Pairable(const btCollisionObject* a, const btCollisionObject* b) const {
    const Side sa = Classify(a);
    const Side sb = Classify(b);
    if (!sa.known || !sb.known) {
        return true;
    }
    // Parts of one body never meet, for example a body's compound and a trigger that belongs to
    // the same body.
    if (sa.owner != nullptr && sa.owner == sb.owner) {
        return false;
    }
    const bool staticA = sa.owner == nullptr;
    const bool staticB = sb.owner == nullptr;
    // Two colliders without a body are never paired, even if one or both are triggers. At least
    // one side needs a body for any notice to arise.
    if (staticA && staticB) {
        return false;
    }
    // A trigger is recognised only on a collider's own object, so a body's compound always counts
    // as solid here. A body's trigger against a bodiless solid is rejected below, but against a
    // bodiless trigger it goes on.
    const bool triggerA = sa.collider != nullptr && sa.collider->builtTrigger;
    const bool triggerB = sb.collider != nullptr && sb.collider->builtTrigger;
    // Sensing volumes never test against fixed geometry.
    if ((triggerA && staticB && !triggerB) || (triggerB && staticA && !triggerA)) {
        return false;
    }
    // A kinematic body is not moved by contacts, so its compound is not tested against fixed
    // solids or other kinematic compounds. It still meets triggers and the compounds of
    // non-kinematic bodies.
    const bool kinematicSolidA = sa.body != nullptr && sa.body->rb->isKinematic;
    const bool kinematicSolidB = sb.body != nullptr && sb.body->rb->isKinematic;
    if (kinematicSolidA && ((staticB && !triggerB) || kinematicSolidB)) {
        return false;
    }
    // The mirror of the fixed-solid case above. Two kinematic compounds need no mirror, since the
    // first test already covers them.
    if (kinematicSolidB && staticA && !triggerA) {
        return false;
    }
    return true;
}

bool PhysicsWorld::Impl::ObjectsCollide(const btCollisionObject* a, const btCollisionObject* b) const {
    // Objects that stand for one collider are checked here; compound children in ChildShapesCollide.
    auto single = [](const Side& side) -> const Collider* {
        if (side.collider != nullptr) {
            return side.collider->collider;
        }
        // `direct` is set when the body's object stands for a single collider. Otherwise the
        // result is null, which lets the whole object through and leaves the layer check to its
        // children.
        return side.body != nullptr && side.body->direct != nullptr ? side.body->direct->collider : nullptr;
    };
    const Collider* ca = single(Classify(a));
    const Collider* cb = single(Classify(b));
    return ca == nullptr || cb == nullptr || LayersCollide(*ca, *cb);
}

// Maps one side of a contact point to a collider. `childIndex` matters only for a body without a
// `direct` collider; the other cases ignore it, so callers may pass -1. Null means that no
// collider could be found, and the point is then skipped.
Collider* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* object, int childIndex) const {
    switch (RoleOf(object)) {
    case ObjectRole::Collider:
        return static_cast<const ColliderProxy*>(object->getUserPointer())->collider;
    case ObjectRole::Body: {
        const auto* body = static_cast<const BodyProxy*>(object->getUserPointer());
        if (body->direct != nullptr) {
            return body->direct->collider;
        }
        if (body->compound == nullptr || childIndex < 0 || childIndex >= body->compound->getNumChildShapes()) {
            return nullptr;
        }
        const auto* proxy = static_cast<const ColliderProxy*>(body->compound->getChildShape(childIndex)->getUserPointer());
        return proxy != nullptr ? proxy->collider : nullptr;
    }
    case ObjectRole::None:
        break;
    }
    return nullptr;
}

// Uses the velocity saved before the step, because by the time notices go out the solver has
// already changed the body's current one. A collider without a proxy or a body counts as standing
// still.
btVector3 PhysicsWorld::Impl::VelocityOf(const Collider& collider) const {
    const ColliderProxy* proxy = PhysicsWorld::Impl::ProxyOf(collider);
    if (proxy == nullptr || proxy->builtOwner == nullptr) {
        return {0, 0, 0};
    }
    return proxy->builtOwner->preStepVelocity;
}

// ---------------------------------------------------------------------------------------------------------------
// Notices

namespace {

// The numeric order is used for sorting: all enters of a collection go out before its stays, and
// those before its exits.
enum class Phase { Enter = 0, Stay = 1, Exit = 2 };

// A notice waiting to be sent. `a` and `b` are filled in only for exits, whose pair may already be
// erased; enters and stays look their pair up by `key` and go out only if its `generation` still
// matches.
struct Event {
    Phase phase;
    PairKey key;
    Collider* a;
    Collider* b;
    bool trigger;
    std::uint64_t generation;
};

bool InWorld(const Collider& c, const ColliderProxy* proxy) {
    return proxy != nullptr && proxy->registered && !c.isDestroyed();
}

// Every component of the collider's object and of its body's object, each once; destroyed ones skipped.
void CollectTargets(const Collider& collider, const ColliderProxy* proxy, std::vector<Component*>& out) {
    // The collider's own object comes first, then its body's. When both are the same object, the
    // search in `out` keeps its components from being called twice. The list holds raw pointers,
    // so callers check for destruction again before each call.
    out.clear();
    auto add = [&out](const GameObject* go) {
        for (const auto& c : go->components()) {
            if (!c->isDestroyed() && std::find(out.begin(), out.end(), c.get()) == out.end()) {
                out.push_back(c.get());
            }
        }
    };
    add(collider.gameObject());
    if (proxy != nullptr && proxy->builtOwner != nullptr) {
        add(proxy->builtOwner->rb->gameObject());
    }
}

// The scratch of the current nesting level of deliveries: a handler may (through an exit) deliver again.
class ScratchLease {
public:
    explicit ScratchLease(PhysicsWorld::Impl& impl) : m_impl(impl) {
        // Depth 0 uses entry 0, depth 1 entry 1, and so on, adding an entry the first time a depth
        // is reached. Entries are held by pointer, so growing the vector does not move scratch
        // that an outer delivery is still using.
        if (impl.noticeScratch.size() <= impl.noticeDepth) {
            impl.noticeScratch.push_back(std::make_unique<detail::NoticeScratch>());
        }
        m_scratch = impl.noticeScratch[impl.noticeDepth++].get();
    }
    // Leases must end in the reverse order of their creation, as scoped locals do. A copy would
    // lower the depth twice, which is why copying is deleted.
    ~ScratchLease() { --m_impl.noticeDepth; }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    detail::NoticeScratch& operator*() const { return *m_scratch; }
    detail::NoticeScratch* operator->() const { return m_scratch; }

private:
    PhysicsWorld::Impl& m_impl;
    detail::NoticeScratch* m_scratch = nullptr;
};

// Tells the components on `self`'s side about `other`. `selfIsA` says whether `self` is side a of
// the stored pair, which decides the sign of the normals. A null `contacts` gives an empty list.
void DeliverSide(PhysicsWorld::Impl& impl, Collider& self, Collider& other, bool trigger, Phase phase,
                 const std::vector<PairContact>* contacts, bool selfIsA) {
    const ColliderProxy* selfProxy = PhysicsWorld::Impl::ProxyOf(self);
    // Only the receiver has to be in the world. `other` may already be destroyed or unregistered,
    // as happens when an exit reports a collider that has left.
    if (self.isDestroyed() || selfProxy == nullptr || !selfProxy->registered) {
        return;
    }
    const ScratchLease scratch(impl);
    std::vector<Component*>& targets = scratch->targets;
    CollectTargets(self, selfProxy, targets);
    if (trigger) {
        for (Component* c : targets) {
            // A handler called earlier in this loop may have destroyed this component after the
            // list was made.
            if (c->isDestroyed()) {
                continue;
            }
            switch (phase) {
            case Phase::Enter: c->OnTriggerEnter(other); break;
            case Phase::Stay: c->OnTriggerStay(other); break;
            case Phase::Exit: c->OnTriggerExit(other); break;
            }
        }
        return;
    }
    // The record is reused between deliveries, so every field has to be set again here. Clearing
    // the contact list keeps its memory for the next notice.
    Collision& collision = scratch->collision;
    collision.collider = &other;
    const ColliderProxy* otherProxy = PhysicsWorld::Impl::ProxyOf(other);
    if (otherProxy != nullptr && otherProxy->builtOwner != nullptr) {
        collision.rigidbody = otherProxy->builtOwner->rb;
        collision.gameObject = collision.rigidbody->gameObject();
    } else {
        collision.rigidbody = nullptr;
        collision.gameObject = other.gameObject();
    }
    collision.transform = collision.gameObject->transform();
    // With `other` at rest and `self` moving at (0, 0, 10), the result is (0, 0, -10). The two
    // sides of a pair thus hear opposite values.
    collision.relativeVelocity = FromBt(impl.VelocityOf(other) - impl.VelocityOf(self));
    collision.contacts.clear();
    if (contacts != nullptr) {
        for (const PairContact& pc : *contacts) {
            // Stored normals point towards side a, so they are turned round for side b: (0, 1, 0)
            // is handed over as (0, -1, 0).
            collision.contacts.push_back({pc.point, selfIsA ? pc.normal : -pc.normal, pc.separation, &self, &other});
        }
    }
    for (Component* c : targets) {
        if (c->isDestroyed()) {
            continue;
        }
        switch (phase) {
        case Phase::Enter: c->OnCollisionEnter(collision); break;
        case Phase::Stay: c->OnCollisionStay(collision); break;
        case Phase::Exit: c->OnCollisionExit(collision); break;
        }
    }
}

} // namespace

// The pairs are updated in place rather than rebuilt: a pair that stays touching keeps its map node and
// its contact list, so a steady scene allocates nothing per step (the notices are the engine's largest
// per-step cost over Bullet's own).
void PhysicsWorld::Impl::CollectAndDispatch() {
    // Each collection has its own number. A pair whose `seenStep` still differs after the
    // manifolds are read was not touching this time.
    const std::uint64_t step = ++collections;
    // Reused from step to step; a collection never runs inside another.
    static thread_local std::vector<Event> events;
    events.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const int count = manifold->getNumContacts();
        if (count == 0) {
            continue;
        }
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        // Only on a body does a point's index name a child shape. On a mesh it is a triangle
        // number, so -1 is passed for a collider's own object.
        const bool body0 = RoleOf(o0) == ObjectRole::Body;
        const bool body1 = RoleOf(o1) == ObjectRole::Body;
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = manifold->getContactPoint(j);
            Collider* c0 = ColliderAt(o0, body0 ? pt.m_index0 : -1);
            Collider* c1 = ColliderAt(o1, body1 ? pt.m_index1 : -1);
            if (c0 == nullptr || c1 == nullptr || c0 == c1) {
                continue;
            }
            const ColliderProxy* p0 = PhysicsWorld::Impl::ProxyOf(*c0);
            const ColliderProxy* p1 = PhysicsWorld::Impl::ProxyOf(*c1);
            if (!InWorld(*c0, p0) || !InWorld(*c1, p1)) {
                continue;
            }
            const bool trigger = p0->builtTrigger || p1->builtTrigger;
            const float distance = pt.getDistance();
            // Triggers need the surfaces to meet or overlap, while solids also count a small gap.
            // At a distance of 0.005 a solid pair touches and a trigger pair does not.
            if (trigger ? distance > 0.0f : distance > kContactOffset) {
                continue;
            }
            // Catches points that got past the earlier layer checks, such as those of shapes
            // without a proxy. A pair with no other valid point then ends in this collection.
            if (!LayersCollide(*c0, *c1)) {
                continue;
            }
            // Puts the lower instance id first, so the pair has one key whichever way round Bullet
            // lists it. If c0 has id 7 and c1 has id 3, the key is {3, 7} and side a is c1.
            const bool zeroFirst = c0->GetInstanceID() < c1->GetInstanceID();
            const PairKey key = zeroFirst ? PairKey{c0->GetInstanceID(), c1->GetInstanceID()}
                                          : PairKey{c1->GetInstanceID(), c0->GetInstanceID()};
            auto [it, inserted] = pairs.try_emplace(key);
            PairState& state = it->second;
            if (state.seenStep != step) {
                // First point of this pair in this collection: a new pair, or one that goes on (or whose
                // kind changed, which ends the old pair and starts a new one).
                if (inserted) {
                    state.generation = ++pairGeneration;
                    events.push_back({Phase::Enter, key, nullptr, nullptr, trigger, state.generation});
                } else if (state.trigger != trigger) {
                    // The exit must be queued before the fields below are overwritten, since it
                    // carries the old kind and generation. The new generation then belongs to the
                    // enter alone.
                    events.push_back({Phase::Exit, key, state.a, state.b, state.trigger, state.generation});
                    state.generation = ++pairGeneration;
                    events.push_back({Phase::Enter, key, nullptr, nullptr, trigger, state.generation});
                } else {
                    events.push_back({Phase::Stay, key, nullptr, nullptr, trigger, state.generation});
                }
                // Runs once per pair and collection; later points, even from other manifolds, only
                // add to the contact list. Marking the step also shields the pair from the sweep
                // below.
                state.seenStep = step;
                state.a = zeroFirst ? c0 : c1;
                state.b = zeroFirst ? c1 : c0;
                state.trigger = trigger;
                state.contacts.clear();
            }
            if (!trigger && state.contacts.size() < kMaxContactsPerPair) {
                // Bullet's normal points from body 1 towards body 0; store it pointing towards side a.
                const Vector3 n = FromBt(pt.m_normalWorldOnB);
                // The contact point is halfway between the two surface points: surfaces at heights
                // 0 and -0.02 give -0.01.
                const Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                // Side a is body 0's collider when `zeroFirst` is true, so the normal already
                // points the right way; otherwise it is flipped.
                state.contacts.push_back({point, zeroFirst ? n : -n, distance});
            }
        }
    }
    // Pairs with no valid point in this collection end here. The exit event copies what it needs
    // before the entry is erased, because delivery happens later.
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.seenStep != step) {
            const PairState& gone = it->second;
            events.push_back({Phase::Exit, it->first, gone.a, gone.b, gone.trigger, gone.generation});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    // Creation order of the colliders decides who hears first, so runs repeat exactly.
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (x.phase != y.phase) {
            return x.phase < y.phase;
        }
        return x.key.a != y.key.a ? x.key.a < y.key.a : x.key.b < y.key.b;
    });

    // While this is set, FlushPendingExits returns at once. Exits caused by handlers wait in the
    // queue until this loop is done, so they do not cut into the other notices.
    dispatching = true;
    static thread_local std::vector<PairContact> copy;
    for (const Event& e : events) {
        Collider* a = e.a;
        Collider* b = e.b;
        copy.clear();
        if (e.phase != Phase::Exit) {
            // A notice earlier in this loop may have taken one side out of the world.
            auto it = pairs.find(e.key);
            // The generation ties the event to the very pair it was made for, not just to a pair
            // with the same key.
            if (it == pairs.end() || it->second.generation != e.generation) {
                continue;
            }
            a = it->second.a;
            b = it->second.b;
            // Copied: a handler may end the pair (and so free the list) before side b hears.
            copy.assign(it->second.contacts.begin(), it->second.contacts.end());
        }
        // Side a, the one with the lower id, hears first. DeliverSide checks its receiver anew
        // each time, so side b is skipped if a's handlers took it out of the world.
        DeliverSide(*this, *a, *b, e.trigger, e.phase, &copy, true);
        DeliverSide(*this, *b, *a, e.trigger, e.phase, &copy, false);
    }
    dispatching = false;
    FlushPendingExits();
}

// Erases the collider's pairs and queues their exits, but calls no handlers itself;
// FlushPendingExits does that. The queue holds raw pointers, so both colliders must stay allocated
// until it is flushed or ForgetCollider removes them.
void PhysicsWorld::Impl::EndPairsOf(Collider& collider) {
    std::vector<detail::PendingExit> ended;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.a == &collider || it->second.b == &collider) {
            Collider* other = it->second.a == &collider ? it->second.b : it->second.a;
            ended.push_back({&collider, other, it->second.trigger});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    // Ordered by the id of the collider that will hear the exit, so that the map's iteration order
    // does not decide who is told first.
    std::sort(ended.begin(), ended.end(), [](const auto& x, const auto& y) {
        return x.other->GetInstanceID() < y.other->GetInstanceID();
    });
    pendingExits.insert(pendingExits.end(), ended.begin(), ended.end());
}

// The destroyed colliders are gathered first because EndPairsOf erases from `pairs`, which must
// not happen while this loop walks it. If both sides of a pair are destroyed, the one with the
// lower id ends it and the other finds nothing left.
void PhysicsWorld::Impl::EndPairsOfDestroyed() {
    std::vector<Collider*> destroyed;
    for (const auto& [key, state] : pairs) {
        (void)key;
        for (Collider* c : {state.a, state.b}) {
            if (c->isDestroyed() && std::find(destroyed.begin(), destroyed.end(), c) == destroyed.end()) {
                destroyed.push_back(c);
            }
        }
    }
    std::sort(destroyed.begin(), destroyed.end(),
              [](const Collider* x, const Collider* y) { return x->GetInstanceID() < y->GetInstanceID(); });
    for (Collider* c : destroyed) {
        EndPairsOf(*c);
    }
}

void PhysicsWorld::Impl::FlushPendingExits() {
    // The delivery already running picks the queue up: CollectAndDispatch flushes after its loop,
    // and the rounds below check the queue again.
    if (dispatching) {
        return;
    }
    // Exit handlers may take more colliders out; a few rounds settle any sane chain of them.
    for (int round = 0; round < 8 && !pendingExits.empty(); ++round) {
        std::vector<detail::PendingExit> batch;
        // Taking the whole queue lets handlers add new exits without disturbing the list being
        // walked. They go out in the next round; whatever is left after eight rounds stays queued
        // for a later flush.
        batch.swap(pendingExits);
        dispatching = true;
        for (const detail::PendingExit& e : batch) {
            // Only the collider that stays behind is told; the leaving one gets no exit from this
            // queue. There are no contacts to turn, so the last argument has no effect.
            DeliverSide(*this, *e.other, *e.leaving, e.trigger, Phase::Exit, nullptr, true);
        }
        dispatching = false;
    }
}

// Drops the collider's queued exits and its pairs without telling anyone, so neither container
// still points to it afterwards. To have exits reported, EndPairsOf and a flush must come first.
void PhysicsWorld::Impl::ForgetCollider(const Collider& collider) {
    pendingExits.erase(std::remove_if(pendingExits.begin(), pendingExits.end(),
                                      [&collider](const detail::PendingExit& e) {
                                          return e.leaving == &collider || e.other == &collider;
                                      }),
                       pendingExits.end());
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.a == &collider || it->second.b == &collider) {
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tolva
