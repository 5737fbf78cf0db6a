#pragma once

// Meshes on the GPU, uploaded once and again only when their version changes.

#include "platform/graphics/mesh.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tolva {

// Vertex layout shared by every mesh buffer: position, normal, uv, colour (bytes).
struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};

// Fills `out` with the interleaved vertices of a mesh; absent normals, uvs and colours get defaults
// (up, 0, white), so a half-built mesh still draws.
void PackVertices(const Mesh& mesh, std::vector<GpuVertex>& out);

// A run of a large submesh's triangles, in their order, with the box (mesh space) round them.
struct GpuChunk {
    std::size_t firstIndex = 0;
    std::size_t indexCount = 0;
    Bounds bounds;
};

struct GpuSubmesh {
    std::size_t firstIndex = 0; // in indices, not bytes
    std::size_t indexCount = 0;
    // Empty for a small submesh. A track's road is one submesh of tens of thousands of triangles, most
    // of them behind or beside the view: a software renderer transforms and clips every one it is
    // given, so a large submesh is cut into runs the view can skip.
    std::vector<GpuChunk> chunks;
};

// Triangles per chunk of a large submesh (a submesh of fewer than two chunks' worth stays whole).
inline constexpr std::size_t kChunkTriangles = 1024;

// Cuts the triangles from `first` (a whole number of them) into chunks of kChunkTriangles, in order.
std::vector<GpuChunk> ChunkTriangles(const std::vector<GpuVertex>& vertices, const std::vector<std::uint32_t>& indices,
                                     std::size_t first, std::size_t count);

struct GpuMesh {
    unsigned vao = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    std::vector<GpuSubmesh> submeshes;
    std::size_t vertexCount = 0;
};

// Attribute locations: 0 position, 1 normal, 2 uv, 3 colour, then the per-instance model matrix
// (4..7) and normal matrix (8..10).
namespace VertexAttribute {
inline constexpr unsigned Position = 0, Normal = 1, Uv = 2, Color = 3, Model = 4, NormalMatrix = 8;
}

// Creates a vertex array over the given vertices and indices (the caller owns it: DestroyGpuMesh).
GpuMesh CreateGpuMesh(const std::vector<GpuVertex>& vertices, const std::vector<std::uint32_t>& indices,
                      std::vector<GpuSubmesh> submeshes);
void DestroyGpuMesh(GpuMesh& mesh);

class GpuMeshCache {
public:
    GpuMeshCache() = default;
    ~GpuMeshCache();
    GpuMeshCache(const GpuMeshCache&) = delete;
    GpuMeshCache& operator=(const GpuMeshCache&) = delete;

    // The GPU copy of the mesh, uploaded now if it is new or changed; null for an empty mesh.
    const GpuMesh* Get(const MeshPtr& mesh);
    // Frees the buffers of meshes that are gone or were not drawn for a while.
    void Collect(std::uint64_t frame);
    std::size_t size() const { return m_entries.size(); }
    std::size_t uploads() const { return m_uploads; }

private:
    struct Entry {
        std::weak_ptr<Mesh> mesh;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        GpuMesh gpu;
    };
    std::unordered_map<const Mesh*, Entry> m_entries;
    std::uint64_t m_frame = 0;
    std::size_t m_uploads = 0;
    std::vector<GpuVertex> m_scratch;
};

} // namespace tolva
