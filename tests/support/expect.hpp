#pragma once

// Comparisons the engine's value types need in tests.

#include "platform/core/math.hpp"

#include <gtest/gtest.h>

namespace tolva::test {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace tolva::test
