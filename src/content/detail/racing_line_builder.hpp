#pragma once

// The racing line over built road: points, target speeds, nitro, and the markers placed along it.

#include "content/detail/track_section.hpp"
#include "content/track_builder.hpp"

namespace tolva::detail {

// Fills the racing line, the drive time and the markers that stand on the line (spawn, grid,
// checkpoints, pickups, coins, camera volumes, intro cameras), and gives every marker its distance.
void BuildRacingLine(const TrackDescription& description, const TrackGeometry& geometry, BuiltTrack& out);

} // namespace tolva::detail
