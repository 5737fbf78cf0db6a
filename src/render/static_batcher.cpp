/*
 * Decides per frame which draw items have stood still long enough, and bakes groups of them into
 * shared world-space geometry. Update first refreshes the tracking entry of each item, then groups
 * the settled ones, rebuilds the batches whose member list changed, and finally drops batches and
 * ids that no group used. Groups keep their id while they have two or more members. After a
 * batch's geometry is uploaded ReleaseGeometry can free it, and it stays empty until the next
 * rebuild.
 */
#include "render/static_batcher.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolva {

namespace {

// Bitwise, so the smallest change counts as movement, and 0.0 differs from -0.0.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

// Offset by half a cell, so a level laid out around the world's origin does not straddle a border.
int Cell(float v) {
    // Cell 0 covers -150 up to 150. Floor matters below zero: -160 gives -0.03, which floors to -1
    // where a cast alone would give 0.
    return static_cast<int>(std::floor(v / StaticBatcher::kCellSize + 0.5f));
}

} // namespace

void StaticBatcher::Update(const std::vector<DrawItem>& items, std::uint64_t frame, std::vector<std::size_t>& loose) {
    loose.clear();
    std::map<GroupKey, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const Member member{item.rendererId, item.submesh};
        auto [it, inserted] = m_tracked.try_emplace(member);
        Tracked& t = it->second;
        // Seen last frame, or already this frame (a camera drew from an update before the render step).
        const bool seenJustNow = t.lastSeen + 1 == frame || t.lastSeen == frame;
        const bool unchanged = !inserted && seenJustNow && SameMatrix(t.model, item.model) &&
                               t.mesh == item.mesh.get() && t.meshVersion == item.mesh->version() && t.key == item.key;
        if (!unchanged) {
            t.model = item.model;
            t.mesh = item.mesh.get();
            t.meshVersion = item.mesh->version();
            t.key = item.key;
            t.stillSince = frame;
        }
        // Written only after seenJustNow was computed from the old value.
        t.lastSeen = frame;
        // An item first seen in frame 100 stays loose through 129 and joins a group in 130.
        if (item.key.transparent || frame - t.stillSince < kSettleFrames) {
            loose.push_back(i);
            continue;
        }
        groups[{item.key, item.layer, Cell(item.bounds.center.x), Cell(item.bounds.center.z)}].push_back(i);
    }
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        it = it->second.lastSeen == frame ? std::next(it) : m_tracked.erase(it);
    }

    std::map<std::uint64_t, bool> live;
    for (auto& [groupKey, members] : groups) {
        // The id of a lone piece is not marked live, so a batch that shrank to one is dropped
        // below.
        if (members.size() < 2) {
            // One piece alone gains nothing from a copy of its geometry.
            loose.push_back(members.front());
            continue;
        }
        auto idIt = m_groupIds.find(groupKey);
        if (idIt == m_groupIds.end()) {
            idIt = m_groupIds.emplace(groupKey, m_nextId++).first;
        }
        const std::uint64_t id = idIt->second;
        live[id] = true;
        std::vector<Member> signature;
        signature.reserve(members.size());
        for (std::size_t i : members) {
            signature.emplace_back(items[i].rendererId, items[i].submesh);
        }
        // Sorted so that a new item order causes no rebuild. Poses need no comparing here: a moved
        // item goes loose for kSettleFrames, which changes the list when it leaves and again when
        // it returns.
        std::sort(signature.begin(), signature.end());
        auto& known = m_groupMembers[id];
        if (known == signature && m_batches.count(id) != 0) {
            continue;
        }
        known = signature;
        // An existing batch is reused, so its revision keeps counting up.
        Batch& batch = m_batches[id];
        batch.key = std::get<0>(groupKey);
        batch.material = *items[members.front()].material;
        batch.layer = std::get<1>(groupKey);
        batch.memberCount = members.size();
        ++batch.revision;
        ++m_rebuilds;
        batch.vertices.clear();
        batch.indices.clear();
        std::vector<GpuVertex> packed;
        bool first = true;
        for (std::size_t i : members) {
            const DrawItem& item = items[i];
            PackVertices(*item.mesh, packed);
            float normal[9];
            NormalMatrix(item.model, normal);
            // Indices are shifted by the vertices already there: after a mesh of 24, index 5
            // becomes 29.
            const auto base = static_cast<std::uint32_t>(batch.vertices.size());
            for (GpuVertex v : packed) {
                const Vector3 p = item.model.MultiplyPoint({v.position[0], v.position[1], v.position[2]});
                // Copied first, since the lines below overwrite the normal they read from.
                const float nx = v.normal[0], ny = v.normal[1], nz = v.normal[2];
                v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
                v.normal[0] = normal[0] * nx + normal[3] * ny + normal[6] * nz;
                v.normal[1] = normal[1] * nx + normal[4] * ny + normal[7] * nz;
                v.normal[2] = normal[2] * nx + normal[5] * ny + normal[8] * nz;
                batch.vertices.push_back(v);
            }
            const auto count = static_cast<std::uint32_t>(packed.size());
            const auto& list = item.mesh->submeshes[item.submesh];
            for (std::size_t k = 0; k + 2 < list.size(); k += 3) {
                // An index out of range could, once shifted, point into another piece's vertices,
                // so its whole triangle is dropped.
                if (list[k] < count && list[k + 1] < count && list[k + 2] < count) {
                    batch.indices.insert(batch.indices.end(), {base + list[k], base + list[k + 1], base + list[k + 2]});
                }
            }
            if (first) {
                batch.bounds = item.bounds;
                first = false;
            } else {
                batch.bounds.Encapsulate(item.bounds.min());
                batch.bounds.Encapsulate(item.bounds.max());
            }
        }
    }
    for (auto it = m_batches.begin(); it != m_batches.end();) {
        if (live.count(it->first) == 0) {
            m_groupMembers.erase(it->first);
            it = m_batches.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_groupIds.begin(); it != m_groupIds.end();) {
        it = live.count(it->second) != 0 ? std::next(it) : m_groupIds.erase(it);
    }
}

void StaticBatcher::ReleaseGeometry(std::uint64_t id) {
    if (auto it = m_batches.find(id); it != m_batches.end()) {
        // Swapping with an empty vector frees the memory, which clear would keep.
        std::vector<GpuVertex>().swap(it->second.vertices);
        std::vector<std::uint32_t>().swap(it->second.indices);
    }
}

} // namespace tolva
