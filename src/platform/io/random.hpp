#pragma once

#include <cstdint>

namespace tolva {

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
