/*
 * Checks the helpers that turn a contact normal into a side of the car and those that paint a car.
 * The painting goes through the object's renderers and picks materials by name, so the test mixes
 * names and states that must and must not match.
 */
#include "core/helper.hpp"
#include "platform/graphics/renderer.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

TEST(HelperTest, CollisionDirectionComesFromXAndZOnly) {
    struct Case {
        Vector3 normal;
        CollisionDirection expected;
    };
    // A non-zero z decides before x, whatever their sizes: (1, 0, 0.5) is FRONT although x is
    // larger. The sign of x counts only when z is 0, and y is ignored, so (1, -1, 0) is still
    // RIGHT and a purely vertical normal is NONE.
    const Case cases[] = {
        {{0, 1, 0}, CollisionDirection::NONE},     {{1, 0, 0.5f}, CollisionDirection::FRONT},
        {{-1, 0, 0}, CollisionDirection::LEFT},    {{0.5f, 0, -0.5f}, CollisionDirection::BACK},
        {{1, -1, 0}, CollisionDirection::RIGHT},   {{0, -1, 0}, CollisionDirection::NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Helper::FindCollisionDirection(c.normal), c.expected) << c.normal.x << "," << c.normal.z;
    }
}

TEST(HelperTest, TexturesAndColoursReachOnlyBodyMaterialsOfActiveRenderers) {
    test::TestWorld world;
    GameObject* car = nullptr;
    world.BuildScene("Cars", [&] {
        car = GameObject::CreateTemplate("car");
        auto* body = car->AddComponent<MeshRenderer>();
        body->materials = {Material("Car_Body"), Material("Glass"), Material("car_body_lowercase")};
        // The child's material name would match, so only its being inactive can keep the paint off
        // it.
        GameObject* hidden = GameObject::Create("spoiler", car->transform());
        hidden->AddComponent<MeshRenderer>()->materials = {Material("Spoiler_Body")};
        hidden->SetActive(false);
    });
    auto paint = std::make_shared<Texture2D>(2, 2, Color::red());
    Helper::SetTextures(car, paint);
    Helper::SetColors(car, Color::blue());
    const auto& materials = car->GetComponent<MeshRenderer>()->materials;
    EXPECT_EQ(materials[0].mainTexture, paint);
    EXPECT_EQ(materials[0].color, Color::blue());
    EXPECT_EQ(materials[1].mainTexture, nullptr);
    EXPECT_EQ(materials[2].color, Color::white()) << "the match is case-sensitive";
    EXPECT_EQ(car->transform()->Find("spoiler")->GetComponent<MeshRenderer>()->materials[0].mainTexture, nullptr);

    // A copy's materials carry the instance suffix and still match.
    GameObject* copy = Instantiate(car);
    Helper::SetColors(copy, Color::green());
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->materials[0].color, Color::green());
    // Painting the copy green must leave the template blue: the two do not share materials.
    EXPECT_EQ(materials[0].color, Color::blue());
    // Nothing to change is no error.
    Helper::SetTextures(GameObject::Create("empty"), paint);
    Helper::SetTextures(nullptr, paint);
}

} // namespace
} // namespace tolva
