#pragma once

// The body shapes of the garage's cars and of the endless traffic's cars: each a silhouette of its own
// (a low coupe, a hatch, a long muscle car, a wedge, a tall off-roader, a pickup with an open bed, an
// open buggy with a roll cage, a prototype with a canopy and a fin), so a car is known at a glance.

#include "platform/graphics/mesh.hpp"

namespace tolva::meshes {

enum class BodyStyle { Coupe, Hatch, Muscle, Wedge, OffRoader, Pickup, Buggy, Prototype };
inline constexpr int kBodyStyleCount = 8;

// Where a body's ends and lamps are, in the body mesh's frame (floor at y = 0, nose towards +z).
struct BodyExtent {
    float nose = 2.2f;     // z of the front bumper
    float tail = -2.2f;    // z of the rear bumper
    float lampHeight = 0.45f;
    float roof = 1.2f;     // the highest point of the body
};

// The body mesh of a style, built once and shared. Submesh 0 is the paint (the material named
// "<name>_Body"), 1 the glass, 2 the trim, 3 the head lights, 4 the tail lights; every style fits
// between wheels at x = +-0.8, z = +-1.35 and leaves them in view.
inline constexpr int kCarBodySubmeshes = 5;
MeshPtr CarBody(BodyStyle style);
BodyExtent CarBodyExtent(BodyStyle style);

} // namespace tolva::meshes
