#include "platform/physics/detail/mesh_grid.hpp"

#include "platform/physics/detail/physics_internal.hpp"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace tolva::detail {

namespace {

// Below this many triangles the tree is shallow and its walk cheap.
constexpr int kFewestTriangles = 256;
// A query whose footprint covers more cells than this walks the tree: long flat rays (a camera's line of
// sight) and big boxes cross many cells, and the walk handles them as well as anything.
constexpr int kMostCellsPerQuery = 16;
// A cell's side against the median leaf's, and the bounds on it in metres.
constexpr float kCellPerLeaf = 1.5f;
constexpr float kSmallestCell = 0.5f;
constexpr float kLargestCell = 64.0f;
// Beyond this the mesh gets no grid (a few huge triangles over a vast area, say).
constexpr std::size_t kMostCells = std::size_t{1} << 22;
constexpr std::size_t kMostEntries = std::size_t{1} << 23;
// Boxes are widened by this share of a cell on every side, far more than rounding in the walk's box
// test can move an edge, so a leaf the walk accepts is never missed.
constexpr float kPadding = 0.01f;

bool g_enabled = true;

} // namespace

void MeshGrid::SetEnabledForTests(bool enabled) {
    g_enabled = enabled;
}

bool MeshGrid::enabled() {
    return g_enabled;
}

std::unique_ptr<MeshGrid> MeshGrid::Build(btBvhTriangleMeshShape& shape, const CachedMesh& mesh) {
    btQuantizedBvh* bvh = shape.getOptimizedBvh();
    if (bvh == nullptr || !bvh->isQuantized() || mesh.indices.size() / 3 < static_cast<std::size_t>(kFewestTriangles)) {
        return nullptr;
    }
    const QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    if (nodes.size() == 0) {
        return nullptr;
    }
    // The walk covers the root's subtree, which is the front of the array (it may be longer).
    const int count = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    if (count <= 0 || count > nodes.size()) {
        return nullptr;
    }

    std::unique_ptr<MeshGrid> grid(new MeshGrid());
    btAlignedObjectArray<Leaf>& leaves = grid->m_leafTable;
    leaves.reserve(static_cast<int>(mesh.indices.size() / 3));
    float minX = BT_LARGE_FLOAT, maxX = -BT_LARGE_FLOAT, minZ = BT_LARGE_FLOAT, maxZ = -BT_LARGE_FLOAT;
    for (int i = 0; i < count; ++i) {
        const btQuantizedBvhNode& node = nodes[i];
        if (!node.isLeafNode()) {
            continue;
        }
        const btVector3 lo = bvh->unQuantize(node.m_quantizedAabbMin);
        const btVector3 hi = bvh->unQuantize(node.m_quantizedAabbMax);
        Leaf& leaf = leaves.expandNonInitializing();
        std::copy_n(node.m_quantizedAabbMin, 3, leaf.quantizedMin);
        std::copy_n(node.m_quantizedAabbMax, 3, leaf.quantizedMax);
        leaf.part = node.getPartId();
        leaf.triangle = node.getTriangleIndex();
        leaf.bounds[0] = lo;
        leaf.bounds[1] = hi;
        minX = std::min(minX, lo.x());
        maxX = std::max(maxX, hi.x());
        minZ = std::min(minZ, lo.z());
        maxZ = std::max(maxZ, hi.z());
    }
    if (leaves.size() == 0) {
        return nullptr;
    }

    const float width = std::max(maxX - minX, kSmallestCell);
    const float depth = std::max(maxZ - minZ, kSmallestCell);
    // Cells about the size of a typical leaf: smaller ones repeat the long leaves in many cells, larger
    // ones make every ray look at leaves far from it.
    std::vector<float> extents;
    extents.reserve(static_cast<std::size_t>(leaves.size()));
    for (int i = 0; i < leaves.size(); ++i) {
        const btVector3 extent = leaves[i].bounds[1] - leaves[i].bounds[0];
        extents.push_back(std::max(extent.x(), extent.z()));
    }
    std::nth_element(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2), extents.end());
    float cell = std::clamp(extents[extents.size() / 2] * kCellPerLeaf, kSmallestCell, kLargestCell);
    auto cellsAlong = [&](float extent) { return static_cast<int>(std::ceil(extent / cell)) + 1; };
    while (static_cast<std::size_t>(cellsAlong(width)) * static_cast<std::size_t>(cellsAlong(depth)) > kMostCells) {
        cell *= 2.0f;
    }

    grid->m_bvh = bvh;
    grid->m_mesh = &mesh;
    grid->m_meshScaling = mesh.array->getScaling();
    const float pad = cell * kPadding;
    grid->m_originX = minX - pad;
    grid->m_originZ = minZ - pad;
    grid->m_inverseCell = 1.0f / cell;
    grid->m_columns = cellsAlong(width + 2.0f * pad);
    grid->m_rows = cellsAlong(depth + 2.0f * pad);
    const auto column = [&](float x) {
        return std::clamp(static_cast<int>((x - grid->m_originX) * grid->m_inverseCell), 0, grid->m_columns - 1);
    };
    const auto row = [&](float z) {
        return std::clamp(static_cast<int>((z - grid->m_originZ) * grid->m_inverseCell), 0, grid->m_rows - 1);
    };

    // Two passes: count each cell's leaves, then place them; leaves go in node order, so each cell's list
    // is in the walk's order.
    const std::size_t cells = static_cast<std::size_t>(grid->m_columns) * static_cast<std::size_t>(grid->m_rows);
    std::vector<std::uint32_t> counts(cells + 1, 0);
    std::size_t entries = 0;
    auto forCells = [&](const Leaf& leaf, auto&& visit) {
        const btVector3& lo = leaf.bounds[0];
        const btVector3& hi = leaf.bounds[1];
        const int c0 = column(lo.x() - pad), c1 = column(hi.x() + pad);
        const int r0 = row(lo.z() - pad), r1 = row(hi.z() + pad);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                visit(static_cast<std::size_t>(r) * static_cast<std::size_t>(grid->m_columns) + static_cast<std::size_t>(c));
            }
        }
    };
    for (int i = 0; i < leaves.size(); ++i) {
        forCells(leaves[i], [&](std::size_t c) {
            ++counts[c + 1];
            ++entries;
        });
        if (entries > kMostEntries) {
            return nullptr;
        }
    }
    for (std::size_t c = 0; c < cells; ++c) {
        counts[c + 1] += counts[c];
    }
    grid->m_cellStart = counts;
    grid->m_leaves.resize(entries);
    for (int i = 0; i < leaves.size(); ++i) {
        forCells(leaves[i], [&](std::size_t c) { grid->m_leaves[counts[c]++] = static_cast<std::uint32_t>(i); });
    }
    return grid;
}

template <class Use>
bool MeshGrid::ForOverlappingLeaves(float x0, float x1, float z0, float z1, const unsigned short* queryMin,
                                    const unsigned short* queryMax, Use&& use) const {
    // The cells under the footprint, widened as the leaves were.
    const float pad = kPadding / m_inverseCell;
    const float c0f = std::floor((x0 - pad - m_originX) * m_inverseCell), c1f = std::floor((x1 + pad - m_originX) * m_inverseCell);
    const float r0f = std::floor((z0 - pad - m_originZ) * m_inverseCell), r1f = std::floor((z1 + pad - m_originZ) * m_inverseCell);
    if (!(c1f - c0f < static_cast<float>(kMostCellsPerQuery)) || !(r1f - r0f < static_cast<float>(kMostCellsPerQuery)) ||
        (c1f - c0f + 1.0f) * (r1f - r0f + 1.0f) > static_cast<float>(kMostCellsPerQuery)) {
        return false; // also a footprint with a coordinate that is not a number
    }
    if (c1f < 0.0f || r1f < 0.0f || c0f >= static_cast<float>(m_columns) || r0f >= static_cast<float>(m_rows)) {
        return true; // beside the mesh: no leaf under it
    }
    const int c0 = std::max(0, static_cast<int>(c0f)), c1 = std::min(m_columns - 1, static_cast<int>(c1f));
    const int r0 = std::max(0, static_cast<int>(r0f)), r1 = std::min(m_rows - 1, static_cast<int>(r1f));
    auto overlaps = [&](std::uint32_t index) {
        const Leaf& leaf = m_leafTable[static_cast<int>(index)];
        return testQuantizedAabbAgainstQuantizedAabb(queryMin, queryMax, leaf.quantizedMin, leaf.quantizedMax) != 0;
    };
    if (c0 == c1 && r0 == r1) {
        const std::size_t cell = static_cast<std::size_t>(r0) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(c0);
        for (std::uint32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
            if (overlaps(m_leaves[k])) {
                use(m_leafTable[static_cast<int>(m_leaves[k])]);
            }
        }
        return true;
    }
    // A leaf in several of the cells is met once in each; the box test goes first, so only the few that
    // pass it are put back in node order.
    m_scratch.clear();
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(c);
            for (std::uint32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
                if (overlaps(m_leaves[k])) {
                    m_scratch.push_back(m_leaves[k]);
                }
            }
        }
    }
    std::sort(m_scratch.begin(), m_scratch.end());
    m_scratch.erase(std::unique(m_scratch.begin(), m_scratch.end()), m_scratch.end());
    for (const std::uint32_t index : m_scratch) {
        use(m_leafTable[static_cast<int>(index)]);
    }
    return true;
}

void MeshGrid::TriangleOf(int triangle, btVector3* corners) const {
    const CachedMesh& mesh = *m_mesh;
    const int* index = &mesh.indices[static_cast<std::size_t>(triangle) * 3];
    for (int j = 2; j >= 0; --j) {
        const btScalar* v = &mesh.vertices[static_cast<std::size_t>(index[j]) * 3];
        corners[j] = btVector3(v[0] * m_meshScaling.getX(), v[1] * m_meshScaling.getY(), v[2] * m_meshScaling.getZ());
    }
}

bool MeshGrid::Cast(btTriangleRaycastCallback& callback, const btVector3& from, const btVector3& to) const {
    // The walk's own ray set-up and leaf test, step for step, so the same leaves pass.
    btVector3 direction = to - from;
    direction.safeNormalize();
    const btScalar lambdaMax = direction.dot(to - from);
    direction[0] = direction[0] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[0];
    direction[1] = direction[1] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[1];
    direction[2] = direction[2] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[2];
    const unsigned int sign[3] = {direction[0] < 0.0, direction[1] < 0.0, direction[2] < 0.0};
    btVector3 rayMin = from;
    rayMin.setMin(to);
    btVector3 rayMax = from;
    rayMax.setMax(to);
    unsigned short queryMin[3];
    unsigned short queryMax[3];
    m_bvh->quantizeWithClamp(queryMin, rayMin, 0);
    m_bvh->quantizeWithClamp(queryMax, rayMax, 1);

    // The slab test on the leaf's own box decides, so the ray's footprint is enough to find the cells.
    return ForOverlappingLeaves(rayMin.x(), rayMax.x(), rayMin.z(), rayMax.z(), queryMin, queryMax, [&](const Leaf& leaf) {
        btScalar param = 1.0;
        if (!btRayAabb2(from, direction, sign, leaf.bounds, param, 0.0f, lambdaMax)) {
            return;
        }
        btVector3 corners[3];
        TriangleOf(leaf.triangle, corners);
        callback.processTriangle(corners, leaf.part, leaf.triangle);
    });
}

bool MeshGrid::Query(btTriangleCallback& callback, const btVector3& aabbMin, const btVector3& aabbMax) const {
    unsigned short queryMin[3];
    unsigned short queryMax[3];
    m_bvh->quantizeWithClamp(queryMin, aabbMin, 0);
    m_bvh->quantizeWithClamp(queryMax, aabbMax, 1);
    // The quantized box test alone decides here, and it passes leaves up to a quantum beyond the box:
    // the cells are those under the quantized box, which holds every leaf box it overlaps.
    const btVector3 lo = m_bvh->unQuantize(queryMin);
    const btVector3 hi = m_bvh->unQuantize(queryMax);
    return ForOverlappingLeaves(lo.x(), hi.x(), lo.z(), hi.z(), queryMin, queryMax, [&](const Leaf& leaf) {
        btVector3 corners[3];
        TriangleOf(leaf.triangle, corners);
        callback.processTriangle(corners, leaf.part, leaf.triangle);
    });
}

} // namespace tolva::detail
