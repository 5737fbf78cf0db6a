/*
 * Keeps a Bullet world matched to the engine's colliders, rigid bodies and transforms, in both
 * directions. Registration and setting changes mostly raise dirty flags, and SyncStructure later
 * rebuilds the colliders first and then the bodies that use their shapes. Between steps a moved
 * transform reaches Bullet through its Node. PhysicsStep syncs, applies settings and drag,
 * simulates, writes poses back and ends with CollectAndDispatch, and the stepping flag holds off
 * rebuilding and transform following while Bullet runs. Proxies belong to the world's lists but
 * are linked by bare pointers, so they must be unhooked before they are freed.
 */
#include "platform/physics/physics_world.hpp"

#include "platform/io/log.hpp"
#include "platform/physics/detail/physics_internal.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

using detail::BodyProxy;
using detail::ColliderProxy;
using detail::FromBt;
using detail::Node;
using detail::ToBt;

namespace {

PhysicsWorld* g_current = nullptr;

constexpr float kMinMass = 1e-4f;
constexpr float kPoseEpsilon = 1e-5f;

// Gives 0 for a frozen axis and 1 for a free one, ready to multiply: freezing only Y yields (1, 0,
// 1).
btVector3 Factor(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
    return {HasAny(c, x) ? 0.0f : 1.0f, HasAny(c, y) ? 0.0f : 1.0f, HasAny(c, z) ? 0.0f : 1.0f};
}

bool IsIdentity(const btTransform& t) {
    return t.getOrigin().length2() < kPoseEpsilon * kPoseEpsilon &&
           std::abs(std::abs(t.getRotation().getW()) - 1.0f) < kPoseEpsilon;
}

bool NearlyEqual(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > kPoseEpsilon * kPoseEpsilon) {
        return false;
    }
    const btQuaternion qa = a.getRotation();
    const btQuaternion qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < kPoseEpsilon;
}

int DepthOf(const Transform* t) {
    int depth = 0;
    for (const Transform* p = t->parent(); p != nullptr; p = p->parent()) {
        ++depth;
    }
    return depth;
}

template <class T>
void EraseValue(std::vector<T>& list, const T& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Impl: construction

PhysicsWorld::Impl::Impl(PhysicsWorld& world_) : api(world_) {
    // Bullet's world keeps bare pointers to these parts and frees none of them, so they are held
    // here and created before it.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = detail::MakeDispatcher(*this, *configuration);
    broadphase = std::make_unique<btDbvtBroadphase>();
    pairFilter = detail::MakePairFilter(*this);
    // Once a filter callback is set, Bullet asks it instead of comparing group and mask bits. That
    // is why objects are added with AllFilter on both sides.
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(ToBt(gravity));
    // Static objects get their boxes updated when they move; only moving ones need it every step.
    world->setForceUpdateAllAabbs(false);
    detail::InstallGlobalCallbacks();
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world walks its objects when it goes, so take every object out while they all still exist.
    for (auto& body : bodies) {
        RemoveBodyFromWorld(*body);
    }
    for (auto& proxy : colliders) {
        if (proxy->objectInWorld) {
            world->removeCollisionObject(proxy->object.get());
            proxy->objectInWorld = false;
        }
    }
    for (auto& [go, node] : nodes) {
        (void)go;
        // Objects still here at this point are being torn down with the engine; stop following them.
        node->go = nullptr;
    }
    pairs.clear();
    pendingExits.clear();
    // These are bare pointers into colliders, so the list empties before its targets are freed.
    meshWatch.clear();
    colliders.Clear();
    bodies.Clear();
    nodes.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Nodes and ownership

Node& PhysicsWorld::Impl::NodeFor(GameObject& go) {
    auto it = nodes.find(&go);
    if (it != nodes.end()) {
        return *it->second;
    }
    // The transform holds a bare pointer to its node as observer. Keeping nodes behind unique_ptr
    // leaves their addresses unchanged when the map grows.
    auto node = std::make_unique<Node>();
    node->impl = this;
    node->go = &go;
    go.transform()->SetObserver(node.get());
    Node& ref = *node;
    nodes.emplace(&go, std::move(node));
    return ref;
}

void PhysicsWorld::Impl::DropNodeIfEmpty(Node* node) {
    // A node lives only while it has a body or a collider. Its observer link is cut before it is
    // freed, and only if the transform still points at this node.
    if (node == nullptr || node->body != nullptr || !node->colliders.empty()) {
        return;
    }
    if (node->go != nullptr && node->go->transform()->observer() == node) {
        node->go->transform()->SetObserver(nullptr);
    }
    nodes.erase(node->go);
}

// Walks from the collider's own object up to the root, and the nearest registered body wins. An
// unregistered body is passed over, so its colliders go to a body further up or, with null
// returned, stand alone.
BodyProxy* PhysicsWorld::Impl::ResolveOwner(const ColliderProxy& proxy) const {
    for (const Transform* t = proxy.collider->transform(); t != nullptr; t = t->parent()) {
        auto it = nodes.find(t->gameObject());
        if (it != nodes.end() && it->second->body != nullptr && it->second->body->registered) {
            return it->second->body;
        }
    }
    return nullptr;
}

void Node::OnTransformChanged(Transform& /*transform*/) {
    impl->OnNodeMoved(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// Poses

btTransform PhysicsWorld::Impl::ShapeWorldPose(const ColliderProxy& proxy) const {
    // The centre offset is scaled with its sign, then rotated. At position (10, 0, 0), unrotated,
    // with scale 2 and centre (0, 0.5, 0), the shape sits at (10, 1, 0). The centre comes from
    // builtDesc, so it matches the shape that was built, even if the collider's settings have
    // changed since.
    const Transform& t = *proxy.collider->transform();
    const Quaternion rotation = t.rotation();
    const Vector3 offset = Vector3::Scale(t.lossyScale(), proxy.builtDesc.center);
    return ToBt(t.position() + rotation * offset, rotation);
}

// Bullet puts a body's origin at its centre of mass, so the transform's pose is shifted by com: a
// transform at (0, 2, 0), unrotated, with com (0, -0.5, 0) gives a body at (0, 1.5, 0).
btTransform PhysicsWorld::Impl::BodyPoseFromTransform(const BodyProxy& body) const {
    const Transform& t = *body.rb->transform();
    return ToBt(t.position(), t.rotation()) * btTransform(btQuaternion::getIdentity(), body.com);
}

// A body uses a lone collider's shape directly when direct is set, and its compound otherwise.
btCollisionShape* BodyProxy::shape() const {
    return direct != nullptr ? direct->shape.get() : static_cast<btCollisionShape*>(compound.get());
}

// ---------------------------------------------------------------------------------------------------------------
// Building

void PhysicsWorld::Impl::DetachCollider(ColliderProxy& proxy) {
    if (proxy.objectInWorld) {
        world->removeCollisionObject(proxy.object.get());
        proxy.objectInWorld = false;
    }
    proxy.object.reset();
    if (BodyProxy* owner = proxy.builtOwner) {
        // Take the shape out now: it may be freed before the body is rebuilt.
        if (owner->direct == &proxy) {
            owner->direct = nullptr;
            // While direct was in use the compound held no children, so the body falls back to an
            // empty shape until it is rebuilt.
            owner->body->setCollisionShape(owner->compound.get());
        } else if (proxy.childIndex >= 0 && owner->compound != nullptr && proxy.shape != nullptr) {
            // Bullet fills the gap with the last child, so the childIndex of another collider may
            // now be out of date. Marking the owner dirty keeps OnNodeMoved from using those
            // indices until RebuildBody hands out new ones.
            owner->compound->removeChildShape(proxy.shape.get());
        }
        EraseValue(owner->solids, &proxy);
        EraseValue(owner->triggers, &proxy);
        EraseValue(owner->members, &proxy);
        owner->dirty = true;
    }
    proxy.builtOwner = nullptr;
    proxy.childIndex = -1;
}

// Records what the shape is built from, so later checks can compare against it, then puts the
// collider into one of three roles: a solid part of a body, a trigger that follows a body, or an
// object of its own without a body.
void PhysicsWorld::Impl::RebuildCollider(ColliderProxy& proxy) {
    DetachCollider(proxy);
    Collider& collider = *proxy.collider;
    proxy.builtDesc = collider.shapeDesc();
    proxy.builtTrigger = collider.isTrigger;
    proxy.builtScale = collider.transform()->lossyScale();
    proxy.builtOwner = ResolveOwner(proxy);
    // Cleared before the shape is built, so a collider that can't get a shape isn't tried again,
    // with its warning, on each sync. It waits for the next change.
    proxy.dirty = false;
    if (proxy.builtDesc.mesh != nullptr && !proxy.meshWatched) {
        meshWatch.push_back(&proxy);
        proxy.meshWatched = true;
    }
    BodyProxy* owner = proxy.builtOwner;
    if (owner != nullptr) {
        // Joins the members even if no shape comes of it, so that Release(Rigidbody&) can find
        // each collider that points at this body.
        owner->members.push_back(&proxy);
    }
    if (!BuildShape(proxy)) {
        return;
    }
    // A solid part gets no collision object of its own. RebuildBody places its shape in the body,
    // which the dirty flag asks for.
    if (owner != nullptr && !proxy.builtTrigger) {
        owner->solids.push_back(&proxy);
        owner->dirty = true;
        return;
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(proxy.shape.get());
    object->setUserPointer(&proxy);
    object->setUserIndex(static_cast<int>(detail::ObjectRole::Collider));
    int flags = object->getCollisionFlags();
    if (proxy.builtTrigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    if (owner != nullptr) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        if (proxy.builtDesc.kind == detail::ShapeKind::Mesh) {
            // Lets the contact callback smooth contacts across the mesh's internal edges.
            flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        }
    }
    object->setCollisionFlags(flags);
    // Flags and pose are set before the object is added, because Bullet works out its box and
    // looks for pairs from them at that moment.
    object->setWorldTransform(ShapeWorldPose(proxy));
    world->addCollisionObject(object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    if (owner != nullptr) {
        // Staying active gets the trigger's box refreshed in each collision pass, which lets
        // SyncTriggersOf set only the transform.
        object->forceActivationState(DISABLE_DEACTIVATION);
        owner->triggers.push_back(&proxy);
    } else {
        // A sleeping object is left out of the per-step box update, so whoever moves it must call
        // updateSingleAabb, as OnNodeMoved does.
        object->forceActivationState(ISLAND_SLEEPING);
    }
    world->updateSingleAabb(object.get());
    proxy.object = std::move(object);
    proxy.objectInWorld = true;
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyProxy& body) {
    if (body.inWorld) {
        world->removeRigidBody(body.body.get());
        body.inWorld = false;
    }
}

// Takes the body out of the world while shape, mass and pose change, then adds it again so that
// Bullet works out its pairs afresh. The solids' shapes must be ready, which is why SyncStructure
// rebuilds colliders first.
void PhysicsWorld::Impl::RebuildBody(BodyProxy& body) {
    RemoveBodyFromWorld(body);
    Rigidbody& rb = *body.rb;
    const Transform& t = *rb.transform();
    const btTransform bodyPose = ToBt(t.position(), t.rotation());
    const btTransform inverse = bodyPose.inverse();

    std::vector<ColliderProxy*> solids;
    for (ColliderProxy* s : body.solids) {
        if (s->registered && s->shape != nullptr) {
            solids.push_back(s);
        }
    }
    btVector3 weighted(0, 0, 0);
    btVector3 plain(0, 0, 0);
    float totalVolume = 0.0f;
    for (ColliderProxy* s : solids) {
        s->relative = inverse * ShapeWorldPose(*s);
        // Each shape counts at its own origin, weighted by volume: volumes 1 at x = 0 and 3 at x =
        // 2 put the centre at 6 / 4 = 1.5. The plain average is there for when the volumes add up
        // to nothing.
        weighted += s->relative.getOrigin() * s->volume;
        plain += s->relative.getOrigin();
        totalVolume += s->volume;
    }
    if (rb.m_customCenterOfMass) {
        body.com = ToBt(rb.m_centerOfMass);
    } else if (totalVolume > 0.0f) {
        body.com = weighted / totalVolume;
    } else if (!solids.empty()) {
        body.com = plain / static_cast<float>(solids.size());
    } else {
        body.com.setValue(0, 0, 0);
    }

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
    const btTransform shift(btQuaternion::getIdentity(), -body.com);
    body.direct = nullptr;
    // A single shape that sits exactly on the centre of mass needs no compound around it. An
    // unrotated box with centre (0, 1, 0) qualifies, because without a custom centre com is (0, 1,
    // 0) too and the two cancel out. A custom centre elsewhere leads to the compound.
    if (solids.size() == 1 && IsIdentity(shift * solids[0]->relative)) {
        body.direct = solids[0];
        solids[0]->childIndex = 0;
    } else {
        for (std::size_t i = 0; i < solids.size(); ++i) {
            compound->addChildShape(shift * solids[i]->relative, solids[i]->shape.get());
            solids[i]->childIndex = static_cast<int>(i);
        }
    }
    body.compound = std::move(compound);
    body.body->setCollisionShape(body.shape());
    body.solids = solids;

    const btTransform pose = bodyPose * btTransform(btQuaternion::getIdentity(), body.com);
    body.body->setCenterOfMassTransform(pose);
    body.NoteWritten(bodyPose);
    body.depth = DepthOf(&t);
    // Has to follow setCollisionShape and the new direct or compound, since the inertia is
    // computed from them.
    ApplyBodySettings(body, true);

    // Continuous collision for fast, small bodies: a car landing at 30 m/s moves 0.6 m a step.
    btVector3 lo, hi;
    body.shape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 extent = hi - lo;
    const float smallest = solids.empty() ? 0.0f : std::min({extent.x(), extent.y(), extent.z()});
    // With a smallest side of 0.4, a body that moves more than 0.2 in a step is swept with a
    // sphere of radius 0.08. A threshold of 0 turns the sweep off.
    if (smallest > 0.0f) {
        body.body->setCcdMotionThreshold(smallest * 0.5f);
        body.body->setCcdSweptSphereRadius(smallest * 0.2f);
    } else {
        body.body->setCcdMotionThreshold(0.0f);
    }

    if (body.registered) {
        world->addRigidBody(body.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        body.inWorld = true;
        body.body->setGravity(rb.useGravity && !rb.isKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    }
    body.dirty = false;
    bodiesOrderDirty = true;
}

// Compares the Rigidbody's fields with the values applied last and passes on what differs, so
// PhysicsStep can call it for each body in the world. With force set, mass, constraints and
// gravity use are applied again whatever their old values.
void PhysicsWorld::Impl::ApplyBodySettings(BodyProxy& body, bool force) {
    Rigidbody& rb = *body.rb;
    btRigidBody& bt = *body.body;
    const float mass = std::max(rb.mass, kMinMass);
    const bool kinematicChanged = rb.isKinematic != body.appliedKinematic;
    bool wake = false;

    // A kinematic body has no use for a new mass, so that change alone is left until the body
    // turns dynamic, when kinematicChanged brings it in.
    if (force || kinematicChanged || (!rb.isKinematic && mass != body.appliedMass)) {
        if (rb.isKinematic) {
            // Setting a mass of 0 makes Bullet flag the body as static, so that flag is cleared
            // afterwards and replaced by the kinematic one.
            bt.setMassProps(0.0f, btVector3(0, 0, 0));
            bt.setCollisionFlags((bt.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
            bt.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            if (body.direct != nullptr || (body.compound != nullptr && body.compound->getNumChildShapes() > 0)) {
                body.shape()->calculateLocalInertia(mass, body.inertia);
            } else {
                // A body with no solid shape turns like a one-metre cube.
                const float i = mass / 6.0f;
                // A solid cube of side 1 has inertia m / 6 about each axis, so a mass of 1200
                // gives 200.
                body.inertia.setValue(i, i, i);
            }
            bt.setMassProps(mass, body.inertia);
            bt.setCollisionFlags(bt.getCollisionFlags() &
                                 ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
            // The state is forced because Bullet's ordinary setter won't replace
            // DISABLE_DEACTIVATION, and a body could then never be allowed to sleep again.
            bt.forceActivationState(rb.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        }
        bt.updateInertiaTensor();
        body.appliedMass = mass;
        body.appliedKinematic = rb.isKinematic;
        body.appliedCanSleep = rb.canSleep;
        wake = true;
        if (kinematicChanged && !force && body.inWorld) {
            // The broadphase decided which pairs exist from the old kind of body; let it decide again.
            world->removeRigidBody(&bt);
            world->addRigidBody(&bt, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        }
    }
    if (force || rb.constraints != body.appliedConstraints) {
        using C = RigidbodyConstraints;
        const btVector3 linear = Factor(rb.constraints, C::FreezePositionX, C::FreezePositionY, C::FreezePositionZ);
        const btVector3 angular = Factor(rb.constraints, C::FreezeRotationX, C::FreezeRotationY, C::FreezeRotationZ);
        bt.setLinearFactor(linear);
        bt.setAngularFactor(angular);
        // The factors only scale what is applied from now on. Speed the body already has along a
        // frozen axis must be removed here, or it would keep drifting.
        bt.setLinearVelocity(bt.getLinearVelocity() * linear);
        bt.setAngularVelocity(bt.getAngularVelocity() * angular);
        body.appliedConstraints = rb.constraints;
        wake = true;
    }
    if (!rb.isKinematic && rb.canSleep != body.appliedCanSleep) {
        bt.forceActivationState(rb.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        body.appliedCanSleep = rb.canSleep;
    }
    if (force || rb.useGravity != body.appliedUseGravity) {
        body.appliedUseGravity = rb.useGravity;
        wake = true;
    }
    // The world applies gravity and drag itself; these stay as set unless a kit changes them on the body.
    bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (bt.getLinearDamping() != 0.0f || bt.getAngularDamping() != 0.0f) {
        bt.setDamping(0.0f, 0.0f);
    }
    if (wake) {
        bt.activate(true);
    }
}

// Brings Bullet up to date with pending changes and returns early when there are none. It does
// nothing during a step, when taking objects out of the world would upset the simulation in
// progress.
void PhysicsWorld::Impl::SyncStructure() {
    if (stepping) {
        return;
    }
    bool any = structureDirty;
    auto changed = [](ColliderProxy& proxy) {
        if (!proxy.registered || proxy.dirty) {
            return false;
        }
        if (proxy.collider->shapeDesc() != proxy.builtDesc || proxy.collider->isTrigger != proxy.builtTrigger) {
            proxy.dirty = true;
        }
        return proxy.dirty;
    };
    // Cars cast rays many times a step: compare every collider only once some collider setting was written,
    // and otherwise just the few built from a mesh, which can change under them.
    if (seenShapeEdits != detail::g_shapeEdits) {
        seenShapeEdits = detail::g_shapeEdits;
        for (auto& proxy : colliders) {
            // The call stands before the || on purpose: the other way round, the first change
            // found would stop the rest from being checked and marked.
            any = changed(*proxy) || any;
        }
    } else {
        for (ColliderProxy* proxy : meshWatch) {
            any = changed(*proxy) || any;
        }
    }
    if (!any) {
        return;
    }
    if (structureDirty) {
        for (auto& proxy : colliders) {
            // Adding or removing a body can change who owns colliders further down. A collider on
            // a child object, for example, becomes part of a body newly registered on its parent.
            if (proxy->registered && !proxy->dirty && ResolveOwner(*proxy) != proxy->builtOwner) {
                proxy->dirty = true;
            }
        }
    }
    structureDirty = false;
    // Rebuilding a collider marks both its old and its new owner dirty when it joins or leaves as
    // a solid, so the bodies come second and pick up those changes in the same call.
    for (auto& proxy : colliders) {
        if (proxy->registered && proxy->dirty) {
            RebuildCollider(*proxy);
        }
    }
    for (auto& body : bodies) {
        if (body->registered && body->dirty) {
            RebuildBody(*body);
        }
    }
    if (bodiesOrderDirty) {
        // Parents write their pose back before their children, so a child body ends up where Bullet put it.
        bodies.StableSort([](const BodyProxy& a, const BodyProxy& b) { return a.depth < b.depth; });
        bodiesOrderDirty = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Following transforms

void PhysicsWorld::Impl::OnNodeMoved(Node& node) {
    if (stepping || node.go == nullptr) {
        return;
    }
    // A dirty body can be left alone here, because RebuildBody reads the transform again anyway.
    if (BodyProxy* body = node.body; body != nullptr && body->registered && body->inWorld && !body->dirty) {
        body->body->setCenterOfMassTransform(BodyPoseFromTransform(*body));
        body->body->activate(true);
        world->updateSingleAabb(body->body.get());
        body->NoteWritten(body->transformPose());
    }
    for (ColliderProxy* proxy : node.colliders) {
        if (!proxy->registered || proxy->dirty) {
            continue;
        }
        // Scale is baked into the shape, and a new parent can mean a new owner, so both need a
        // rebuild. Without structureDirty, SyncStructure could return before it reached this
        // collider.
        if (proxy->collider->transform()->lossyScale() != proxy->builtScale ||
            ResolveOwner(*proxy) != proxy->builtOwner) {
            proxy->dirty = true;
            structureDirty = true;
            continue;
        }
        if (proxy->isCompoundChild()) {
            BodyProxy& body = *proxy->builtOwner;
            // A collider on the body's own object moves along with it. For a dirty body the child
            // indices may be out of date, and RebuildBody works out the relative poses again.
            if (body.node == &node || body.dirty || body.compound == nullptr) {
                continue;
            }
            // Most calls come from the body's own move, which leaves its parts where they were.
            const Transform& bt = *body.rb->transform();
            const btTransform relative = ToBt(bt.position(), bt.rotation()).inverse() * ShapeWorldPose(*proxy);
            // The stored pose is replaced only after a real change, so many tiny moves still add
            // up against it and are noticed in the end.
            if (NearlyEqual(relative, proxy->relative)) {
                continue;
            }
            if (body.direct == proxy) {
                // No compound to adjust: build the body again with the shape where it now is.
                body.dirty = true;
                structureDirty = true;
                continue;
            }
            proxy->relative = relative;
            // Children are stored relative to the centre of mass, hence the shift by -com, the
            // same as in RebuildBody. The centre of mass itself stays where the last rebuild put
            // it.
            body.compound->updateChildTransform(
                proxy->childIndex, btTransform(btQuaternion::getIdentity(), -body.com) * relative, true);
            if (body.inWorld) {
                world->updateSingleAabb(body.body.get());
            }
            body.body->activate(true);
        } else if (proxy->object != nullptr) {
            proxy->object->setWorldTransform(ShapeWorldPose(*proxy));
            if (proxy->objectInWorld) {
                world->updateSingleAabb(proxy->object.get());
            }
        }
    }
}

void PhysicsWorld::Impl::SyncTriggersOf(BodyProxy& body) {
    // Triggers are separate objects that Bullet doesn't move with the body, so they are placed
    // again after the body's transform has been written.
    for (ColliderProxy* trigger : body.triggers) {
        if (trigger->object != nullptr) {
            trigger->object->setWorldTransform(ShapeWorldPose(*trigger));
        }
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& owned : bodies) {
        BodyProxy& body = *owned;
        if (!body.registered || !body.inWorld) {
            continue;
        }
        const btTransform pose = body.transformPose();
        const btQuaternion rotation = pose.getRotation();
        // The comparison is exact, so a body at rest costs no transform write and no trigger
        // update.
        if (pose.getOrigin() == body.lastWrittenOrigin && rotation == body.lastWrittenRotation) {
            continue;
        }
        body.lastWrittenOrigin = pose.getOrigin();
        body.lastWrittenRotation = rotation;
        body.rb->transform()->SetWorldPoseSilently(FromBt(pose.getOrigin()), FromBt(rotation));
        SyncTriggersOf(body);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>(*this)) {
    g_current = this;
}

PhysicsWorld::~PhysicsWorld() {
    m_impl.reset();
    // If another world was constructed after this one, it has taken the slot and must keep it.
    if (g_current == this) {
        g_current = nullptr;
    }
}

// Falls back to the engine's system when no world is registered here, whereas Find returns null in
// that case.
PhysicsWorld& PhysicsWorld::Get() {
    if (g_current != nullptr) {
        return *g_current;
    }
    return Engine::Get().System<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find() {
    return g_current;
}

void PhysicsWorld::Sync() {
    m_impl->SyncStructure();
}

std::uint64_t PhysicsWorld::stepCount() const {
    return m_impl->steps;
}

btDiscreteDynamicsWorld& PhysicsWorld::dynamicsWorld() {
    return *m_impl->world;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    return m_impl->ColliderAt(object, childIndex);
}

Vector3 PhysicsWorld::gravity() const {
    return m_impl->gravity;
}

// PhysicsStep hands the new value to each dynamic body, but a sleeping body wouldn't respond, so
// those in the world are woken.
void PhysicsWorld::SetGravity(const Vector3& gravity) {
    m_impl->gravity = gravity;
    m_impl->world->setGravity(ToBt(gravity));
    for (auto& body : m_impl->bodies) {
        if (body->inWorld) {
            body->body->activate(true);
        }
    }
}

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 >= LayerMask::kLayerCount || layer2 < 0 || layer2 >= LayerMask::kLayerCount) {
        Debug::LogError("IgnoreLayerCollision: layers must be 0..31, got " + std::to_string(layer1) + " and " +
                        std::to_string(layer2));
        return;
    }
    // Both directions are stored, so a lookup needs just one row: ignoring layers 3 and 5 sets bit
    // 5 in row 3 and bit 3 in row 5.
    auto set = [&](int a, int b) {
        const std::uint32_t bit = 1u << static_cast<unsigned>(b);
        auto& row = m_impl->ignoreMatrix[static_cast<std::size_t>(a)];
        row = ignore ? (row | bit) : (row & ~bit);
    };
    set(layer1, layer2);
    set(layer2, layer1);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
    if (layer1 < 0 || layer1 >= LayerMask::kLayerCount || layer2 < 0 || layer2 >= LayerMask::kLayerCount) {
        return false;
    }
    return (m_impl->ignoreMatrix[static_cast<std::size_t>(layer1)] >> static_cast<unsigned>(layer2) & 1u) != 0;
}

// Runs one step of length dt. Settings, requested moves, gravity and drag go in before the
// simulation, and poses come out after it.
void PhysicsWorld::PhysicsStep(float dt) {
    Impl& s = *m_impl;
    s.SyncStructure();
    const btVector3 g = ToBt(s.gravity);
    for (auto& owned : s.bodies) {
        BodyProxy& body = *owned;
        if (!body.registered || !body.inWorld) {
            continue;
        }
        Rigidbody& rb = *body.rb;
        btRigidBody& bt = *body.body;
        s.ApplyBodySettings(body, false);
        if (body.hasMovePosition || body.hasMoveRotation) {
            btTransform pose = body.transformPose();
            // A request for only a position or only a rotation keeps the other half of the current
            // pose. Each request is used up by one step.
            if (body.hasMovePosition) {
                pose.setOrigin(ToBt(body.movePosition));
            }
            if (body.hasMoveRotation) {
                pose.setRotation(ToBt(body.moveRotation));
            }
            const btTransform com = pose * btTransform(btQuaternion::getIdentity(), body.com);
            if (rb.isKinematic) {
                // Bullet derives a kinematic body's velocity from where it was and where it is now.
                bt.setWorldTransform(com);
            } else {
                bt.setCenterOfMassTransform(com);
            }
            bt.activate(true);
            body.hasMovePosition = body.hasMoveRotation = false;
        }
        // Kinematic bodies skip gravity, drag and the spin limit.
        if (rb.isKinematic) {
            body.preStepVelocity = bt.getLinearVelocity();
            continue;
        }
        bt.setGravity(rb.useGravity ? g : btVector3(0, 0, 0));
        if (bt.isActive()) {
            // Dividing by 1 + drag * dt can slow a body but not reverse it. Drag 2 at dt 0.02
            // keeps 1 / 1.04, about 96%, of the speed; drag 100 keeps a third, where 1 - drag * dt
            // would give -1.
            btVector3 v = bt.getLinearVelocity() * (1.0f / (1.0f + std::max(rb.drag, 0.0f) * dt));
            btVector3 w = bt.getAngularVelocity() * (1.0f / (1.0f + std::max(rb.angularDrag, 0.0f) * dt));
            const float maxW = std::max(rb.maxAngularVelocity, 0.0f);
            // Being above the square of a limit that is at least 0 means the length isn't 0, so
            // the division holds even for a limit of 0.
            if (w.length2() > maxW * maxW) {
                w *= maxW / w.length();
            }
            bt.setLinearVelocity(v);
            bt.setAngularVelocity(w);
        }
        body.preStepVelocity = bt.getLinearVelocity();
    }

    s.stepping = true;
    // With 0 as the maximum number of substeps, Bullet takes one step of exactly dt and carries no
    // leftover time into the next call.
    s.world->stepSimulation(dt, 0, dt);
    // Cleared before WriteBack and CollectAndDispatch, so SyncStructure and OnNodeMoved respond
    // again to changes made from there.
    s.stepping = false;

    for (auto& owned : s.bodies) {
        BodyProxy& body = *owned;
        if (body.registered && body.inWorld && !body.rb->isKinematic) {
            btRigidBody& bt = *body.body;
            const float maxW = std::max(body.rb->maxAngularVelocity, 0.0f);
            const btVector3 w = bt.getAngularVelocity();
            // Contacts can add spin during the step, so the limit set beforehand is applied once
            // more.
            if (w.length2() > maxW * maxW) {
                bt.setAngularVelocity(w * (maxW / w.length()));
            }
        }
    }
    s.WriteBack();
    ++s.steps;
    s.CollectAndDispatch();
}

// Draws nothing: it ends the pairs of destroyed colliders and then flushes the pending exits,
// without waiting for another step.
void PhysicsWorld::Render() {
    m_impl->EndPairsOfDestroyed();
    m_impl->FlushPendingExits();
}

// ---------------------------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::Register(Collider& collider) {
    Impl& s = *m_impl;
    ColliderProxy*& slot = collider.m_proxy.ptr;
    // The proxy is made on first registration and kept through Unregister until Release, so coming
    // back reuses it. Nothing enters Bullet yet; the flags leave that to SyncStructure.
    if (slot == nullptr) {
        auto proxy = std::make_unique<ColliderProxy>();
        proxy->collider = &collider;
        proxy->node = &s.NodeFor(*collider.gameObject());
        proxy->node->colliders.push_back(proxy.get());
        slot = &s.colliders.Add(std::move(proxy));
    }
    slot->registered = true;
    slot->dirty = true;
    s.structureDirty = true;
}

// Takes the collider out of Bullet at once but keeps its proxy. structureDirty is needed as well,
// so that a body that lost a part gets rebuilt.
void PhysicsWorld::Unregister(Collider& collider) {
    Impl& s = *m_impl;
    ColliderProxy* proxy = collider.m_proxy.ptr;
    if (proxy == nullptr || !proxy->registered) {
        return;
    }
    proxy->registered = false;
    s.DetachCollider(*proxy);
    proxy->dirty = true;
    s.structureDirty = true;
    s.EndPairsOf(collider);
}

// Order matters here: the collider is detached, pending exits are flushed and the collider is
// forgotten while the proxy still exists. Then the bare pointers to it are erased, and only after
// that is it freed. The node goes last, as it may now be empty.
void PhysicsWorld::Release(Collider& collider) {
    Impl& s = *m_impl;
    ColliderProxy* proxy = collider.m_proxy.ptr;
    if (proxy == nullptr) {
        return;
    }
    Unregister(collider);
    s.FlushPendingExits();
    s.ForgetCollider(collider);
    Node* node = proxy->node;
    EraseValue(node->colliders, proxy);
    if (proxy->meshWatched) {
        EraseValue(s.meshWatch, proxy);
    }
    collider.m_proxy.ptr = nullptr;
    s.colliders.Remove(*proxy);
    s.DropNodeIfEmpty(node);
}

void PhysicsWorld::Register(Rigidbody& rb) {
    Impl& s = *m_impl;
    BodyProxy*& slot = rb.m_proxy.ptr;
    if (slot == nullptr) {
        Node& node = s.NodeFor(*rb.gameObject());
        if (node.body != nullptr) {
            Debug::LogError("'" + rb.gameObject()->name + "' has more than one Rigidbody; only the first one moves it");
            s.DropNodeIfEmpty(&node);
            return;
        }
        auto proxy = std::make_unique<BodyProxy>();
        proxy->rb = &rb;
        proxy->node = &node;
        proxy->compound = std::make_unique<btCompoundShape>();
        // The empty compound and unit inertia only give Bullet something valid to start with.
        // ApplyBodySettings sets the real mass and inertia below, and RebuildBody does so again
        // once the shapes are known.
        btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, kMinMass), nullptr, proxy->compound.get(),
                                                      btVector3(1, 1, 1));
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        proxy->body = std::make_unique<btRigidBody>(info);
        proxy->body->setUserPointer(proxy.get());
        proxy->body->setUserIndex(static_cast<int>(detail::ObjectRole::Body));
        node.body = proxy.get();
        slot = &s.bodies.Add(std::move(proxy));
    }
    BodyProxy& body = *slot;
    // The first registration takes over the velocities stored on the Rigidbody from before its
    // Bullet body existed.
    if (!body.everRegistered) {
        body.body->setLinearVelocity(ToBt(rb.m_pendingVelocity));
        body.body->setAngularVelocity(ToBt(rb.m_pendingAngularVelocity));
        body.everRegistered = true;
    } else {
        // Back from inactivity: where the transform says, at rest.
        body.body->setLinearVelocity(btVector3(0, 0, 0));
        body.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    body.registered = true;
    body.dirty = true;
    s.ApplyBodySettings(body, true);
    s.structureDirty = true;
    s.bodiesOrderDirty = true;
}

// Leaves the colliders attached for now. The next SyncStructure sees that ResolveOwner passes over
// this body and rebuilds them under another owner or on their own. Requested moves are dropped, so
// they don't take effect after a later return.
void PhysicsWorld::Unregister(Rigidbody& rb) {
    Impl& s = *m_impl;
    BodyProxy* body = rb.m_proxy.ptr;
    if (body == nullptr || !body->registered) {
        return;
    }
    body->registered = false;
    body->hasMovePosition = body->hasMoveRotation = false;
    s.RemoveBodyFromWorld(*body);
    s.structureDirty = true;
}

// Unlike Unregister, this detaches the members at once, because their builtOwner would otherwise
// point at a freed body. Marked dirty, the registered ones are built again by SyncStructure.
void PhysicsWorld::Release(Rigidbody& rb) {
    Impl& s = *m_impl;
    BodyProxy* body = rb.m_proxy.ptr;
    if (body == nullptr) {
        return;
    }
    Unregister(rb);
    // Detaching takes a collider out of the list, so walk a copy.
    const std::vector<ColliderProxy*> members = body->members;
    for (ColliderProxy* proxy : members) {
        s.DetachCollider(*proxy);
        proxy->dirty = true;
    }
    Node* node = body->node;
    node->body = nullptr;
    rb.m_proxy.ptr = nullptr;
    s.bodies.Remove(*body);
    s.DropNodeIfEmpty(node);
}

} // namespace tolva
