/*
 * Converts meshes to one interleaved vertex format, uploads them and keeps the buffers for as long
 * as they are in use. Get is the way in: on a miss or a changed version it packs the vertices,
 * filters the indices, cuts large submeshes into chunks with bounds and creates the GL objects.
 * Collect sets the frame number that Get stamps on entries, and drops those that are dead or idle.
 * GL objects are not freed by GpuMesh itself, so entries must pass through DestroyGpuMesh while
 * the context is current.
 */
#include "render/gpu_mesh_cache.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

namespace tolva {

namespace {

std::uint8_t ToByte(float v) {
    // Clamping comes first because converting a float outside the byte's range is undefined.
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Meshes nobody drew for this many frames give their buffers back (a scene that is gone).
constexpr std::uint64_t kIdleFrames = 600;

} // namespace

void PackVertices(const Mesh& mesh, std::vector<GpuVertex>& out) {
    out.resize(mesh.vertices.size());
    // An array counts as present when it has exactly one element per vertex. A shorter or longer
    // one is replaced by the default as a whole, which also keeps the indexing below in range.
    const bool hasNormals = mesh.normals.size() == mesh.vertices.size();
    const bool hasUv = mesh.uv.size() == mesh.vertices.size();
    const bool hasColors = mesh.colors.size() == mesh.vertices.size();
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        GpuVertex& v = out[i];
        const Vector3& p = mesh.vertices[i];
        v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
        const Vector3 n = hasNormals ? mesh.normals[i] : Vector3::up();
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        const Vector2 uv = hasUv ? mesh.uv[i] : Vector2::zero();
        v.uv[0] = uv.x, v.uv[1] = uv.y;
        const Color c = hasColors ? mesh.colors[i] : Color::white();
        v.color[0] = ToByte(c.r), v.color[1] = ToByte(c.g), v.color[2] = ToByte(c.b), v.color[3] = ToByte(c.a);
    }
}

// Expects indices already checked against the vertex array, as Get does, because it reads
// positions without a test. Each chunk's firstIndex counts from the start of the whole index list,
// not from `first`.
std::vector<GpuChunk> ChunkTriangles(const std::vector<GpuVertex>& vertices, const std::vector<std::uint32_t>& indices,
                                     std::size_t first, std::size_t count) {
    std::vector<GpuChunk> chunks;
    constexpr std::size_t kChunkIndices = kChunkTriangles * 3;
    // The limit is 2 * 3072 = 6144 indices. A count of 7200 gives chunks of 3072, 3072 and 1056.
    if (count < 2 * kChunkIndices) {
        return chunks;
    }
    for (std::size_t start = first; start < first + count; start += kChunkIndices) {
        GpuChunk chunk;
        chunk.firstIndex = start;
        chunk.indexCount = std::min(kChunkIndices, first + count - start);
        // The box starts inside out, so the first corner replaces both limits.
        Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (std::size_t i = start; i < start + chunk.indexCount; ++i) {
            const float* p = vertices[indices[i]].position;
            lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
            hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
        }
        chunk.bounds = Bounds::FromMinMax(lo, hi);
        chunks.push_back(chunk);
    }
    return chunks;
}

GpuMesh CreateGpuMesh(const std::vector<GpuVertex>& vertices, const std::vector<std::uint32_t>& indices,
                      std::vector<GpuSubmesh> submeshes) {
    GpuMesh gpu;
    gpu.submeshes = std::move(submeshes);
    gpu.vertexCount = vertices.size();
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    // The vertex array records the index buffer binding and the attribute layout, so it has to be
    // bound before both are set up.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(VertexAttribute::Position);
    glVertexAttribPointer(VertexAttribute::Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(VertexAttribute::Normal);
    glVertexAttribPointer(VertexAttribute::Normal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(VertexAttribute::Uv);
    glVertexAttribPointer(VertexAttribute::Uv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(VertexAttribute::Color);
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(VertexAttribute::Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, color)));
    // Unbinding keeps a later index buffer binding from changing this vertex array.
    glBindVertexArray(0);
    return gpu;
}

void DestroyGpuMesh(GpuMesh& mesh) {
    if (mesh.vao != 0) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }
    // Resetting the names to 0 makes a second call do nothing and leaves the entry ready for new
    // buffers.
    mesh = GpuMesh{};
}

GpuMeshCache::~GpuMeshCache() {
    for (auto& [key, entry] : m_entries) {
        DestroyGpuMesh(entry.gpu);
    }
}

// The pointer leads into the map entry: it holds until Collect drops the entry, while a later
// upload of the same mesh rewrites what it points to.
const GpuMesh* GpuMeshCache::Get(const MeshPtr& mesh) {
    if (!mesh || mesh->vertices.empty()) {
        return nullptr;
    }
    Entry& entry = m_entries[mesh.get()];
    // Stamped on cache hits too, since this is what keeps a drawn mesh from being collected.
    entry.lastUsed = m_frame;
    // A new mesh at the address of a dead one must not reuse the dead one's buffers.
    const bool sameMesh = !entry.mesh.expired() && entry.mesh.lock() == mesh;
    if (sameMesh && entry.version == mesh->version() && entry.gpu.vao != 0) {
        return &entry.gpu;
    }
    DestroyGpuMesh(entry.gpu);
    entry.mesh = mesh;
    entry.version = mesh->version();
    PackVertices(*mesh, m_scratch);
    std::vector<std::uint32_t> indices;
    std::vector<GpuSubmesh> submeshes;
    const auto vertexCount = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const auto& list : mesh->submeshes) {
        GpuSubmesh sub;
        sub.firstIndex = indices.size();
        // Whole triangles with valid corners only: a broken index would read past the buffer.
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            if (list[i] < vertexCount && list[i + 1] < vertexCount && list[i + 2] < vertexCount) {
                indices.insert(indices.end(), {list[i], list[i + 1], list[i + 2]});
            }
        }
        sub.indexCount = indices.size() - sub.firstIndex;
        sub.chunks = ChunkTriangles(m_scratch, indices, sub.firstIndex, sub.indexCount);
        // A submesh left with no triangles is still added, so positions here match those in
        // mesh->submeshes.
        submeshes.push_back(std::move(sub));
    }
    entry.gpu = CreateGpuMesh(m_scratch, indices, std::move(submeshes));
    ++m_uploads;
    return &entry.gpu;
}

void GpuMeshCache::Collect(std::uint64_t frame) {
    m_frame = frame;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A mesh last used in frame 100 survives frame 700 and goes in frame 701. Frame numbers
        // must not run backwards: the unsigned difference would wrap to a huge value and drop
        // entries still in use.
        if (it->second.mesh.expired() || frame - it->second.lastUsed > kIdleFrames) {
            DestroyGpuMesh(it->second.gpu);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tolva
