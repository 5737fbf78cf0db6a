#pragma once

// Meshes from built road: the drawn deck, kerbs, walls and supports, and the collision surface.

#include "content/detail/track_section.hpp"
#include "platform/graphics/mesh.hpp"

namespace tolva::detail {

// Closed shells (deck, walls, pillars, towers), one submesh per TrackMaterial, with colours and UVs.
MeshPtr BuildRenderMesh(const TrackGeometry& geometry);
// Road surfaces and the inner faces of walls, a few triangles per section, vertices shared along the road.
MeshPtr BuildCollisionMesh(const TrackGeometry& geometry);

} // namespace tolva::detail
