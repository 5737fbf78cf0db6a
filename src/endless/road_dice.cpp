#include "endless/road_dice.hpp"

namespace tolva {

namespace {

struct Streams {
    RandomStream traffic;
    RandomStream reactions;
};

std::optional<Streams>& Day() {
    static std::optional<Streams> streams;
    return streams;
}

} // namespace

void RoadDice::UseDaySeed(std::uint32_t seed) {
    // Two streams from one seed, apart by a constant so they never run in step.
    Day() = Streams{RandomStream(seed), RandomStream(seed ^ 0x9e3779b9u)};
}

void RoadDice::UseEngineRandom() {
    Day().reset();
}

bool RoadDice::daily() {
    return Day().has_value();
}

int RoadDice::Range(Draw draw, int min, int max) {
    if (!Day()) {
        return Random::Range(min, max);
    }
    return (draw == Draw::Traffic ? Day()->traffic : Day()->reactions).Range(min, max);
}

float RoadDice::Range(Draw draw, float min, float max) {
    if (!Day()) {
        return Random::Range(min, max);
    }
    return (draw == Draw::Traffic ? Day()->traffic : Day()->reactions).Range(min, max);
}

} // namespace tolva
