#pragma once

// Stunt tracks written as a chain of pieces, and the builder that turns one description into what a
// level scene needs: the render mesh, the collision mesh, the racing line the drivers follow and the
// markers where the scene puts its triggers, pickups and cameras. Plain data, no scene objects.

#include "platform/core/math.hpp"
#include "platform/graphics/mesh.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tolva {

// Where a piece starts and ends: the road's centre at its surface, the direction of travel, the road's
// normal without bank, the bank (degrees, positive raises the right side) and the road width.
struct TrackFrame {
    Vector3 position;
    Vector3 forward = Vector3::forward();
    Vector3 up = Vector3::up();
    float bankDeg = 0;
    float width = 0;
};

// Shapes. Lengths are metres of road, angles degrees; a width of 0 takes the track's road width.
struct Straight {
    float length = 50;
    float width = 0;
};
// Turns about the vertical; positive angles turn right. Bank tilts the inside down and eases in and out.
struct Curve {
    float angleDeg = 90;
    float radius = 50;
    float bankDeg = 0;
    float rise = 0;
};
// A smooth S from level to level, `length` measured on the ground.
struct Slope {
    float length = 60;
    float rise = 10;
};
// A launch ramp: a transition arc bends the road up to `angleDeg`, the road ends at the lip. A Gap
// should follow; the builder lands a kicker without one right below its lip.
struct Kicker {
    float angleDeg = 15;
    float length = 10;
};
// A steep drop of `dropHeight` between two arcs, into a level run-out; `length` measured on the ground.
struct MegaRamp {
    float dropHeight = 40;
    float length = 160;
    float angleDeg = 32;
};
// A vertical loop; the car leaves it one deck width to the `side` (+1 right, -1 left) of where it
// entered. An entry speed of 0 picks one inside the clean range for the radius.
struct Loop {
    float radius = 12;
    float entrySpeed = 0;
    int side = 1;
};
// A helix about a vertical axis; positive turns go right, a negative climb goes down. Enter and exit
// triggers mark its ends.
struct Spiral {
    float radius = 20;
    float turns = 1;
    float climbPerTurn = 10;
    float bankDeg = 15;
};
// No road for `length` metres from the lip of the kicker before it; the landing road starts
// `landingDrop` below the kicker's foot.
struct Gap {
    float length = 20;
    float landingDrop = 0;
};
// A narrow floating stretch with a dead zone below it.
struct Narrow {
    float length = 40;
    float width = 5;
};
// An obstacle standing on the road at the end of the previous piece; `lateral` is metres right of the
// centre. The racing line passes it on its wider side. A hurdle with a sweep slides that many metres to
// and fro across the road, centred on `lateral`, once the player comes near; the line keeps clear of
// all of it.
struct Hurdle {
    float lateral = 0;
    Vector3 size{1.5f, 1.5f, 1.0f};
    float sweep = 0;
};

using TrackShape = std::variant<Straight, Curve, Slope, Kicker, MegaRamp, Loop, Spiral, Gap, Narrow, Hurdle>;

// What a level places along a piece.
struct PieceOptions {
    std::optional<bool> walls{}; // unset: the track's choice (loops and spirals have walls unless told not to)
    std::optional<bool> kerbs{};
    int coins = 0;            // spread along the piece's racing line; over a gap, along the flight
    bool checkpoint = false;  // at the piece's start
    bool nitro = false;       // a nitro pickup half-way along the piece
    int cameraVoiceOver = -1; // 0..2: a camera-angle volume at the piece's stunt, its voice-overs up to this caption
};

struct TrackPiece {
    TrackShape shape;
    PieceOptions options{};
};

struct TrackDescription {
    std::string name;
    TrackFrame start; // tracks start level: only its position and heading count; roadWidth sets the width
    float roadWidth = 10;
    bool walls = false;
    bool kerbs = true;
    bool supports = true;     // pillars under elevated road
    bool fallCatcher = false; // one dead zone under the whole track, for tracks in the sky
    float groundHeight = 0;   // where the scene's ground is; pillars stand on it
    float cruiseSpeed = 34;   // m/s, the racing line's ceiling away from stunts
    float finishRunOut = 60;  // road after the finish, so a finished car can roll out
    int gridSlots = 0;        // rival cars' starting places ahead of the player
    std::vector<TrackPiece> pieces;
};

enum class PieceKind { Straight, Curve, Slope, Kicker, MegaRamp, Loop, Spiral, Flight, Narrow, RunOut };

// Submesh order of the render mesh; a scene maps each name to a material.
enum class TrackMaterial { Road = 0, Kerb = 1, Ramp = 2, Support = 3 };
inline constexpr int kTrackMaterialCount = 4;
const char* TrackMaterialName(TrackMaterial material);

struct RacingLinePoint {
    Vector3 position; // on the road surface, or the path through the air over a gap
    Vector3 forward;
    Vector3 up; // the road's normal (banked, and upside down at the top of a loop)
    Vector3 right;
    float distance = 0;  // metres along the line from its first point
    float halfWidth = 0; // road half-width here; room for a lateral offset is halfWidth - |lateral| - 1 m
    float lateral = 0;   // how far right of the road's centre the line runs here
    float targetSpeed = 0;
    bool nitro = false;      // boosting here pays and never runs into a loop, kicker or tight turn
    bool airborne = false;   // over a gap; no road under the point
    bool fixedSpeed = false; // loops, spirals, kickers and flights: drive exactly targetSpeed, at any pace
    PieceKind kind = PieceKind::Straight;
    int piece = -1; // index into the description's pieces; -1 on the finish run-out
};

enum class MarkerKind {
    Spawn,       // the player's car, 1 m above the road
    RivalSpawn,  // rival cars' grid places; `lateral` is the lane they start in
    CheckPoint,  // trigger across the road
    Nitro,       // pickup
    Coin,        // pickup on the racing line, at car height
    CameraAngle, // trigger volume at a big stunt; voiceOver 0..2
    Finish,      // trigger across the road
    FinishPark,  // where the finish celebration parks the car
    SpiralEnter, // trigger across the road at a spiral's start
    SpiralExit,  // trigger across the road at its end
    DeadZone,    // kill volume below narrow, floating and gapped road
    Hurdle,      // obstacle standing on the road
    IntroCamera, // camera poses for the intro fly-over, in order
};

struct TrackMarker {
    MarkerKind kind = MarkerKind::Spawn;
    Vector3 position; // box centre
    Quaternion rotation;
    Vector3 size; // box size in the marker's own axes (x across the road, z along it)
    int voiceOver = -1;
    float sweep = 0;    // hurdles: metres it slides across the road
    float distance = 0; // along the racing line
    float lateral = 0;
    int piece = -1;
};

// A jump: the kicker, the speed the racing line runs it at and how far the car flies.
struct TrackJump {
    int kickerPiece = -1;
    int gapPiece = -1;
    float angleDeg = 0;
    float approachSpeed = 0;
    float lipHeight = 0;
    float gapLength = 0;
    float landingDrop = 0;
    float shortFlight = 0; // flights at the measured spread
    float typicalFlight = 0;
    float longFlight = 0;
    float landingRoom = 0; // straight road after the gap, metres
    Vector3 lip;
};

struct BuiltTrack {
    MeshPtr renderMesh;    // submeshes in TrackMaterial order
    MeshPtr collisionMesh; // road surfaces and walls, one submesh
    std::vector<std::string> materialSlots;
    std::vector<RacingLinePoint> racingLine;
    std::vector<TrackMarker> markers;
    std::vector<TrackJump> jumps;
    TrackFrame end;           // end of the last piece: the finish line
    float finishDistance = 0; // along the racing line
    float driveSeconds = 0;   // from a standing start to the finish at the racing line's speeds
    // Design faults (a gap too long for its kicker, a loop entered too slowly, too many triangles);
    // each is also logged as a warning.
    std::vector<std::string> issues;
};

BuiltTrack BuildTrack(const TrackDescription& description);

} // namespace tolva
