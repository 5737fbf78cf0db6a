#pragma once

// Catches the player's car once it has left the road for good: off the side of the track, below it,
// or lost in the scenery of a ground level, where no dead zone waits; or once it lies on its roof or
// side, at a standstill, after a landing gone wrong. It sends the car back the way a dead zone does, at
// the same cost of a chance.

#include "content/racing_line.hpp"
#include "platform/core/object.hpp"

namespace tolva {

class VehicleManager;

class TrackLeash : public Component {
public:
    // Beyond the road's edge by this much, sideways, it is off the road.
    float sideMargin = 2.5f;
    // This far below the road's surface (or a jump's path) it is falling, not driving.
    float belowMargin = 3.0f;
    // Off the road this long, in game seconds, and it is caught.
    float graceSeconds = 1.0f;
    // Tipped further than this from upright (the cosine of its up against the world's) and slower than
    // stuckSpeed, for stuckSeconds, and it cannot drive on: round a loop the car is upside down too,
    // but fast.
    float tippedCosine = 0.3f;
    float stuckSpeed = 2.0f;
    float stuckSeconds = 2.5f;

    void Start() override;
    void FixedUpdate() override;

    // How far off the road the car is now, in metres: 0 on it. Read from the level's racing line.
    float OffRoadBy() const;
    // The car has been off the road since this many game seconds.
    float offRoadSeconds() const { return m_offRoad; }

private:
    Ref<RacingLine> m_line;
    Ref<VehicleManager> m_vehicle;
    float m_offRoad = 0.0f;
    float m_tipped = 0.0f;
};

} // namespace tolva
