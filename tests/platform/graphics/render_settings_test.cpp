/*
 * Checks how much of a distant object fog lets through, for each fog mode. The settings are static
 * and shared by the whole process, so the test resets them before and after and sets every fog
 * value anew for each case.
 */
#include "platform/graphics/render_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolva {
namespace {

TEST(RenderSettings, FogVisibilityFollowsTheModeAndIsOneWithoutFog) {
    RenderSettings::ResetForTests();
    struct Case {
        const char* name;
        bool fog;
        FogMode mode;
        float distance;
        float expected;
    };
    const float e = std::exp(-1.0f);
    // With fog from 20 to 100, linear visibility at 60 is (100 - 60) / (100 - 20) = 0.5. With
    // density 0.02, distance 50 gives the exponent 1 in both exponential modes, and distance 100
    // gives 2 squared = 4 in the squared one.
    const Case cases[] = {
        {"no fog", false, FogMode::Linear, 500.0f, 1.0f},
        {"linear before the start", true, FogMode::Linear, 5.0f, 1.0f},
        {"linear half way", true, FogMode::Linear, 60.0f, 0.5f},
        {"linear past the end", true, FogMode::Linear, 200.0f, 0.0f},
        {"exponential", true, FogMode::Exponential, 50.0f, e},
        {"exponential squared", true, FogMode::ExponentialSquared, 50.0f, e},
        {"exponential squared at twice the distance", true, FogMode::ExponentialSquared, 100.0f, std::exp(-4.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettings::fog = c.fog;
        RenderSettings::fogMode = c.mode;
        RenderSettings::fogStartDistance = 20.0f;
        RenderSettings::fogEndDistance = 100.0f;
        RenderSettings::fogDensity = 0.02f;
        EXPECT_NEAR(RenderSettings::FogVisibility(c.distance), c.expected, 1e-5f);
    }
    // Also keeps the last case's fog from reaching later tests in this process.
    RenderSettings::ResetForTests();
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogMode, FogMode::Exponential);
}

} // namespace
} // namespace tolva
