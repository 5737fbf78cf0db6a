#include "platform/core/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// Spinning scenery wraps its turn each frame, and what it shows must be what fmod gives, to the bit: near
// whole turns, where the quotient rounds up to the next turn, on both sides of zero, for spins of years,
// and beyond the range the shortcut covers.
TEST(Mathf, WrapTurnIsFmodByATurnToTheBit) {
    std::vector<double> cases = {0.0, -0.0, 1e-300, -1e-300, 359.999, 360.0, -360.0, 720.0, -720.0, 1e15, -1e15,
                                 0x1p40 * 360.0, 0x1p60, -0x1p60, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    for (double turns = 1; turns < 1e12; turns *= 3.7) {
        const double whole = std::floor(turns) * 360.0;
        for (const double at : {whole, -whole}) {
            double below = at, above = at;
            for (int step = 0; step < 4; ++step) {
                below = std::nextafter(below, -INFINITY);
                above = std::nextafter(above, INFINITY);
                cases.push_back(below);
                cases.push_back(above);
            }
        }
    }
    std::uint64_t seed = 99;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
        const double scale = std::ldexp(1.0, static_cast<int>(seed % 48));
        cases.push_back((unit - 0.5) * scale * 720.0);
        cases.push_back(static_cast<double>(static_cast<float>(unit * 90.0)) * (static_cast<double>(i) / 60.0));
    }
    for (const double degrees : cases) {
        const double wrapped = Mathf::WrapTurn(degrees);
        const double expected = std::fmod(degrees, 360.0);
        ASSERT_TRUE((std::isnan(wrapped) && std::isnan(expected)) || std::memcmp(&wrapped, &expected, sizeof(double)) == 0)
            << std::hexfloat << degrees << " wraps to " << wrapped << ", fmod gives " << expected;
    }
}

// Every number the HUD shows goes through FormatFixed: it must print what printf's "%.*f" prints (halves
// of the binary value to even, huge values in full), except that a negative zero shows as "0".
TEST(Mathf, FormatFixedPrintsWhatPrintfPrints) {
    std::vector<double> cases = {0.0, -0.0, 0.05, 0.15, 0.25, 0.35, 2.5, 3.5, -2.5, 14.45, 1e-7, -1e-7, 123456.789,
                                 1e15, 1e22, 1e300, -1e300, std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN()};
    std::uint64_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
        cases.push_back((unit - 0.5) * std::ldexp(1.0, static_cast<int>(seed % 40) - 10));
        cases.push_back(static_cast<double>(static_cast<float>(unit * 300.0))); // a float speed or distance
        cases.push_back(std::round(unit * 1e5) / 1e3 + 0.0005);               // near a tie at three places
    }
    for (const double value : cases) {
        for (const int decimals : {0, 1, 2, 3, 9}) {
            char buffer[400];
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
            std::string printed = buffer;
            if (printed[0] == '-' && printed.find_first_not_of("-0.") == std::string::npos) {
                printed.erase(0, 1);
            }
            ASSERT_EQ(FormatFixed(value, decimals), printed) << std::hexfloat << value << " to " << decimals;
        }
    }
}

} // namespace
} // namespace tolva
