#include "platform/io/random.hpp"

#include <algorithm>
#include <chrono>
#include <random>

namespace tolva {
namespace {

struct Generator {
    RandomStream stream;
    bool seeded = false;
};

RandomStream& State() {
    static Generator generator;
    if (!generator.seeded) {
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        generator.stream.Seed(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
        generator.seeded = true;
    }
    return generator.stream;
}

} // namespace

// An unbiased draw from 0..span-1 (span >= 1). Written out rather than taken from
// std::uniform_int_distribution so a seed gives the same run with every standard library.
std::uint32_t RandomStream::Below(std::uint32_t span) {
    // 2^32 mod span: draws under it would make the low values more likely.
    const std::uint32_t threshold = (0u - span) % span;
    while (true) {
        const std::uint64_t product = static_cast<std::uint64_t>(m_engine()) * span;
        if (static_cast<std::uint32_t>(product) >= threshold) {
            return static_cast<std::uint32_t>(product >> 32);
        }
    }
}

int RandomStream::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + Below(span));
}

float RandomStream::Range(float min, float max) {
    const float t = value();
    // The two-product form hits both ends exactly at t = 0 and t = 1; the clamp keeps rounding inside.
    const float v = min * (1.0f - t) + max * t;
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

float RandomStream::value() {
    // 24 random bits over 2^24 - 1 steps: every step is an exact float and both 0 and 1 can come up.
    constexpr float steps = 16777215.0f;
    return static_cast<float>(m_engine() >> 8) / steps;
}

void Random::InitState(std::uint32_t seed) {
    State().Seed(seed);
}

int Random::Range(int min, int max) {
    return State().Range(min, max);
}

float Random::Range(float min, float max) {
    return State().Range(min, max);
}

float Random::value() {
    return State().value();
}

} // namespace tolva
