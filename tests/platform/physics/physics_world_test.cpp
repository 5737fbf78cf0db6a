/*
 * Checks the physics world through its effects: which notices reach which object, how colliders
 * join into bodies, and how triangle meshes are hit and slid over. The later tests compare the
 * world's own shortcuts (Probe, the mesh grid, the broadphase walk and the sweep bound) with the
 * slower path each stands in for, and most of them demand equal results instead of close ones.
 * Such a test runs the same input twice with a global switch set each way, so the switch has to be
 * back in place afterwards. Random input comes from fixed seeds, which lets both runs see the same
 * scenes and rays.
 */
#include "platform/physics/physics_world.hpp"

#include "platform/physics/detail/physics_internal.hpp"
#include "platform/physics/physics_fixture.hpp"
#include "support/test_world.hpp"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace tolva::test {
namespace {

// A ball flies at 5 m/s along x through a 2 m trigger box centred at the origin.
struct TriggerPass {
    TestWorld world;
    // Both sides write into this one log, and notices are told apart by receiver, kind and other
    // side.
    std::vector<Notice> log;
    GameObject* gate = nullptr;
    GameObject* ball = nullptr;

    explicit TriggerPass(bool gateHasBody) {
        world.BuildScene("gate", [&] {
            gate = MakeBox("gate", {0, 0, 0}, {2, 2, 2}, gateHasBody);
            gate->GetComponent<BoxCollider>()->isTrigger = true;
            if (gateHasBody) {
                // Keeps the gate in place: with a body that is not kinematic it would fall out of
                // the ball's path.
                gate->GetComponent<Rigidbody>()->isKinematic = true;
            }
            gate->AddComponent<NoticeLog>()->out = &log;
            ball = MakeSphere("ball", {-3, 0, 0}, 0.25f);
            auto* body = ball->GetComponent<Rigidbody>();
            // Without gravity the ball stays on the x axis, so the times of touching and leaving
            // follow from its speed alone.
            body->useGravity = false;
            body->SetVelocity({5, 0, 0});
            ball->AddComponent<NoticeLog>()->out = &log;
        });
    }
};

TEST(PhysicsNotices, TriggerReportsEnterOnceStayWhileInsideAndExitOnLeaving) {
    // A trigger without a body and one on a kinematic body must behave alike.
    for (bool gateHasBody : {false, true}) {
        // The ball's centre starts at -3 and touches when it is 1 + 0.25 m from the gate's: (3 -
        // 1.25) / 5 = 0.35 s going in, (3 + 1.25) / 5 = 0.85 s coming out. The checks at 0.6 s and
        // 0.8 s fall inside that span, the last one at 1.4 s well after it.
        TriggerPass pass(gateHasBody);
        // The ball touches the box at 0.35 s and leaves it at 0.85 s.
        pass.world.StepSeconds(0.6);
        EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerEnter", "ball"), 1) << "gate body " << gateHasBody;
        EXPECT_EQ(CountNotices(pass.log, "ball", "TriggerEnter", "gate"), 1) << "the ball hears it too";
        pass.world.StepSeconds(0.2);
        EXPECT_GE(CountNotices(pass.log, "gate", "TriggerStay", "ball"), 10);
        EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerExit", "ball"), 0);
        pass.world.StepSeconds(0.6);
        EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerExit", "ball"), 1);
        EXPECT_EQ(CountNotices(pass.log, "ball", "TriggerExit", "gate"), 1);
        EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerEnter", "ball"), 1) << "no second enter";
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the kind begins with "Collision", whatever follows.
        EXPECT_FALSE(std::any_of(pass.log.begin(), pass.log.end(),
                                 [](const Notice& n) { return n.kind.rfind("Collision", 0) == 0; }))
            << "a trigger never collides";
    }
}

TEST(PhysicsNotices, ExitArrivesWhenTheOtherSideIsDestroyedOrDeactivated) {
    for (bool destroy : {true, false}) {
        TriggerPass pass(false);
        auto* body = pass.ball->GetComponent<Rigidbody>();
        pass.world.StepSeconds(0.6);
        // At 0.6 s the ball's centre is at about x = 0, the middle of the gate. Stopping it there
        // means that an exit can come only from the ball being removed, not from it flying out.
        body->SetVelocity(Vector3::zero());
        ASSERT_EQ(CountNotices(pass.log, "gate", "TriggerEnter", "ball"), 1);
        // The enter notice was checked above. Clearing the log leaves only what happens from the
        // removal on.
        pass.log.clear();
        // The handler reads the other side's name: the reference must still be valid.
        if (destroy) {
            Destroy(pass.ball);
        } else {
            pass.ball->SetActive(false);
        }
        pass.world.Step(3);
        EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerExit", "ball"), 1) << (destroy ? "destroyed" : "deactivated");
        EXPECT_EQ(CountNotices(pass.log, "ball", "TriggerExit", "gate"), 0) << "the side that left hears nothing";
        EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerStay", "ball"), 0);
        if (!destroy) {
            // The ball's transform still lies inside the gate, so its return counts as a new touch
            // and brings a new enter.
            pass.ball->SetActive(true);
            pass.world.Step(3);
            EXPECT_EQ(CountNotices(pass.log, "gate", "TriggerEnter", "ball"), 1) << "back where its transform says";
        }
    }
}

TEST(PhysicsNotices, SensingVolumeOnABodyIgnoresStaticGeometryButSensesBodies) {
    TestWorld world;
    std::vector<Notice> log;
    world.BuildScene("sense", [&] {
        MakeBox("road", {0, -0.5f, 0}, {40, 1, 40});
        GameObject* car = MakeBox("car", {0, 0.5f, 0}, {1, 1, 2}, true);
        car->GetComponent<Rigidbody>()->constraints = RigidbodyConstraints::FreezeRotation;
        car->AddComponent<NoticeLog>()->out = &log;
        // The volume reaches down into the road and forward to the crate.
        GameObject* volume = GameObject::Create("volume", car->transform());
        // The volume's centre comes to (0, 0.5, 3). With a size of 2 by 4 it spans y from -0.5 to
        // 1.5, half a metre into the road, and z from 1 to 5, which takes in the crate between 3.5
        // and 4.5.
        volume->transform()->SetLocalPosition({0, 0, 3});
        auto* box = volume->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {1.5f, 2.0f, 4.0f};
        MakeBox("crate", {0, 0.5f, 4}, {1, 1, 1}, true);
    });
    world.StepSeconds(0.5);
    EXPECT_EQ(CountNotices(log, "car", "TriggerEnter", "road"), 0) << "no static-versus-trigger pairs";
    EXPECT_EQ(CountNotices(log, "car", "TriggerEnter", "crate"), 1) << "the body's object hears its child volume";
    // The car's own box is solid and keeps its contact with the static road. Only the trigger on
    // the same body is kept from pairing with static geometry.
    EXPECT_GE(CountNotices(log, "car", "CollisionStay", "road"), 1) << "the solid body still rests on the road";
}

TEST(PhysicsNotices, RearEndContactNormalPointsBackwards) {
    TestWorld world;
    std::vector<Notice> log;
    world.BuildScene("rear", [&] {
        for (const char* name : {"chaser", "leader"}) {
            const bool chaser = std::string(name) == "chaser";
            // Both cars are 4 m long with centres 4 m apart, so the chaser's front and the
            // leader's rear both lie at z = 2 and contact comes at once.
            GameObject* car = MakeBox(name, {0, 0, chaser ? 0.0f : 4.0f}, {1.8f, 1, 4}, true, 1200.0f);
            auto* body = car->GetComponent<Rigidbody>();
            body->useGravity = false;
            if (chaser) {
                body->SetVelocity({0, 0, 10});
            }
            car->AddComponent<NoticeLog>()->out = &log;
        }
    });
    world.StepSeconds(0.5);
    // Finds the first enter notice for one car. It gives log.end() when there is none, which is
    // why both results are asserted before they are dereferenced.
    auto first = [&](const std::string& who) {
        return std::find_if(log.begin(), log.end(), [&](const Notice& n) {
            return n.receiver == who && n.kind == "CollisionEnter";
        });
    };
    ASSERT_NE(first("chaser"), log.end());
    ASSERT_NE(first("leader"), log.end());
    // Each receiver gets the normal pointing towards itself, so the two cars see the same contact
    // with opposite signs.
    EXPECT_LT(first("chaser")->normal.z, -0.9f) << "from the car ahead towards the chaser";
    EXPECT_GT(first("leader")->normal.z, 0.9f);
    EXPECT_EQ(first("chaser")->other, "leader");
}

TEST(PhysicsNotices, CollisionCarriesTheOtherSideAndRelativeVelocity) {
    TestWorld world;
    Collision seen;
    // Keeps a copy of the first collision only. The copy can be read after the callback has
    // returned, and later bounces do not overwrite it.
    struct Grab : Component {
        Collision* out = nullptr;
        bool done = false;
        void OnCollisionEnter(const Collision& c) override {
            if (!done) {
                *out = c;
                done = true;
            }
        }
    };
    world.BuildScene("grab", [&] {
        MakeBox("floor", {0, -0.5f, 0}, {10, 1, 10});
        GameObject* ball = MakeSphere("ball", {0, 3, 0}, 0.5f);
        ball->AddComponent<Grab>()->out = &seen;
    });
    // The ball's centre falls from 3 to 0.5, which takes about 0.7 s, so 1.5 s is enough for the
    // first contact.
    world.StepSeconds(1.5);
    ASSERT_NE(seen.collider, nullptr);
    EXPECT_EQ(seen.gameObject->name, "floor");
    EXPECT_EQ(seen.rigidbody, nullptr) << "the floor is static";
    EXPECT_EQ(seen.transform, seen.gameObject->transform());
    // The relative velocity is the other side's minus the receiver's. After a fall of 2.5 m the
    // ball moves at about -7 m/s, and 0 - (-7) gives +7.
    EXPECT_GT(seen.relativeVelocity.y, 4.0f) << "the floor comes up at the falling ball";
    ASSERT_FALSE(seen.contacts.empty());
    EXPECT_GT(seen.contacts[0].normal.y, 0.9f);
    EXPECT_EQ(seen.contacts[0].otherCollider, seen.collider);
}

TEST(PhysicsNotices, IgnoredLayerPairsNeitherTouchNorSense) {
    TestWorld world;
    GameObject* ghost = nullptr;
    std::vector<Notice> log;
    world.BuildScene("layers", [&] {
        // The pair is set before the objects exist, so they meet this rule from their first step
        // on.
        Physics::IgnoreLayerCollision(8, 9);
        GameObject* floor = MakeBox("floor", {0, -0.5f, 0}, {10, 1, 10});
        floor->layer = 8;
        ghost = MakeSphere("ghost", {0, 2, 0}, 0.5f);
        ghost->layer = 9;
        ghost->AddComponent<NoticeLog>()->out = &log;
        MakeSphere("solid", {3, 2, 0}, 0.5f)->layer = 9;
    });
    // Set as (8, 9) and read as (9, 8): the order of the two layers does not matter.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    world.StepSeconds(1.5);
    // Free fall for 1.5 s covers about 11 m. Stopped by the floor, the ball would rest at y = 0.5.
    EXPECT_LT(ghost->transform()->position().y, -2.0f) << "falls through the ignored layer";
    EXPECT_TRUE(log.empty());
    // Switches the pair back on, which also checks that the setting can be undone.
    Physics::IgnoreLayerCollision(8, 9, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
}

// ---------------------------------------------------------------------------------------------------------------
// Compound bodies

TEST(PhysicsRelease, CollidersAndBodiesReleasedInAnyOrderLeaveTheRestInTheWorld) {
    TestWorld world;
    // References that keep each box reachable by its number while others are destroyed in a mixed
    // order.
    std::vector<Ref<GameObject>> boxes;
    Ref<GameObject> cart;
    world.BuildScene("release", [&] {
        for (int i = 0; i < 12; ++i) {
            // Boxes 1 m wide stand 2 m apart, so a ray straight down at x = 2i can meet box i and
            // no other.
            boxes.emplace_back(MakeBox("box" + std::to_string(i), {2.0f * i, 0, 0}, {1, 1, 1}));
        }
        cart = GameObject::Create("cart");
        // At z = 10 the cart lies clear of the row of boxes, so rays at one never meet the other.
        cart->transform()->SetPosition({0, 0, 10});
        cart->AddComponent<Rigidbody>()->isKinematic = true;
        for (float x : {-1.0f, 1.0f}) {
            GameObject* part = GameObject::Create("part", cart->transform());
            part->transform()->SetLocalPosition({x, 0, 0});
            part->AddComponent<BoxCollider>()->size = {1, 1, 1};
        }
    });
    world.Step();
    // Gives the name of the first thing within 10 m below a point, or an empty string when there
    // is nothing.
    auto hitAt = [](const Vector3& above) {
        RaycastHit hit;
        return Physics::Raycast(above, Vector3{0, -1, 0}, hit, 10.0f) ? hit.collider->gameObject()->name : "";
    };
    // Out of creation order and past half of the list, so the list closes its gaps meanwhile.
    const std::vector<int> gone = {7, 0, 2, 11, 5, 1, 9};
    for (int i : gone) {
        Destroy(boxes[static_cast<std::size_t>(i)].get());
        // A step after each removal makes the world work with the shortened list before the next
        // one goes, instead of dropping all seven together.
        world.Step();
    }
    for (int i = 0; i < 12; ++i) {
        const bool removed = std::find(gone.begin(), gone.end(), i) != gone.end();
        // Boxes 3, 4, 6, 8 and 10 must still be found under their own names. A mix-up while
        // closing a gap would show as a missing box or a wrong name.
        EXPECT_EQ(hitAt({2.0f * i, 5, 0}), removed ? "" : "box" + std::to_string(i)) << i;
    }
    // Without its body the cart's parts stay in the world as static colliders.
    Destroy(cart->GetComponent<Rigidbody>());
    world.Step();
    EXPECT_EQ(hitAt({-1, 5, 10}), "part");
    EXPECT_EQ(hitAt({1, 5, 10}), "part");
    // Removing the root takes its child parts along, although they no longer belong to a body.
    Destroy(cart.get());
    world.Step();
    EXPECT_EQ(hitAt({1, 5, 10}), "");
}

TEST(PhysicsCompound, ChildCollidersMakeOneBodyAndReportAsThemselves) {
    TestWorld world;
    Rigidbody* body = nullptr;
    std::vector<Notice> log;
    world.BuildScene("compound", [&] {
        MakeBox("floor", {0, -0.5f, 0}, {20, 1, 20});
        GameObject* root = GameObject::Create("dumbbell");
        root->transform()->SetPosition({0, 3, 0});
        body = root->AddComponent<Rigidbody>();
        body->mass = 10.0f;
        // The log sits on the root, which has no collider of its own, so what it records has come
        // up from the two ends.
        root->AddComponent<NoticeLog>()->out = &log;
        for (float x : {-1.5f, 1.5f}) {
            GameObject* end = GameObject::Create(x < 0 ? "left" : "right", root->transform());
            end->transform()->SetLocalPosition({x, 0, 0});
            end->AddComponent<BoxCollider>()->size = {1, 1, 1};
        }
    });
    world.StepSeconds(2.5);
    // The ends are cubes of 1 m at the root's height, so resting on the floor at y = 0 puts the
    // root at 0.5.
    EXPECT_NEAR(body->position().y, 0.5f, 0.05f) << "rests on both ends";
    EXPECT_LT(Quaternion::Angle(body->rotation(), Quaternion::identity()), 1.0f);
    EXPECT_NEAR(body->centerOfMass().x, 0.0f, 1e-4f) << "the centre of mass sits between the ends";
    EXPECT_EQ(body->gameObject()->transform()->Find("left")->gameObject()->GetComponent<BoxCollider>()->attachedRigidbody(),
              body);
    // Each child is its own collider in the notices, and the body's object hears both.
    EXPECT_EQ(CountNotices(log, "dumbbell", "CollisionEnter", "floor"), 2);
    std::vector<std::string> parts;
    for (const Notice& n : log) {
        if (n.kind == "CollisionEnter") {
            parts.push_back(n.thisCollider);
        }
    }
    // The ends can land in either order, so the names are sorted before they are compared.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<std::string>{"left", "right"}));
}

TEST(PhysicsCompound, MovingAChildColliderMovesItsPartOfTheBody) {
    // One part (the body takes its shape as it is) and two parts (a compound) behave the same.
    for (int parts : {1, 2}) {
        TestWorld world;
        GameObject* panel = nullptr;
        Rigidbody* body = nullptr;
        world.BuildScene("parts", [&] {
            GameObject* root = GameObject::Create("rig");
            body = root->AddComponent<Rigidbody>();
            body->isKinematic = true;
            // The box is made on its own and put under the rig afterwards, so its collider has to
            // move over to the rig's body. The check of hit.rigidbody below depends on that.
            panel = MakeBox("panel", {0, 0, 0}, {1, 1, 1});
            panel->transform()->SetParent(root->transform());
            panel->transform()->SetLocalPosition({0, 0, 2});
            if (parts == 2) {
                GameObject* other = MakeBox("other", {0, 0, 0}, {1, 1, 1});
                other->transform()->SetParent(root->transform());
                // At x = 5 the second part is out of the ray's way. It only turns the body's shape
                // into a compound.
                other->transform()->SetLocalPosition({5, 0, 0});
            }
        });
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 10}, Vector3::back(), 20, Physics::AllLayers, hit)) << parts;
        // The ray comes from z = 10 towards -z and meets the far face of the panel: 2 + 0.5 = 2.5.
        EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f) << parts;
        EXPECT_EQ(hit.rigidbody, body);
        // No step follows the writes here or below. The local move gives 4 + 0.5 = 4.5, and
        // shifting the rig by -1 then gives 3.5.
        panel->transform()->SetLocalPosition({0, 0, 4});
        ASSERT_TRUE(Physics::Raycast({0, 0, 10}, Vector3::back(), 20, Physics::AllLayers, hit)) << parts;
        EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f) << parts;
        body->transform()->SetPosition({0, 0, -1});
        ASSERT_TRUE(Physics::Raycast({0, 0, 10}, Vector3::back(), 20, Physics::AllLayers, hit)) << parts;
        EXPECT_NEAR(hit.point.z, 3.5f, 1e-3f) << "the whole rig moves " << parts;
    }
}

TEST(PhysicsCompound, ChildTriggerRidesAlongWithoutAddingContacts) {
    TestWorld world;
    Rigidbody* body = nullptr;
    Collider* sensor = nullptr;
    world.BuildScene("rider", [&] {
        GameObject* root = MakeBox("cart", {0, 0, 0}, {1, 1, 1}, true);
        body = root->GetComponent<Rigidbody>();
        body->useGravity = false;
        body->SetVelocity({0, 0, 4});
        GameObject* s = GameObject::Create("sensor", root->transform());
        s->transform()->SetLocalPosition({0, 0, 2});
        sensor = s->AddComponent<SphereCollider>();
        sensor->isTrigger = true;
        // The wall spans z from 2.9 to 3.1. In half a second the cart moves 2 m and its front
        // reaches only 2.5, while the sensor goes from 2 to 4, right through the wall. Any loss of
        // speed would therefore come from the sensor.
        MakeBox("wall", {0, 0, 3}, {4, 4, 0.2f}); // static: the sensor passes through it
    });
    world.StepSeconds(0.5);
    EXPECT_NEAR(sensor->bounds().center.z, body->position().z + 2.0f, 1e-3f) << "the trigger moves with the body";
    EXPECT_NEAR(body->velocity().z, 4.0f, 1e-3f) << "and neither slows nor stops it";
}

// ---------------------------------------------------------------------------------------------------------------
// Triangle meshes

MeshPtr GridMesh(int cells, float cellSize) {
    auto mesh = std::make_shared<Mesh>();
    // Half the width of the mesh, taken off both coordinates to centre it on the origin. A grid of
    // 40 cells of 2 m runs from -40 to 40.
    const float half = cells * cellSize * 0.5f;
    // The loops include the last index because a row of n cells needs n + 1 vertices: 4 cells give
    // 5 by 5 = 25 vertices and 32 triangles.
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            mesh->vertices.push_back({x * cellSize - half, 0, z * cellSize - half});
        }
    }
    const auto row = static_cast<std::uint32_t>(cells + 1);
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(cells); ++z) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(cells); ++x) {
            // The corners of one cell: b is the next vertex along x, c the one a row further along
            // z, d the one across from a.
            const std::uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            // Faces up: (a, c, b) and (b, c, d).
            mesh->triangles().insert(mesh->triangles().end(), {a, c, b, b, c, d});
        }
    }
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

TEST(PhysicsMesh, BoxSlidesAcrossInternalEdgesWithoutHopping) {
    TestWorld world;
    Rigidbody* body = nullptr;
    float highestUpSpeed = 0.0f;
    world.BuildScene("slide", [&] {
        GameObject* ground = GameObject::Create("ground");
        ground->AddComponent<MeshCollider>()->sharedMesh = GridMesh(40, 2.0f);
        // The box is 0.5 m high with its centre at 0.25, so it starts flat on the mesh, without a
        // drop that would add vertical speed of its own.
        GameObject* box = MakeBox("sled", {-30, 0.25f, 0}, {1.8f, 0.5f, 1.8f}, true, 100.0f);
        body = box->GetComponent<Rigidbody>();
        // Without rotation the box cannot tip or climb on a corner, so upward speed can come only
        // from contacts with the mesh.
        body->constraints = RigidbodyConstraints::FreezeRotation;
        body->SetVelocity({15, 0, 0});
        auto* probe = box->AddComponent<StepProbe>();
        // Keeps the highest upward speed over the whole slide. A hop at one triangle edge lasts a
        // moment and would be missed by looking only at the end.
        probe->step = [&] { highestUpSpeed = std::max(highestUpSpeed, body->velocity().y); };
    });
    world.StepSeconds(2.0);
    // From -30 to -5 is 25 m, or more than twelve cells of 2 m, each with a diagonal and a border
    // to cross.
    EXPECT_GT(body->position().x, -5.0f) << "slid across many triangle edges";
    EXPECT_LT(highestUpSpeed, 0.5f);
}

TEST(PhysicsMesh, SharedMeshBuildsItsShapeOnce) {
    const MeshPtr mesh = GridMesh(4, 1.0f);
    // The counter goes on across tests, so only its growth from here is compared.
    const std::uint64_t before = detail::MeshShapeBuildCount();
    // The second run builds a new world after the first has been destroyed. The built shape has to
    // stay usable with the mesh, not with the scene that first asked for it.
    for (int run = 0; run < 2; ++run) {
        TestWorld world;
        world.BuildScene("shared", [&] {
            for (int i = 0; i < 3; ++i) {
                GameObject* go = GameObject::Create("tile");
                go->transform()->SetPosition({i * 10.0f, 0, 0});
                go->AddComponent<MeshCollider>()->sharedMesh = mesh;
            }
        });
        world.Step();
        RaycastHit hit;
        // The ray at x = 20 meets the third tile, which shows that a collider using the shared
        // shape still sits at its own place.
        EXPECT_TRUE(Physics::Raycast({20, 5, 0}, Vector3::down(), 10.0f, Physics::AllLayers, hit));
    }
    EXPECT_EQ(detail::MeshShapeBuildCount() - before, 1u) << "three colliders, two scenes, one build";
    mesh->vertices[0].y = 0.5f;
    // The pointer is the same as before, so this mark is what separates the edited mesh from the
    // one already built.
    mesh->MarkChanged();
    TestWorld world;
    world.BuildScene("changed", [&] { GameObject::Create("tile")->AddComponent<MeshCollider>()->sharedMesh = mesh; });
    world.StepSeconds(0.1);
    EXPECT_EQ(detail::MeshShapeBuildCount() - before, 2u) << "a changed mesh is built again";
}

// A coarse half-cylinder of radius 10 (axis along z) whose vertex normals point away from the axis.
MeshPtr HalfCylinder() {
    auto mesh = std::make_shared<Mesh>();
    const int segments = 6;
    for (int i = 0; i <= segments; ++i) {
        // Seven rings of vertices, 30 degrees apart, go from 0 to 180 degrees. Flat facets this
        // wide stray far enough from the true curve to tell the two kinds of normal apart.
        const float a = Mathf::PI * static_cast<float>(i) / segments;
        const Vector3 radial{std::cos(a), std::sin(a), 0};
        for (float z : {-5.0f, 5.0f}) {
            mesh->vertices.push_back(radial * 10.0f + Vector3{0, 0, z});
            // The normals are written as exact radial directions, so they are not calculated from
            // the facets.
            mesh->normals.push_back(radial);
        }
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
        // Each ring adds two vertices, an even index at z = -5 and an odd one at z = 5, so c and d
        // are the same corners one ring further on.
        const std::uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        mesh->triangles().insert(mesh->triangles().end(), {a, c, b, c, d, b});
    }
    mesh->RecalculateBounds();
    return mesh;
}

TEST(PhysicsMesh, SmoothNormalsFollowTheCurveInsteadOfTheFacet) {
    TestWorld world;
    world.BuildScene("curve", [] { GameObject::Create("hill")->AddComponent<MeshCollider>()->sharedMesh = HalfCylinder(); });
    // Straight down at 63 degrees round the curve: the facet there (60..90) faces 75 degrees.
    const Vector3 origin{10.0f * std::cos(63.0f * Mathf::Deg2Rad), 20, 0};
    RaycastHit faceted, smooth;
    // Without a query argument the normal is that of the flat triangle; the second flag asks for
    // the smooth one.
    ASSERT_TRUE(PhysicsWorld::Get().Raycast(origin, Vector3::down(), 30, Physics::AllLayers, faceted));
    ASSERT_TRUE(PhysicsWorld::Get().Raycast(origin, Vector3::down(), 30, Physics::AllLayers, smooth,
                                            RayQuery{true, true}));
    // Taken from the hit point and not from 63 degrees, because the ray meets the flat facet
    // slightly inside the circle: at x = 4.54 the height is about 8.78, or 62.7 degrees round. The
    // facet's 75 degrees is about 12 off that.
    const Vector3 truth = Vector3{smooth.point.x, smooth.point.y, 0}.normalized();
    EXPECT_LT(Vector3::Angle(smooth.normal, truth), 2.0f);
    EXPECT_GT(Vector3::Angle(faceted.normal, truth), 4.0f) << "the facet alone is well off";
    EXPECT_GE(faceted.triangleIndex, 0);
}

// Wheels probe the ground with Probe; a car must drive exactly as it would on Raycast's answers.
TEST(PhysicsRaycast, AProbeAnswersToTheBitAsTheRaycastDoes) {
    // One object of each kind, static and far apart, so that every case meets only the shape it
    // names: a mesh, a box and a sphere.
    TestWorld world;
    world.BuildScene("probes", [] {
        GameObject::Create("hill")->AddComponent<MeshCollider>()->sharedMesh = HalfCylinder();
        MakeBox("block", {30, 1, 0}, {2, 2, 2});
        GameObject* ball = GameObject::Create("ball");
        ball->transform()->SetPosition({-30, 1, 0});
        ball->AddComponent<SphereCollider>()->radius = 1.5f;
    });
    struct Case {
        const char* what;
        Vector3 origin, direction;
        float reach;
        RayQuery query;
    };
    // The slanted direction (0.1, -1, 0) is a little longer than 1, so both calls must also treat
    // a direction of another length alike. The last ray ends at y = 5, above the block's top at 2,
    // and covers the answer for a miss.
    const Case cases[] = {
        {"the curve, smooth", {4.5f, 20, 0.3f}, {0.1f, -1, 0}, 30, {false, true}},
        {"the curve, faceted", {4.5f, 20, 0.3f}, {0.1f, -1, 0}, 30, {false, false}},
        {"a box", {30.4f, 10, 0.2f}, Vector3::down(), 20, {}},
        {"a sphere", {-30.3f, 10, 0.1f}, Vector3::down(), 20, {}},
        {"short of the ground", {30, 10, 0}, Vector3::down(), 5, {}},
    };
    for (const Case& c : cases) {
        RaycastHit ray;
        PhysicsWorld::ProbeHit probe;
        const bool rayHit = PhysicsWorld::Get().Raycast(c.origin, c.direction, c.reach, Physics::AllLayers, ray, c.query);
        ASSERT_EQ(PhysicsWorld::Get().Probe(c.origin, c.direction, c.reach, Physics::AllLayers, probe, c.query), rayHit)
            << c.what;
        // After a miss there is no hit to compare; that both calls missed has just been asserted.
        if (!rayHit) {
            continue;
        }
        EXPECT_EQ(probe.collider, ray.collider) << c.what;
        // Compared with EXPECT_EQ and no tolerance, so even a difference in the last bit of the
        // distance fails.
        EXPECT_EQ(probe.distance, ray.distance) << c.what;
        EXPECT_EQ(probe.point, ray.point) << c.what;
        EXPECT_EQ(probe.normal, ray.normal) << c.what;
    }
}

// A spiral ramp of three turns over a bumpy floor: levels stacked over each other, long thin triangles,
// slopes, and vertices shared by up to six triangles, which is where two triangles tie for a ray.
MeshPtr SpiralOverFloor() {
    auto mesh = std::make_shared<Mesh>();
    std::uint32_t seed = 12345;
    // A small number generator with a fixed start, so each call builds the same mesh. Dropping 8
    // bits leaves 24, which a float holds exactly; divided by 2^24 and less 0.5 this gives values
    // from -0.5 up to but not including 0.5.
    auto jitter = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };
    auto& triangles = mesh->triangles();
    // Joins a block of vertices, stored row by row from index first, into two triangles per cell.
    // The ramp and the floor both use it with their own start and row length.
    auto strip = [&](std::uint32_t first, std::uint32_t rows, std::uint32_t columns) {
        // Written as r + 1 < rows because the counts are unsigned: rows - 1 would wrap round to a
        // huge number for 0 rows.
        for (std::uint32_t r = 0; r + 1 < rows; ++r) {
            for (std::uint32_t c = 0; c + 1 < columns; ++c) {
                const std::uint32_t a = first + r * columns + c, b = a + 1, d = a + columns, e = d + 1;
                triangles.insert(triangles.end(), {a, d, b, b, d, e});
            }
        }
    };
    const std::uint32_t turns = 3, steps = 120, across = 5;
    // The last row is included, giving 361 rows of 5 vertices. The ramp climbs 7 m a turn, from 4
    // to 25, so a ray straight down can pass several levels, and it reaches from 26 to 34 m out
    // from the axis.
    for (std::uint32_t i = 0; i <= turns * steps; ++i) {
        const float angle = 2.0f * Mathf::PI * static_cast<float>(i) / steps;
        const Vector3 centre{30.0f * std::cos(angle), 4.0f + 7.0f * static_cast<float>(i) / steps, 30.0f * std::sin(angle)};
        const Vector3 outward{std::cos(angle), 0.0f, std::sin(angle)};
        for (std::uint32_t k = 0; k < across; ++k) {
            const float offset = -4.0f + 2.0f * static_cast<float>(k);
            mesh->vertices.push_back(centre + outward * offset + Vector3{0.0f, 0.3f * jitter(), 0.0f});
        }
    }
    strip(0, turns * steps + 1, across);
    // The floor's indices start after the ramp's 1805 vertices. Its 25 by 25 points, 4 m apart,
    // run from -48 to 48 under the whole ramp.
    const auto floorStart = static_cast<std::uint32_t>(mesh->vertices.size());
    const std::uint32_t side = 25;
    for (std::uint32_t z = 0; z < side; ++z) {
        for (std::uint32_t x = 0; x < side; ++x) {
            mesh->vertices.push_back({-48.0f + 4.0f * static_cast<float>(x), 0.5f * jitter(), -48.0f + 4.0f * static_cast<float>(z)});
        }
    }
    strip(floorStart, side, side);
    mesh->RecalculateBounds();
    return mesh;
}

// Rays on big meshes go through a grid of the mesh's leaves instead of Bullet's tree walk; the whole
// game follows from these answers, so they must be the walk's to the bit, ties between triangles that
// share a vertex or an edge included, on a mesh that is turned and scaled unevenly.
TEST(PhysicsRaycast, TheGridOfABigMeshAnswersToTheBitAsTheTreeWalkDoes) {
    TestWorld world;
    GameObject* spiral = nullptr;
    const MeshPtr mesh = SpiralOverFloor();
    world.BuildScene("grid", [&] {
        spiral = GameObject::Create("spiral");
        spiral->transform()->SetPositionAndRotation({3.0f, -1.0f, 2.0f}, Quaternion::Euler(4.0f, 25.0f, -3.0f));
        spiral->transform()->SetLocalScale({1.3f, 0.9f, 1.1f});
        spiral->AddComponent<MeshCollider>()->sharedMesh = mesh;
    });
    // Needed below to turn the mesh's own vertices into world positions, with turn and uneven
    // scale included.
    const Transform& place = *spiral->transform();

    struct Ray {
        Vector3 origin, direction;
        float reach;
    };
    std::vector<Ray> rays;
    std::uint32_t seed = 777;
    // Gives numbers from lo up to hi out of a fixed sequence. The vectors below are written in
    // braces, where the calls run from left to right, so every number lands in the same place each
    // time.
    auto uniform = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 3000; ++i) {
        const Vector3 at{uniform(-50, 50), uniform(-2, 30), uniform(-50, 50)};
        rays.push_back({at, Vector3::down(), uniform(0.5f, 3.0f)});           // a wheel's probe
        rays.push_back({at + Vector3{0, 40, 0}, Vector3::down(), 100.0f});   // a figure's long look down
        const Vector3 tilted{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        // A vector this short gives no dependable direction once normalised, so it is skipped
        // together with both of its rays.
        if (tilted.sqrMagnitude() > 1e-4f) {
            rays.push_back({at, tilted.normalized(), uniform(0.5f, 4.0f)});    // a probe on a slope or a wall
            rays.push_back({at, tilted.normalized(), uniform(30.0f, 90.0f)});  // too wide for the grid
        }
    }
    // Straight down through shared vertices, where triangles tie.
    for (std::size_t v = 0; v < mesh->vertices.size(); v += 7) {
        // The ray is placed over the vertex in world space, where up to six triangles meet, so
        // that several of them can claim the same distance.
        const Vector3 vertex = place.TransformPoint(mesh->vertices[v]);
        rays.push_back({vertex + Vector3{0, 1.5f, 0}, Vector3::down(), 3.0f});
        rays.push_back({vertex + Vector3{0, 60, 0}, Vector3::down(), 100.0f});
    }

    // Casts the whole list in order and keeps misses too, so answer i of one run belongs to answer
    // i of the other.
    auto castAll = [&](RayQuery query) {
        std::vector<std::pair<bool, RaycastHit>> answers;
        for (const Ray& r : rays) {
            RaycastHit hit;
            const bool found = PhysicsWorld::Get().Raycast(r.origin, r.direction, r.reach, Physics::AllLayers, hit, query);
            answers.emplace_back(found, hit);
        }
        return answers;
    };
    for (const RayQuery query : {RayQuery{true, false}, RayQuery{false, true}}) {
        const auto grid = castAll(query);
        // Without this check the test could pass with no grid at all, comparing the tree walk with
        // itself.
        ASSERT_NE(PhysicsWorld::Impl::ProxyOf(*spiral->GetComponent<MeshCollider>())->mesh->grid, nullptr)
            << "the mesh is big enough for a grid";
        detail::MeshGrid::SetEnabledForTests(false);
        const auto walk = castAll(query);
        // The switch is global. It goes back on before the comparisons, because a failing ASSERT
        // leaves the test at once and would keep the grid off for the tests that follow.
        detail::MeshGrid::SetEnabledForTests(true);
        int hits = 0;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            ASSERT_EQ(grid[i].first, walk[i].first) << "ray " << i;
            if (!grid[i].first) {
                continue;
            }
            ++hits;
            // Two triangles that tie give the same distance, so the index is what shows whether
            // both ways settled on the same one.
            EXPECT_EQ(grid[i].second.triangleIndex, walk[i].second.triangleIndex) << "ray " << i;
            EXPECT_EQ(grid[i].second.distance, walk[i].second.distance) << "ray " << i;
            EXPECT_EQ(grid[i].second.point, walk[i].second.point) << "ray " << i;
            EXPECT_EQ(grid[i].second.normal, walk[i].second.normal) << "ray " << i;
        }
        EXPECT_GT(hits, static_cast<int>(rays.size()) / 3) << "most rays find the ramp or the floor";
    }
}

// Rays walk the broadphase themselves, to pass by the boxes beyond the nearest hit. What they find, and
// in what order (which decides ties: twins stacked in one place, a box's face flush with another's), must
// be what Bullet's own walk finds, in either of its trees: still objects, and moving ones or ones just moved.
TEST(PhysicsRaycast, TheWorldsOwnBroadphaseWalkFindsWhatBulletsFindsInItsOrder) {
    TestWorld world;
    std::vector<GameObject*> moved;
    world.BuildScene("clutter", [&] {
        GameObject::Create("spiral")->AddComponent<MeshCollider>()->sharedMesh = SpiralOverFloor();
        std::uint32_t seed = 4242;
        auto uniform = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 60; ++i) {
            // Rounding puts the centres on whole metres. Cubes of 2 m then have their faces on
            // whole metres as well, so faces of different boxes often lie in one plane and tie.
            const Vector3 at{std::round(uniform(-40, 40)), std::round(uniform(0, 20)), std::round(uniform(-40, 40))};
            for (int twin = 0; twin < 2; ++twin) { // twins tie for every ray through them
                GameObject* box = MakeBox("box" + std::to_string(i) + "." + std::to_string(twin), at, {2, 2, 2}, i % 3 == 0);
                if (i % 3 == 0) {
                    box->GetComponent<Rigidbody>()->isKinematic = true;
                }
                if (i % 5 == 1) {
                    // Both twins of a place are collected and later shifted by the same amount, so
                    // they still coincide afterwards.
                    moved.push_back(box);
                }
            }
            MakeSphere("ball" + std::to_string(i), at + Vector3{0, 3, 0}, 0.8f, i % 2 == 0)
                ->GetComponent<Rigidbody>();
        }
    });
    // Lets the objects settle into the broadphase before some are moved, so that the moves change
    // trees already in use.
    world.Step(3);
    for (GameObject* box : moved) { // still colliders that move go over to Bullet's tree of moving objects
        box->transform()->SetPosition(box->transform()->position() + Vector3{0.5f, 0, 0});
    }

    std::uint32_t seed = 99;
    auto uniform = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int tied = 0;
    for (int i = 0; i < 4000; ++i) {
        const Vector3 origin{uniform(-45, 45), uniform(-2, 40), uniform(-45, 45)};
        Vector3 direction{uniform(-1, 1), uniform(-1, 0.3f), uniform(-1, 1)};
        // Every fourth ray goes straight down. These have even numbers, so they also get the short
        // reach chosen below.
        if (i % 4 == 0) {
            direction = Vector3::down();
        }
        if (direction.sqrMagnitude() < 1e-4f) {
            continue;
        }
        direction = direction.normalized();
        const float reach = i % 2 == 0 ? uniform(0.5f, 5.0f) : 120.0f;
        for (const RayQuery query : {RayQuery{true, false}, RayQuery{false, true}}) {
            RaycastHit ours, bullets;
            const bool found = PhysicsWorld::Get().Raycast(origin, direction, reach, Physics::AllLayers, ours, query);
            // The nearest hit and the full list are both compared: the first stops looking beyond
            // what it has found, the second has to visit everything on the ray.
            const std::vector<RaycastHit> all = PhysicsWorld::Get().RaycastAll(origin, direction, reach, Physics::AllLayers, query);
            detail::UseBulletRayWalkForTests(true);
            ASSERT_EQ(PhysicsWorld::Get().Raycast(origin, direction, reach, Physics::AllLayers, bullets, query), found)
                << "ray " << i;
            const std::vector<RaycastHit> allBullets =
                PhysicsWorld::Get().RaycastAll(origin, direction, reach, Physics::AllLayers, query);
            // Back to the world's own walk before the next query, since the switch holds for every
            // ray cast after it.
            detail::UseBulletRayWalkForTests(false);
            ASSERT_EQ(all.size(), allBullets.size()) << "ray " << i;
            for (std::size_t k = 0; k < all.size(); ++k) {
                EXPECT_EQ(all[k].collider, allBullets[k].collider) << "ray " << i << " hit " << k;
                EXPECT_EQ(all[k].distance, allBullets[k].distance) << "ray " << i << " hit " << k;
                // Counts neighbours in the list at exactly the same distance. For those the
                // distance says nothing about order, and only the comparison of colliders above
                // does.
                tied += k > 0 && all[k].distance == all[k - 1].distance;
            }
            if (found) {
                EXPECT_EQ(ours.collider, bullets.collider) << "ray " << i;
                EXPECT_EQ(ours.distance, bullets.distance) << "ray " << i;
                EXPECT_EQ(ours.point, bullets.point) << "ray " << i;
                EXPECT_EQ(ours.normal, bullets.normal) << "ray " << i;
                EXPECT_EQ(ours.triangleIndex, bullets.triangleIndex) << "ray " << i;
            }
        }
    }
    EXPECT_GT(tied, 100) << "enough rays pass through twins for their order to be tested";
}

// Fast small bodies sweep a sphere along each step against the triangles under the sweep, and a bound
// leaves out those the sphere cannot reach before Bullet's own search looks at them. It must never leave
// out one where that search finds an impact: spheres at every distance around what their step can
// carry them, moving towards, along and away from triangles of every shape, on a mesh at the origin and
// one far out and turned, where rounding is largest.
TEST(PhysicsMesh, TheSweepBoundNeverLeavesOutATriangleWhereBulletsSearchFindsAnImpact) {
    struct Impacts final : btTriangleConvexcastCallback {
        using btTriangleConvexcastCallback::btTriangleConvexcastCallback;
        // Remembers whether the search reported an impact at all; where it was is of no interest
        // here.
        bool hit = false;
        btScalar reportHit(const btVector3&, const btVector3&, btScalar fraction, int, int) override {
            hit = true;
            return fraction;
        }
    };
    std::uint32_t seed = 31337;
    auto uniform = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Draws points in a cube and keeps those within the unit ball, so that no direction is
    // favoured as the cube's corners would be. Points near the centre are dropped because they
    // normalise badly.
    auto direction = [&] {
        for (;;) {
            const btVector3 v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            if (v.length2() > 0.01f && v.length2() <= 1.0f) {
                return v.normalized();
            }
        }
    };
    const btTransform poses[] = {
        btTransform::getIdentity(),
        btTransform(btQuaternion::getIdentity(), btVector3(800.0f, -20.0f, 650.0f)),
        btTransform(btQuaternion(btVector3(0.2f, 1.0f, -0.1f).normalized(), 0.7f), btVector3(3.0f, 1.0f, -2.0f)),
        btTransform(btQuaternion(btVector3(0.0f, 1.0f, 0.0f), 3.14159265f), btVector3(-900.0f, 40.0f, 300.0f)),
    };
    const int cases = 40000;
    int ruledOut = 0;
    int impacts = 0;
    for (int i = 0; i < cases; ++i) {
        const btTransform& pose = poses[i % 4];
        // A triangle somewhere in the mesh's frame, up to a few hundred metres from its origin; a tenth are slivers.
        const btVector3 centre = i % 8 < 4 ? btVector3(uniform(-20, 20), uniform(-5, 5), uniform(-20, 20))
                                           : btVector3(uniform(-400, 400), uniform(-20, 20), uniform(-400, 400));
        btVector3 triangle[3];
        const float size = uniform(0.5f, 8.0f);
        for (btVector3& corner : triangle) {
            corner = centre + direction() * size;
        }
        if (i % 10 == 0) {
            // Moves the third corner to within 1 cm of the edge between the other two, which
            // leaves a triangle of almost no area.
            triangle[2] = triangle[0].lerp(triangle[1], uniform(0, 1)) + direction() * 0.01f;
        }
        const btVector3 normal = (triangle[1] - triangle[0]).cross(triangle[2] - triangle[0]).normalized();
        // The sphere starts off a point of the triangle, along its normal or anywhere around it, at a gap
        // between touching and twice as far as the step's length.
        const float radius = uniform(0.05f, 0.5f);
        // The pose changes with every case and the margin with every fourth, so each pose meets
        // all three margins within twelve cases.
        const float margin = (i / 4) % 3 == 0 ? 0.0f : ((i / 4) % 3 == 1 ? 0.04f : 0.1f);
        float a = uniform(0, 1), b = uniform(0, 1);
        // Folds points from the far half of the parallelogram back into the triangle: a = 0.8, b =
        // 0.6 becomes 0.2 and 0.4, whose sum no longer exceeds 1.
        if (a + b > 1) {
            a = 1 - a;
            b = 1 - b;
        }
        const btVector3 onTriangle = triangle[0] + (triangle[1] - triangle[0]) * a + (triangle[2] - triangle[0]) * b;
        // Takes both signs of the normal, so spheres start on either side of the triangle.
        const btVector3 off = i % 3 == 0 ? direction() : (i % 2 == 0 ? normal : -normal);
        const float step = uniform(0.0f, 1.5f);
        // The range starts 5 cm inside the touching distance and ends a little past twice the
        // step, so both triangles within reach and triangles beyond it come up.
        const float gap = radius + margin + uniform(-0.05f, 2.0f * step + 0.1f);
        const btVector3 start = onTriangle + off * gap;
        // The step: towards the triangle, along it, or anywhere.
        btVector3 motion = direction() * step;
        if (i % 4 == 1) {
            motion = -off * step + direction() * (0.2f * step);
        } else if (i % 4 == 2) {
            // Taking out the part along the normal leaves a sweep parallel to the triangle, which
            // neither approaches nor leaves its plane.
            motion = (motion - normal * normal.dot(motion));
        }
        const btQuaternion turn(direction(), uniform(0, 6.28f));
        const btTransform from = pose * btTransform(turn, start);
        btTransform to = pose * btTransform(turn, start + motion);
        if (i % 5 == 0) { // Bullet's own sweeps keep the basis; a turning sweep is checked as well
            to.setRotation(to.getRotation() * btQuaternion(direction(), uniform(0.0f, 0.3f)));
        }
        btSphereShape sphere(radius);
        Impacts search(&sphere, from, to, pose, margin);
        // Impact fractions go up to 1. A limit of 2 keeps the search from dropping an impact at
        // the very end of the step.
        search.m_hitFraction = 2.0f;
        search.m_allowedPenetration = i % 7 == 0 ? 0.02f : 0.0f;
        // Built once the limit and the allowed penetration are set, so the bound and the search
        // work from the same settings.
        const detail::SphereSweepBound bound(search);
        const bool out = bound.CannotReach(triangle);
        search.processTriangle(triangle, 0, i);
        // Only this combination is wrong. A triangle that is kept without an impact costs time but
        // changes no result, so it is not counted as a failure.
        ASSERT_FALSE(out && search.hit) << "case " << i << ": radius " << radius << ", gap " << gap << ", step " << step;
        ruledOut += out;
        impacts += search.hit;
    }
    // A bound that kept everything would pass the assertion above, and so would cases without
    // impacts. These two counts rule out both.
    EXPECT_GT(ruledOut, cases / 4) << "the bound rules out most of what starts beyond its step";
    EXPECT_GT(impacts, cases / 10) << "the cases reach where Bullet's search finds impacts";
}

// Fast bodies thrown onto a big mesh: their contacts take the mesh's triangles from its grid, and their
// steps are swept with the bound leaving triangles out. Every pose of every body after every step must be
// the one Bullet's own tree walk and search give, to the bit, on a mesh that is turned and scaled unevenly.
TEST(PhysicsMesh, FastBodiesOnABigMeshMoveToTheBitAsWithBulletsOwnQueries) {
    // Plays the same scene once with the world's own shortcuts and once with Bullet's queries.
    // Both switches are set before the world exists, so the whole run goes one way, and both are
    // on again when it returns.
    auto run = [](bool ours) {
        detail::MeshGrid::SetEnabledForTests(ours);
        detail::SphereSweepBound::SetEnabledForTests(ours);
        TestWorld world;
        std::vector<Rigidbody*> bodies;
        world.BuildScene("throws", [&] {
            GameObject* spiral = GameObject::Create("spiral");
            spiral->transform()->SetPositionAndRotation({3.0f, -1.0f, 2.0f}, Quaternion::Euler(4.0f, 25.0f, -3.0f));
            spiral->transform()->SetLocalScale({1.3f, 0.9f, 1.1f});
            spiral->AddComponent<MeshCollider>()->sharedMesh = SpiralOverFloor();
            // The seed starts afresh inside each run, which gives both the same bodies, sizes and
            // velocities.
            std::uint32_t seed = 2027;
            auto uniform = [&seed](float lo, float hi) {
                seed = seed * 1664525u + 1013904223u;
                return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
            };
            for (int i = 0; i < 48; ++i) {
                const Vector3 at{uniform(-40, 40), uniform(4, 35), uniform(-40, 40)};
                GameObject* thrown = i % 2 == 0 ? MakeSphere("ball" + std::to_string(i), at, uniform(0.15f, 0.4f))
                                                : MakeBox("box" + std::to_string(i), at,
                                                          {uniform(0.3f, 0.8f), uniform(0.3f, 0.8f), uniform(0.3f, 0.8f)}, true);
                auto* body = thrown->GetComponent<Rigidbody>();
                // Throws each body downwards at 10 to 40 m/s with up to 25 m/s sideways, so that
                // it meets the ramp or the floor at speed.
                body->SetVelocity({uniform(-25, 25), uniform(-40, -10), uniform(-25, 25)});
                bodies.push_back(body);
            }
        });
        std::vector<Vector3> positions;
        std::vector<Quaternion> rotations;
        float fastest = 0.0f;
        for (int step = 0; step < 150; ++step) {
            // One step at a time, so that poses are recorded after every step. Comparing only the
            // end would not tell when two runs part.
            world.Step(1);
            for (const Rigidbody* body : bodies) {
                positions.push_back(body->transform()->position());
                rotations.push_back(body->transform()->rotation());
                fastest = std::max(fastest, body->velocity().magnitude());
            }
        }
        detail::MeshGrid::SetEnabledForTests(true);
        detail::SphereSweepBound::SetEnabledForTests(true);
        return std::make_tuple(positions, rotations, fastest);
    };
    const auto [walkPositions, walkRotations, walkFastest] = run(false);
    const auto [positions, rotations, fastest] = run(true);
    // Shows that the throws reach the speeds the sweep is there for; slow bodies could agree
    // without using it.
    EXPECT_GT(walkFastest, 20.0f) << "bodies fast enough to be swept along their steps";
    ASSERT_EQ(positions.size(), walkPositions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Poses are stored body after body within each step, so index 100 is body 4 after step 2,
        // counted from 0. The assertion stops at the first difference, since one differing pose
        // upsets everything that follows.
        ASSERT_EQ(positions[i], walkPositions[i]) << "body " << i % 48 << " after step " << i / 48;
        ASSERT_EQ(rotations[i], walkRotations[i]) << "body " << i % 48 << " after step " << i / 48;
    }
    EXPECT_EQ(fastest, walkFastest);
}

} // namespace
} // namespace tolva::test
