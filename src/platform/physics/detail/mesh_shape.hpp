#pragma once

// The shape of a static mesh collider: Bullet's scaled mesh shape, whose box queries (what touches a body,
// what a fast body's step sweeps) go through the mesh's grid, and whose sphere sweeps leave out, before
// Bullet's time-of-impact search, the triangles the sphere cannot reach in its step.
//
// Fast small bodies sweep a sphere along every step (continuous collision), against every triangle whose
// box the sweep's box touches. For each, Bullet's search measures the distance with GJK first, and on a
// race that first measurement is nearly always the end of it: the sphere rides above the road and moves
// along it, too little towards any triangle to reach it within the step. That measurement was the
// largest single cost of a race's step. The filter here proves the same outcome from the geometry with
// room to spare, and hands on every triangle it cannot prove out, so Bullet's answer stays its own.

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <memory>
#include <optional>

namespace tolva::detail {

struct CachedMesh;
class MeshGrid;

// The grid of `mesh`, made on first use; null when it has none, or when grids are off for a test.
const MeshGrid* GridFor(CachedMesh& mesh);

class MeshShape final : public btScaledBvhTriangleMeshShape {
public:
    MeshShape(std::shared_ptr<CachedMesh> mesh, const btVector3& scaling);

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;

private:
    std::shared_ptr<CachedMesh> m_mesh;
};

// What a sphere's sweep through one query knows before it meets the triangles: worked out once, then
// asked of each triangle. Only for Bullet's convex-cast triangle callback with a sphere, which is what
// its continuous collision sweeps.
class SphereSweepBound {
public:
    // Nothing when `callback` is not a sphere's convex cast, or when the bound is off for a test.
    static std::optional<SphereSweepBound> For(btTriangleCallback* callback);
    // Switches the bound off for the whole process, so tests can compare with Bullet's search alone.
    static void SetEnabledForTests(bool enabled);

    explicit SphereSweepBound(const btTriangleConvexcastCallback& cast);

    // True only when Bullet's time-of-impact search for this sphere against `triangle` (three corners in the
    // mesh shape's frame) is sure to find nothing: the sphere starts further from the triangle than its
    // step can carry it towards it, by a margin far above rounding and the search's own tolerances.
    bool CannotReach(const btVector3* triangle) const;

private:
    btVector3 m_centre;       // the sphere's start, in the mesh shape's frame
    btVector3 m_towards;      // the triangle's motion relative to the sphere, in that frame
    btScalar m_motion = 0;    // its length
    btScalar m_reach = 0;     // the sphere's radius, the triangle's margin, less the allowed penetration
    btScalar m_margin = 0;    // the triangle's margin
    btScalar m_spin = 0;      // the sphere's own turning times its motion disc
    btScalar m_meshSpin = 0;  // the mesh's turning over the step (rounding, for a still mesh), bounded above
    btScalar m_worldSize = 0; // the largest world coordinate in play, for the rounding margins
};

} // namespace tolva::detail
