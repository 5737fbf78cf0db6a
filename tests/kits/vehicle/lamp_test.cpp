/*
 * Checks that a lamp fades to the intensity set for its end of the car, passes intensity and
 * colour on to the Light beside it, and that an indicator blinks while lit. The tests set `lit`
 * directly, as the car would, and then step the world.
 */
#include "platform/kits/vehicle/lamp.hpp"

#include "platform/graphics/light.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

using test::TestWorld;

TEST(VehicleLampTest, LitLampsGlowAtTheIntensityOfTheirEnd) {
    struct Case {
        VehicleLamp::LampType type;
        float expected;
    };
    const Case cases[] = {
        {VehicleLamp::LampType::HeadLight, 2.0f},
        {VehicleLamp::LampType::BrakeLight, 0.5f},
        {VehicleLamp::LampType::ReverseLight, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TestWorld world;
        VehicleLamp* lamp = nullptr;
        Light* light = nullptr;
        world.BuildScene("Lamp", [&] {
            GameObject* object = GameObject::Create("Lamp");
            light = object->AddComponent<Light>();
            lamp = object->AddComponent<VehicleLamp>();
            // Front and rear get different intensities, so a lamp that picks the wrong end fails.
            lamp->lampType = c.type;
            lamp->frontLampIntensity = 2.0f;
            lamp->rearLampIntensity = 0.5f;
            lamp->color = Color::red();
        });
        world.Step(5);
        EXPECT_EQ(lamp->intensity(), 0.0f) << "dark until the car lights it";
        lamp->lit = true;
        // Two seconds leave time for the fade, whose speed stays at its default here.
        world.StepSeconds(2.0);
        EXPECT_NEAR(lamp->intensity(), c.expected, 1e-4f);
        EXPECT_NEAR(light->intensity, c.expected, 1e-4f);
        EXPECT_EQ(light->color, Color::red());
        lamp->lit = false;
        world.StepSeconds(2.0);
        EXPECT_NEAR(lamp->intensity(), 0.0f, 1e-4f);
    }
}

TEST(VehicleLampTest, IndicatorsBlinkWhileLit) {
    TestWorld world;
    VehicleLamp* lamp = nullptr;
    world.BuildScene("Lamp", [&] {
        lamp = GameObject::Create("Indicator")->AddComponent<VehicleLamp>();
        lamp->lampType = VehicleLamp::LampType::RearIndicator;
        lamp->rearLampIntensity = 1.0f;
        // No fade: the lamp switches at once, so the checks can ask for exactly 0 or 1.
        lamp->fadeSpeed = 0.0f;
        lamp->blinkInterval = 0.25f;
    });
    lamp->lit = true;
    // 6 steps are 0.1 s, inside the first lit spell of 0.25 s.
    world.Step(6);
    EXPECT_EQ(lamp->intensity(), 1.0f);
    world.Step(15); // 0.35 s: in its first dark spell
    EXPECT_EQ(lamp->intensity(), 0.0f);
    world.Step(15); // 0.6 s: on again
    EXPECT_EQ(lamp->intensity(), 1.0f);
}

} // namespace
} // namespace tolva
