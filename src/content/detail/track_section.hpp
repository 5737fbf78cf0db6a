#pragma once

// One cross-section of built road: what the piece sampler hands to the mesh writer and the racing line.

#include "content/track_builder.hpp"
#include "platform/core/math.hpp"

#include <cmath>
#include <vector>

namespace tolva::detail {

struct TrackSection {
    Vector3 position; // road centre, on the surface
    Vector3 forward;
    Vector3 up; // surface normal, bank included
    Vector3 right;
    float halfWidth = 5;
    float distance = 0; // metres of road from the track's start
    int piece = -1;
    PieceKind kind = PieceKind::Straight;
    int strip = 0; // sections of one strip are joined; a gap starts a new strip
    bool walls = false;
    bool kerbs = true;
    bool ramp = false;      // drawn with the ramp material
    bool pillars = false;   // may stand on pillars
    float solidBaseY = NAN; // world height the deck is filled down to (kickers); NaN: a thin deck
    float fixedSpeed = 0;   // > 0: the racing line holds exactly this speed here
};

// The tower a spiral winds round.
struct TrackColumn {
    Vector3 base;
    float height = 0;
    float radius = 0;
};

// The path through the air from a kicker's lip; it lands on the strip after `fromStrip`.
struct TrackFlight {
    int fromStrip = 0;
    int piece = -1; // the gap
    Vector3 lip;
    Vector3 forward; // level
    float angleDeg = 0;
    float lipSpeed = 0;      // the fitted ballistic speed at the lip
    float approachSpeed = 0; // what the racing line runs the kicker at
    float fall = 0;          // lip above the landing surface
    float touchdown = 0;     // horizontal distance from the lip to where the path lands
};

// An obstacle the racing line must pass; it stands at section `section`.
struct TrackObstacle {
    int section = 0;
    float lateral = 0;
    float width = 0;
};

struct TrackGeometry {
    std::vector<TrackSection> sections;
    std::vector<TrackColumn> columns;
    std::vector<TrackFlight> flights;
    std::vector<TrackObstacle> obstacles;
    int finishSection = 0; // the last section before the run-out
    float groundHeight = 0;
    bool supports = true;
};

// Deck sizes that the mesh writer, the markers and the loop's exit offset share.
inline constexpr float kEdgeBand = 0.3f; // trim outside the drivable width; walls stand on it
inline constexpr float kDeckThickness = 0.5f;
inline constexpr float kWallHeight = 1.1f;
inline constexpr float kGravity = 9.81f;

} // namespace tolva::detail
