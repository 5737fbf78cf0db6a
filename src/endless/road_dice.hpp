#pragma once

// Where the endless road's chance comes from. A free run draws from the engine's generator, exactly as
// it always has. The daily run draws from streams seeded from the day, one per kind of draw: where the
// traffic comes in (lane, distance, speed), and how the road's vehicles and the player's car react
// (lane changes, knocks). A knock the player causes then never shifts where the next vehicles come in,
// and every run of the day meets the same traffic.

#include "platform/io/random.hpp"

#include <cstdint>
#include <optional>

namespace tolva {

class RoadDice {
public:
    enum class Draw { Traffic, Reactions };

    // The daily run of the day with this seed; the streams start from it again at each call.
    static void UseDaySeed(std::uint32_t seed);
    // A free run.
    static void UseEngineRandom();
    static bool daily();

    static int Range(Draw draw, int min, int max);
    static float Range(Draw draw, float min, float max);
};

} // namespace tolva
