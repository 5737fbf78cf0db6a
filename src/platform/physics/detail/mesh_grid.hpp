#pragma once

// Queries on big triangle meshes without walking the whole BVH. Bullet's walk starts at the root of the
// mesh's quantized tree every time and visits every node the query's box touches, however small the
// query: on a race track of twenty thousand triangles that walk is most of what a wheel's ground probe
// costs, and every wheel of every car probes every step, while every fast body sweeps its step and
// every body touching the track asks for the triangles under it. A grid over the mesh's leaves, in the
// mesh's own x-z plane, finds the few leaves near a short or steep ray, or a small box, at once.
//
// The answer must be Bullet's to the bit, because the whole game's physics (and every autopilot run)
// follows from it. So the grid only chooses which leaves to look at: each is tested exactly as the walk
// tests a leaf (its quantized box against the query's quantized box, and for a ray the slab test on its
// box), and the triangles that pass go to the caller in the walk's order (the order of the node array).
// A leaf the walk would reach but the grid leaves out is one whose box the query's x-z footprint misses,
// and the walk's own box test turns such a leaf away. Queries whose footprint crosses too many cells
// walk the tree as before.

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tolva::detail {

struct CachedMesh;

class MeshGrid {
public:
    // Null when the mesh's tree is not quantized or has too few triangles for a grid to pay.
    static std::unique_ptr<MeshGrid> Build(btBvhTriangleMeshShape& shape, const CachedMesh& mesh);

    // Hands `callback` every triangle Bullet's walk from `from` to `to` (in the mesh's unscaled frame) would
    // hand it that the ray can hit, in the walk's order. False, having done nothing, when the ray's x-z
    // footprint is too wide for the grid; the caller walks the tree then.
    bool Cast(btTriangleRaycastCallback& callback, const btVector3& from, const btVector3& to) const;

    // Hands `callback` every triangle whose leaf Bullet's walk of the box [aabbMin, aabbMax] (in the mesh's
    // unscaled frame) reaches, as the mesh shape's own query hands them, in the walk's order. False, having
    // done nothing, when the box's footprint is too wide for the grid.
    bool Query(btTriangleCallback& callback, const btVector3& aabbMin, const btVector3& aabbMax) const;

    // Switches the grid off for the whole process, so tests can compare its answers with the tree walk's.
    static void SetEnabledForTests(bool enabled);
    static bool enabled();

private:
    MeshGrid() = default;

    // Calls `use` with each leaf in the cells under the footprint [x0, x1] x [z0, z1] whose quantized box
    // overlaps [queryMin, queryMax], once each and in node order. False, having done nothing, when the
    // footprint covers too many cells (or a coordinate is not a number).
    template <class Use>
    bool ForOverlappingLeaves(float x0, float x1, float z0, float z1, const unsigned short* queryMin,
                              const unsigned short* queryMax, Use&& use) const;
    // The triangle of a leaf as Bullet's mesh interface gives it: vertex by vertex, last first, scaled.
    void TriangleOf(int triangle, btVector3* corners) const;

    btQuantizedBvh* m_bvh = nullptr;
    const CachedMesh* m_mesh = nullptr;
    btVector3 m_meshScaling{1, 1, 1};
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_inverseCell = 1.0f;
    int m_columns = 0;
    int m_rows = 0;
    // A leaf as the walk tests it: its quantized box, the same box unquantized (worked out once, by the
    // tree's own function), and its triangle.
    struct Leaf {
        unsigned short quantizedMin[3];
        unsigned short quantizedMax[3];
        int part;
        int triangle;
        btVector3 bounds[2];
    };
    // In node-array order, which is the walk's.
    btAlignedObjectArray<Leaf> m_leafTable;
    // Leaves of each cell as indices into m_leafTable, ascending: cell c holds
    // m_leaves[m_cellStart[c] .. m_cellStart[c + 1]).
    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::uint32_t> m_leaves;
    mutable std::vector<std::uint32_t> m_scratch;
};

} // namespace tolva::detail
