#pragma once

// The best way round a level, as the track builder planned it, and the drivers that follow it: the
// rivals of the race and the player's autopilot.

#include "content/track_builder.hpp"
#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

// Sits on a level's root; the line is in the level's own frame, which the level copy keeps.
class RacingLine : public Component {
public:
    std::vector<RacingLinePoint> points;
};

// Hands the level's racing line to the car's AI driver, at a pace: a fraction of the line's target
// speeds away from the stunts (loops, spirals, kickers and flights are driven at exactly their speed,
// or the car would not make them).
class LineFollower : public Component {
public:
    // On the player's car the driver stays off until autoplay takes the wheel.
    float pace = 1.0f;
    // Metres right of the line to drive, so rivals keep to lanes and can be passed; kept on the road.
    float lateral = 0.0f;

    void Awake() override;
    // Gives the line to the driver again (after the level copy appeared, or a new pace).
    void Apply();
};

} // namespace tolva
