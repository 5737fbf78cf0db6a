#pragma once

// Merges the geometry of renderers that stand still into one vertex buffer per material, layer and
// area of the level, so a whole track draws in a few calls. Draw calls are what makes software
// rendering slow; a stunt level has hundreds of static pieces and only a few materials.

#include "render/draw_item.hpp"
#include "render/gpu_mesh_cache.hpp"

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tolva {

class StaticBatcher {
public:
    // Frames a renderer must keep its pose, mesh and material before it joins a batch: things that
    // move now and then (a lifting barrier) stay out instead of rebuilding batches all the time.
    static constexpr std::uint64_t kSettleFrames = 30;
    // Side of the square areas (x, z) a material's batch is split into, in metres.
    static constexpr float kCellSize = 300.0f;

    struct Batch {
        MaterialKey key;
        Material material;
        int layer = 0;
        Bounds bounds;
        // Bumped whenever the members change; the geometry below is that of this revision.
        std::uint64_t revision = 0;
        std::vector<GpuVertex> vertices; // world space
        std::vector<std::uint32_t> indices;
        std::size_t memberCount = 0;
    };

    // Sorts this frame's items: settled opaque items go into batches (rebuilt when their members
    // change), the indices of all others are written to `loose`.
    void Update(const std::vector<DrawItem>& items, std::uint64_t frame, std::vector<std::size_t>& loose);

    // Batches by a stable id; ids of batches that emptied disappear.
    const std::map<std::uint64_t, Batch>& batches() const { return m_batches; }
    // Lets the geometry of a batch go once it is on the GPU.
    void ReleaseGeometry(std::uint64_t id);
    std::size_t rebuilds() const { return m_rebuilds; }

private:
    struct Tracked {
        Matrix4x4 model;
        const Mesh* mesh = nullptr;
        std::uint64_t meshVersion = 0;
        MaterialKey key;
        std::uint64_t stillSince = 0;
        std::uint64_t lastSeen = 0;
    };
    using GroupKey = std::tuple<MaterialKey, int, int, int>; // material, layer, cell x, cell z
    using Member = std::pair<std::uint64_t, std::size_t>;    // renderer id, submesh

    std::map<Member, Tracked> m_tracked;
    std::map<GroupKey, std::uint64_t> m_groupIds;
    std::map<std::uint64_t, std::vector<Member>> m_groupMembers;
    std::map<std::uint64_t, Batch> m_batches;
    std::uint64_t m_nextId = 1;
    std::size_t m_rebuilds = 0;
};

} // namespace tolva
