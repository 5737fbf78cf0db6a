#include "platform/core/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace tolva {
namespace {

// To the bit, but a NaN is any NaN: which sign an invalid operation gives it is the processor's choice.
bool SameBits(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

std::string Show(const Quaternion& q) {
    return std::to_string(q.x) + (std::signbit(q.x) ? "(-)" : "") + ", " + std::to_string(q.y) +
           (std::signbit(q.y) ? "(-)" : "") + ", " + std::to_string(q.z) + (std::signbit(q.z) ? "(-)" : "") + ", " +
           std::to_string(q.w);
}

// Replays and determinism hashes depend on Euler giving the very bits of the three turns it is made of,
// signed zeros included, whatever shortcut it takes.
TEST(Quaternion, EulerIsTheTurnsAboutYXAndZComposedToTheBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float angles[] = {0.0f,    -0.0f,   1e-30f,  -1e-30f,  0.5f,    -0.5f,   37.25f,   90.0f,   -90.0f,
                            150.0f,  180.0f,  -180.0f, 270.0f,   359.99f, 360.0f,  -720.5f,  1.0e6f,  -3.0e7f,
                            nan,     std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    for (const float x : angles) {
        for (const float y : angles) {
            for (const float z : angles) {
                const Quaternion composed = Quaternion::AngleAxis(y, Vector3::up()) *
                                            Quaternion::AngleAxis(x, Vector3::right()) *
                                            Quaternion::AngleAxis(z, Vector3::forward());
                const Quaternion euler = Quaternion::Euler(x, y, z);
                ASSERT_TRUE(SameBits(euler, composed)) << "Euler(" << x << ", " << y << ", " << z << ") = " << Show(euler)
                                                       << ", the turns give " << Show(composed);
            }
        }
    }
}

// Normalize may return an already normal quaternion as it is, but only where dividing by its length
// would have given the same bits.
TEST(Quaternion, NormalizeGivesTheBitsOfDividingByTheLength) {
    const Quaternion cases[] = {
        Quaternion::identity(),         {0.0f, -1.0f, 0.0f, 0.0f},      Quaternion::Euler(10, 20, 30),
        Quaternion::Euler(0, 150, 0),   Quaternion::Euler(-45, 0, 0.5f), Quaternion::Euler(90, 90, 90),
        {0.5f, 0.5f, 0.5f, 0.5f},       {1.0f, 2.0f, 3.0f, 4.0f},       {1e-7f, 0.0f, 0.0f, 1e-7f},
        {0.0f, 0.0f, 0.0f, 0.0f},       {0.6f, 0.0f, 0.0f, 0.8f},       {-0.0f, 0.0f, -0.0f, 1.0f},
    };
    for (const Quaternion& q : cases) {
        const float len = std::sqrt(Quaternion::Dot(q, q));
        const Quaternion divided =
            len < 1e-12f ? Quaternion::identity() : Quaternion{q.x / len, q.y / len, q.z / len, q.w / len};
        EXPECT_TRUE(SameBits(Quaternion::Normalize(q), divided)) << Show(q);
    }
}

} // namespace
} // namespace tolva
