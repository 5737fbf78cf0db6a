#pragma once

#include <cstdint>
#include <random>

namespace tolva {

// A random stream of its own, for a system whose draws must repeat from a seed whatever else draws in the
// meantime. The same draws as Random's for the same seed.
class RandomStream {
public:
    explicit RandomStream(std::uint32_t seed = 5489u) : m_engine(seed) {}
    void Seed(std::uint32_t seed) { m_engine.seed(seed); }

    // An integer from min up to but not including max; min when max <= min.
    int Range(int min, int max);
    // A float from min to max, both ends included (either order of the ends).
    float Range(float min, float max);
    // A float from 0 to 1, both ends included.
    float value();

private:
    std::uint32_t Below(std::uint32_t span);

    std::mt19937 m_engine;
};

// The one engine-wide random generator. Tests and --seed seed it so a run can be repeated;
// otherwise it seeds itself from the clock at first use. Main thread only, like all game code.
class Random {
public:
    static void InitState(std::uint32_t seed);

    // An integer from min up to but not including max; min when max <= min.
    static int Range(int min, int max);
    // A float from min to max, both ends included (either order of the ends).
    static float Range(float min, float max);
    // A float from 0 to 1, both ends included.
    static float value();
};

} // namespace tolva
