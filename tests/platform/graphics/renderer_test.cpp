/*
 * Checks that renderers own their materials and report correct bounds. A small car template is
 * instantiated, and colours and names are then changed and compared between the template, its
 * copies and a copy of a copy. Objects are made inside BuildScene, and the pointers taken there
 * are used after it returns, while the TestWorld is still alive.
 */
#include "platform/graphics/renderer.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tolva {
namespace {

using test::TestWorld;

// A car template whose body sits on a child object, as vehicle models are built.
GameObject* MakeCarTemplate() {
    GameObject* car = GameObject::CreateTemplate("Car");
    GameObject* body = GameObject::Create("Body", car->transform());
    auto* renderer = body->AddComponent<MeshRenderer>();
    renderer->materials = {Material("Car_Body", Color::white()), Material("Glass", Color::gray())};
    return car;
}

// Searches below the root, so the same call works on the template and on its copies. The
// material() of the renderer it returns is the first entry of materials, here the car body's
// paint.
MeshRenderer* BodyRenderer(GameObject* car) {
    return car->GetComponentInChildren<MeshRenderer>(true);
}

TEST(Renderer, InstantiateCopiesTheMaterialsSoEachCopyOwnsItsOwn) {
    TestWorld world;
    GameObject* car = nullptr;
    world.BuildScene("Garage", [&] { car = MakeCarTemplate(); });

    // A change to the template reaches the copies made after it.
    BodyRenderer(car)->material()->SetColor("_Color", Color::red());
    GameObject* first = Instantiate(car);
    GameObject* second = Instantiate(car);
    // Checked before use, as the lookup gives null if the child object was not copied along with
    // the car.
    ASSERT_NE(BodyRenderer(first), nullptr);
    EXPECT_EQ(BodyRenderer(first)->material()->color, Color::red());

    // A change to one copy stays with it.
    BodyRenderer(first)->material()->SetColor("_Color", Color::blue());
    EXPECT_EQ(BodyRenderer(second)->material()->color, Color::red());
    EXPECT_EQ(BodyRenderer(car)->material()->color, Color::red());
    EXPECT_EQ(BodyRenderer(second)->materials[1].color, Color::gray());

    // Copies carry the instance suffix once, also a copy of a copy; the template keeps its names.
    EXPECT_EQ(BodyRenderer(car)->material()->name, "Car_Body");
    EXPECT_EQ(BodyRenderer(first)->material()->name, "Car_Body (Instance)");
    EXPECT_EQ(BodyRenderer(first)->materials[1].name, "Glass (Instance)");
    // The source is already a copy with its own blue paint, so the new one must take blue from it
    // and not red from the template, and must not gain a second suffix.
    GameObject* copyOfCopy = Instantiate(first);
    EXPECT_EQ(BodyRenderer(copyOfCopy)->material()->name, "Car_Body (Instance)");
    EXPECT_EQ(BodyRenderer(copyOfCopy)->material()->color, Color::blue());
}

// With an empty list material() is null. SetMaterial then has to create the first slot, and a
// second call must replace that slot and not add another.
TEST(Renderer, MaterialAccessWithNoMaterials) {
    TestWorld world;
    MeshRenderer* renderer = nullptr;
    world.BuildScene("Bare", [&] { renderer = GameObject::Create("bare")->AddComponent<MeshRenderer>(); });
    EXPECT_EQ(renderer->material(), nullptr);
    renderer->SetMaterial(Material("Road"));
    ASSERT_NE(renderer->material(), nullptr);
    EXPECT_EQ(renderer->material()->name, "Road");
    renderer->SetMaterial(Material("Grass"));
    EXPECT_EQ(renderer->materials.size(), 1u);
    EXPECT_EQ(renderer->material()->name, "Grass");
}

TEST(Renderer, BoundsAreTheMeshBoxCarriedThroughTheTransform) {
    TestWorld world;
    MeshRenderer* renderer = nullptr;
    MeshRenderer* bare = nullptr;
    world.BuildScene("Bounds", [&] {
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {{-1, 0, -2}, {1, 2, 2}};
        mesh->RecalculateBounds(); // centre (0, 1, 0), extents (1, 1, 2)
        GameObject* parent = GameObject::Create("parent");
        parent->transform()->SetPosition({10, 0, 0});
        GameObject* go = GameObject::Create("box", parent->transform());
        // The turn and the scale are local to the child, while the offset of 10 comes from the
        // parent, so the bounds are right only if both transforms are combined.
        go->transform()->SetLocalEulerAngles({0, 90, 0});
        go->transform()->SetLocalScale({2, 2, 2});
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        renderer = go->AddComponent<MeshRenderer>();
        GameObject* empty = GameObject::Create("empty");
        empty->transform()->SetPosition({1, 2, 3});
        bare = empty->AddComponent<MeshRenderer>();
    });
    // The mesh centre (0, 1, 0) doubles to (0, 2, 0), stays put in a turn about y because it lies
    // on that axis, and moves to (10, 2, 0) with the parent.
    const Bounds b = renderer->bounds();
    EXPECT_NEAR(b.center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(b.center.y, 2.0f, 1e-4f);
    EXPECT_NEAR(b.center.z, 0.0f, 1e-4f);
    // Scaled to (2, 2, 4), then a quarter turn about y swaps x and z.
    EXPECT_NEAR(b.extents.x, 4.0f, 1e-4f);
    EXPECT_NEAR(b.extents.y, 2.0f, 1e-4f);
    EXPECT_NEAR(b.extents.z, 2.0f, 1e-4f);

    // With no mesh filter there is no box to carry over, so the bounds shrink to a point at the
    // object's position.
    const Bounds none = bare->bounds();
    EXPECT_EQ(none.center, Vector3(1, 2, 3));
    EXPECT_EQ(none.extents, Vector3::zero());
}

} // namespace
} // namespace tolva
