/*
 * Checks layer names and masks, raycasts against boxes, spheres, capsules and meshes, and gravity,
 * each test in a world of its own. A scene is filled inside a BuildScene callback, rays are then
 * cast from known points, and the expected distances follow from the positions and sizes given
 * there. Several tests write a transform, a collider setting or a mesh and cast again without
 * stepping, which holds queries to the present state of the scene instead of that of the last
 * step.
 */
#include "platform/physics/physics.hpp"

#include "platform/physics/physics_fixture.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tolva::test {
namespace {

TEST(LayerMask, NamesAndMasks) {
    TestWorld world; // captures the log
    // The names are static state shared by the whole test program. They go back to their defaults
    // before the checks and again at the end, or a "Track" left on layer 12 would still be found
    // by a later test.
    LayerMask::ResetNamesForTests();
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("TrafficCarVolume"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1) << "unnamed layers are not found by an empty name";
    LayerMask::SetLayerName(12, "Track");
    EXPECT_EQ(LayerMask::NameToLayer("Track"), 12);
    EXPECT_EQ(LayerMask::LayerToName(12), "Track");
    // A name without a layer adds no bit, so the mask is 1 + 4096 = 4097.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Track", "Nowhere"}), (1 << 0) | (1 << 12));
    // Layer numbers outside 0..31 are refused: nothing is stored, an error is logged, and reading
    // that layer gives an empty name.
    LayerMask::SetLayerName(40, "Bad");
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    EXPECT_TRUE(world.LogContains("layer 40 is not in 0..31", LogLevel::Error));
    LayerMask::ResetNamesForTests();
    EXPECT_EQ(LayerMask::NameToLayer("Track"), -1);
}

// Along +x from the origin: a trigger at 2, a box on layer 9 at 4, an inactive box at 6, boxes at 8 and 12.
struct RayRange {
    TestWorld world;
    // Kept so that a test can move or reshape the box at 8 once the scene stands.
    GameObject* moved = nullptr;

    RayRange() {
        world.BuildScene("range", [&] {
            MakeBox("trigger", {2, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->isTrigger = true;
            MakeBox("layer9", {4, 0, 0}, {1, 1, 1})->layer = 9;
            MakeBox("inactive", {6, 0, 0}, {1, 1, 1})->SetActive(false);
            moved = MakeBox("near", {8, 0, 0}, {1, 1, 1});
            // The last argument gives this box a body, the only one in the range, so a test can
            // tell body hits from static ones. Gravity is off to keep it on the axis if the world
            // is stepped.
            MakeBox("far", {12, 0, 0}, {1, 1, 1}, true)->GetComponent<Rigidbody>()->useGravity = false;
        });
    }
};

TEST(PhysicsRaycast, NearestHitOnTheMaskIgnoringTriggersAndInactiveObjects) {
    RayRange range;
    struct Case {
        int mask;
        float maxDistance;
        const char* expected; // nullptr: no hit
        float distance;
    };
    // Each box is 1 m wide, so its near face lies half a metre before its centre: 4 - 0.5 = 3.5
    // and 8 - 0.5 = 7.5. A reach of 7.0 ends short of 7.5 and must report nothing.
    const Case cases[] = {
        {Physics::DefaultRaycastLayers, 100, "layer9", 3.5f},
        {~(1 << 9), 100, "near", 7.5f},
        {~(1 << 9), 7.0f, nullptr, 0},
        {1 << 9, 100, "layer9", 3.5f},
        {1 << 3, 100, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool got = Physics::Raycast({0, 0, 0}, {1, 0, 0}, c.maxDistance, c.mask, hit);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got) << "mask " << c.mask;
            continue;
        }
        ASSERT_TRUE(got) << "mask " << c.mask;
        EXPECT_EQ(hit.collider->gameObject()->name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.x, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
        // A collider without a body reports its own transform; one that belongs to a body reports
        // the body's instead.
        EXPECT_EQ(hit.transform, hit.collider->transform());
    }
    // The answers come nearest first. Even with every layer in the mask, the trigger at 2 and the
    // inactive box at 6 stay out.
    const auto all = Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers);
    std::vector<std::string> names;
    for (const RaycastHit& h : all) {
        names.push_back(h.collider->gameObject()->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"layer9", "near", "far"}));
    EXPECT_NE(all.back().rigidbody, nullptr);
}

TEST(PhysicsRaycast, WrittenTransformsMoveWhatRaysHitAtOnce) {
    RayRange range;
    RaycastHit hit;
    // Leaves out the layer 9 box at 4, which would otherwise stop the ray before it reaches the
    // moved box.
    const int mask = ~(1 << 9);
    range.moved->transform()->SetPosition({10, 0, 0});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, mask, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f) << "no step in between";

    // A parent's move carries its child collider along.
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = MakeBox("child", {0, 0, 0}, {1, 1, 1});
    child->transform()->SetParent(parent->transform());
    child->transform()->SetLocalPosition({0, 5, 0});
    // Only the parent is written here. The child ends up at (3, -5, 0) + (0, 5, 0) = (3, 0, 0), so
    // its near face is at 2.5.
    parent->transform()->SetPosition({3, -5, 0});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, mask, hit));
    EXPECT_EQ(hit.collider->gameObject(), child);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);

    // Scale scales the shape.
    child->transform()->SetLocalScale({3, 1, 1});
    // A unit box scaled by 3 reaches 1.5 m to each side of its centre, so the face moves from 2.5
    // to 3 - 1.5 = 1.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, mask, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(child->GetComponent<BoxCollider>()->bounds().size().x, 3.0f, 1e-4f);

    // Disabled colliders are out of the world until enabled again.
    child->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, mask, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "near");
    child->GetComponent<BoxCollider>()->SetEnabled(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, mask, hit));
    EXPECT_EQ(hit.collider->gameObject(), child);
}

// A square wall across the x axis at `x`, two triangles.
MeshPtr WallMesh(float x) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{x, -1, -1}, {x, 1, -1}, {x, 1, 1}, {x, -1, 1}};
    // The triangles share the diagonal from corner 0 to corner 2. It crosses y = z = 0, so a ray
    // along the x axis meets the wall exactly on that shared edge.
    mesh->triangles() = {0, 1, 2, 0, 2, 3};
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    return mesh;
}

TEST(PhysicsRaycast, FieldsChangedAtRunTimeAreSeenByTheNextRay) {
    RayRange range;
    RaycastHit hit;
    auto* box = range.moved->GetComponent<BoxCollider>();
    // Half of 5 is 2.5, which brings the near face to 8 - 2.5 = 5.5.
    box->size = {5, 1, 1};
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, ~(1 << 9), hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    // As a trigger the box no longer stops rays, so the next one passes through to the box at 12.
    box->isTrigger = true;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, ~(1 << 9), hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "far");
}

// Every setting that shapes a collider, written between two rays with no step between them, and a mesh
// changed in place (which no collider setting records).
TEST(PhysicsRaycast, EveryShapeSettingAndMeshEditIsSeenByTheNextRay) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> build; // the shape's object starts at x = 8
        std::function<void(GameObject&)> change;
        float before; // distance along +x from the origin
        float after;
    };
    // The distances follow from the centre at 8. The box with its centre shifted by -2 gives 8 - 2
    // - 0.5 = 5.5. A capsule turned along x gives 7.0, so its default half height is 1, and a
    // height of 4 gives 8 - 2 = 6. Mesh walls stand at 8 plus their own x: 8 + 2 = 10, 8 - 3 = 5
    // and 8 - 4 = 4.
    const std::vector<Case> cases = {
        {"box centre", [](GameObject& go) { go.AddComponent<BoxCollider>(); },
         [](GameObject& go) { go.GetComponent<BoxCollider>()->center = {-2, 0, 0}; }, 7.5f, 5.5f},
        {"sphere radius", [](GameObject& go) { go.AddComponent<SphereCollider>(); },
         [](GameObject& go) { go.GetComponent<SphereCollider>()->radius = 2.0f; }, 7.5f, 6.0f},
        {"sphere centre", [](GameObject& go) { go.AddComponent<SphereCollider>(); },
         [](GameObject& go) { go.GetComponent<SphereCollider>()->center = {-1, 0, 0}; }, 7.5f, 6.5f},
        {"capsule direction", [](GameObject& go) { go.AddComponent<CapsuleCollider>(); },
         [](GameObject& go) { go.GetComponent<CapsuleCollider>()->direction = 0; }, 7.5f, 7.0f},
        {"capsule height", [](GameObject& go) { go.AddComponent<CapsuleCollider>()->direction = 0; },
         [](GameObject& go) { go.GetComponent<CapsuleCollider>()->height = 4.0f; }, 7.0f, 6.0f},
        {"mesh swapped", [](GameObject& go) { go.AddComponent<MeshCollider>()->sharedMesh = WallMesh(2); },
         [](GameObject& go) { go.GetComponent<MeshCollider>()->sharedMesh = WallMesh(-3); }, 10.0f, 5.0f},
        {"mesh edited in place", [](GameObject& go) { go.AddComponent<MeshCollider>()->sharedMesh = WallMesh(2); },
         [](GameObject& go) {
             Mesh& mesh = *go.GetComponent<MeshCollider>()->sharedMesh.value();
             for (Vector3& v : mesh.vertices) {
                 v.x = -4.0f;
             }
             mesh.RecalculateBounds();
             // The collider still holds the same mesh pointer after the vertices are written, so
             // this call is what tells the world that the shape is out of date.
             mesh.MarkChanged();
         },
         10.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        GameObject* shape = nullptr;
        world.BuildScene("edit", [&] {
            shape = GameObject::Create("shape");
            shape->transform()->SetPosition({8, 0, 0});
            c.build(*shape);
            MakeBox("far", {20, 0, 0}, {1, 1, 1});
        });
        // Puts the shape into the world in its first form, so that the later change has to replace
        // something already in use.
        world.Step();
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit));
        EXPECT_NEAR(hit.distance, c.before, 1e-3f);
        // A second ray with nothing changed, so the change below is not the first thing the world looks at.
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit));
        c.change(*shape);
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100, Physics::AllLayers, hit));
        EXPECT_NEAR(hit.distance, c.after, 1e-3f);
        // The box at 20 stands behind the shape. Had the change dropped the shape from the world,
        // the ray would still hit something, but not this object.
        EXPECT_EQ(hit.collider->gameObject(), shape);
    }
}

TEST(PhysicsRaycast, BodiesCanBeLeftOutAndChildCollidersReportTheirBody) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("bodies", [&] {
        MakeBox("ground", {0, -0.5f, 0}, {10, 1, 10});
        GameObject* car = GameObject::Create("car");
        car->transform()->SetPosition({0, 2, 0});
        body = car->AddComponent<Rigidbody>();
        body->isKinematic = true;
        // The roof has a collider but no body of its own, so it belongs to the car's body, and
        // hits on it report that body and its transform.
        GameObject* roof = GameObject::Create("roof", car->transform());
        roof->AddComponent<BoxCollider>()->size = {2, 0.2f, 2};
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), 10, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "roof");
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_EQ(hit.transform, body->transform());
    // The first flag of the query leaves out colliders that belong to a body. The ray then passes
    // the roof and ends on the ground's top face at y = 0, 5 m down and within its reach of 10.
    ASSERT_TRUE(PhysicsWorld::Get().Raycast({0, 5, 0}, Vector3::down(), 10, Physics::AllLayers, hit, RayQuery{false, false}));
    EXPECT_EQ(hit.collider->gameObject()->name, "ground") << "static geometry only";
}

TEST(PhysicsGravity, DefaultsAndChanges) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("g", [&] { body = MakeSphere("ball", {0, 0, 0}, 0.5f)->GetComponent<Rigidbody>(); });
    EXPECT_EQ(Physics::gravity(), (Vector3{0, -9.81f, 0}));
    // Set before the first step, so the ball has not yet gained any speed from the default
    // gravity.
    Physics::SetGravity({0, 0, 0});
    world.StepSeconds(0.5);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-5f);
    Physics::SetGravity({2, 0, 0});
    world.StepSeconds(1.0);
    // 2 m/s² for one second gives about 2 m/s.
    EXPECT_NEAR(body->velocity().x, 2.0f, 0.05f);
}

} // namespace
} // namespace tolva::test
