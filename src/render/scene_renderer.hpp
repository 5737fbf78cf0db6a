#pragma once

// Draws what a camera sees: the sky, the meshes (static ones merged into batches, repeated ones
// instanced), then blended meshes and particles back to front, lit by the sun, the ambient of the sky
// and a few nearby lamps, under the scene's fog.

#include "render/draw_item.hpp"
#include "render/gl_program.hpp"
#include "render/gpu_mesh_cache.hpp"
#include "render/gpu_texture_cache.hpp"
#include "render/static_batcher.hpp"
#include "render/ui_geometry.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tolva {

class Camera;
class Light;

class SceneRenderer {
public:
    static constexpr int kMaxLights = 8;

    SceneRenderer(GpuMeshCache& meshes, GpuTextureCache& textures);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Initialise();
    // Draws into the bound framebuffer, whose size is `targetWidth` x `targetHeight` pixels; the camera's
    // rect picks the part of it. The scene is gathered once per engine frame, whichever camera comes first.
    // Nothing is shaded in the `hidden` pixels, which something drawn later paints over.
    void DrawCamera(const Camera& camera, int targetWidth, int targetHeight,
                    const std::vector<PixelRect>& hidden = {});

    // The next camera gathers the scene afresh (the frame's render step begins: whatever a camera drew
    // earlier in the frame, from an update, saw the scene as it was then).
    void Invalidate() { m_preparedFrame = ~std::uint64_t{0}; }

    int drawCalls() const { return m_drawCalls; }
    void ResetCounters() { m_drawCalls = 0; }
    const StaticBatcher& batcher() const { return m_batcher; }

private:
    void HideFromShading(const std::vector<PixelRect>& hidden, int vx, int vy, int vw, int vh);

    struct Instance {
        float model[16];
        float normal[9];
    };
    struct Draw {
        const GpuMesh* mesh = nullptr;
        std::size_t submesh = 0;
        const Material* material = nullptr;
        int layer = 0;
        std::size_t firstInstance = 0;
        std::size_t instanceCount = 0;
        float distance = 0.0f;
        float size = 0.0f; // half the diagonal of its box
        bool blended = false;
        // The runs of a large submesh the view may see (first index, count), in order; empty: all of it.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
    };
    struct SunLight {
        Vector3 direction{0.3f, 0.8f, -0.5f}; // towards the sun
        Color color{1.0f, 0.97f, 0.9f, 1.0f};
        const Light* light = nullptr;
    };
    struct GpuBatch {
        std::uint64_t revision = 0;
        GpuMesh mesh;
    };

    // What one camera pass shares between the mesh programs it uses.
    struct Pass {
        std::uint64_t id = 0;
        Matrix4x4 viewProjection;
        Vector3 eye;
        std::array<std::vector<const Light*>, 32> lamps; // per layer, the nearest that light it
        std::array<bool, 32> lampsKnown{};
    };

    void PrepareFrame();
    void DrawSky(const Camera& camera, float aspect);
    const std::vector<const Light*>& LampsFor(int layer);
    // The mesh program for a material on a layer, in use, with this pass's uniforms set.
    GlProgram* UseMeshProgram(const Material& material, int layer, bool textured);
    void ApplyLights(GlProgram& program, int layer);
    void SetMaterial(GlProgram& program, const Material& material, unsigned texture);
    // The sky's and the particles' programs, built the first time a frame needs them.
    GlProgram* SkyProgram(bool textured);
    GlProgram* ParticleProgram(bool textured, int fog);
    void Submit(const Draw& draw);
    void SetCulling(bool cull);
    void DrawParticles(const Camera& camera, const Matrix4x4& viewProjection);

    GpuMeshCache& m_meshes;
    GpuTextureCache& m_textures;
    struct MeshProgram {
        GlProgram program;
        bool built = false;
        std::uint64_t pass = 0; // the pass whose uniforms it holds
        int layer = -1;         // the layer whose lights it holds
    };
    // By texture, lit, lamps and fog mode; built the first time a draw needs them.
    std::map<int, MeshProgram> m_meshPrograms;
    GlProgram* m_current = nullptr;
    Pass m_pass;
    bool m_ready = false;
    struct LazyProgram {
        GlProgram program;
        bool built = false;
    };
    std::array<LazyProgram, 2> m_sky;        // by texture
    std::array<LazyProgram, 8> m_particles;  // by texture and fog mode
    unsigned m_instanceBuffer = 0;
    unsigned m_emptyVao = 0;
    unsigned m_particleVao = 0;
    unsigned m_particleCorners = 0;
    unsigned m_particleBuffer = 0;

    std::uint64_t m_preparedFrame = ~std::uint64_t{0};
    std::vector<DrawItem> m_items;
    std::vector<std::size_t> m_loose;
    StaticBatcher m_batcher;
    std::map<std::uint64_t, GpuBatch> m_gpuBatches;
    SunLight m_sun;
    std::vector<const Light*> m_lamps;
    std::vector<Instance> m_instances;
    int m_drawCalls = 0;
    // Triangles handed to the driver since it was last told to start drawing them (see Submit).
    std::size_t m_unflushedTriangles = 0;
    bool m_culling = false;
};

} // namespace tolva
