#include "render/gpu_mesh_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolva {
namespace {

// A road of `triangles` triangles laid along x, one metre per triangle, behind `lead` indices of
// something else in the same buffer.
struct Strip {
    std::vector<GpuVertex> vertices;
    std::vector<std::uint32_t> indices;
};

Strip MakeStrip(std::size_t triangles, std::size_t lead) {
    Strip strip;
    strip.indices.assign(lead, 0);
    for (std::size_t t = 0; t < triangles; ++t) {
        const auto x = static_cast<float>(t);
        const auto base = static_cast<std::uint32_t>(strip.vertices.size());
        strip.vertices.push_back({{x, 0.0f, 0.0f}, {0, 1, 0}, {0, 0}, {255, 255, 255, 255}});
        strip.vertices.push_back({{x + 1.0f, 0.0f, 0.0f}, {0, 1, 0}, {0, 0}, {255, 255, 255, 255}});
        strip.vertices.push_back({{x, 0.5f, 2.0f}, {0, 1, 0}, {0, 0}, {255, 255, 255, 255}});
        strip.indices.insert(strip.indices.end(), {base, base + 1, base + 2});
    }
    return strip;
}

// Large submeshes are cut into runs the view can skip: the runs cover the submesh's triangles once
// each, in order, and each box holds exactly its own triangles.
TEST(ChunkTriangles, RunsCoverTheSubmeshInOrderWithTightBoxes) {
    struct Case {
        const char* what;
        std::size_t triangles;
        std::size_t lead; // indices before the submesh
        std::size_t chunks;
    };
    const std::vector<Case> cases = {
        {"a small submesh stays whole", kChunkTriangles, 0, 0},
        {"just under two runs stays whole", 2 * kChunkTriangles - 1, 0, 0},
        {"two full runs", 2 * kChunkTriangles, 0, 2},
        {"a short last run", 2 * kChunkTriangles + 5, 0, 3},
        {"a submesh that starts further into the buffer", 3 * kChunkTriangles, 12, 3},
    };
    for (const Case& c : cases) {
        const Strip strip = MakeStrip(c.triangles, c.lead);
        const std::vector<GpuChunk> chunks = ChunkTriangles(strip.vertices, strip.indices, c.lead, c.triangles * 3);
        ASSERT_EQ(chunks.size(), c.chunks) << c.what;
        std::size_t next = c.lead;
        for (const GpuChunk& chunk : chunks) {
            EXPECT_EQ(chunk.firstIndex, next) << c.what;
            EXPECT_EQ(chunk.indexCount % 3, 0u) << c.what;
            EXPECT_LE(chunk.indexCount, kChunkTriangles * 3) << c.what;
            const auto firstTriangle = static_cast<float>((chunk.firstIndex - c.lead) / 3);
            const auto lastTriangle = static_cast<float>((chunk.firstIndex + chunk.indexCount - c.lead) / 3);
            const Vector3 lo = chunk.bounds.min(), hi = chunk.bounds.max();
            EXPECT_FLOAT_EQ(lo.x, firstTriangle) << c.what;
            EXPECT_FLOAT_EQ(hi.x, lastTriangle) << c.what;
            EXPECT_FLOAT_EQ(lo.y, 0.0f) << c.what;
            EXPECT_FLOAT_EQ(hi.y, 0.5f) << c.what;
            EXPECT_FLOAT_EQ(lo.z, 0.0f) << c.what;
            EXPECT_FLOAT_EQ(hi.z, 2.0f) << c.what;
            next += chunk.indexCount;
        }
        if (c.chunks > 0) {
            EXPECT_EQ(next, c.lead + c.triangles * 3) << c.what;
        }
    }
}

} // namespace
} // namespace tolva
