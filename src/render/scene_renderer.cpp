/*
 * Draws a scene through a camera with OpenGL. The first DrawCamera of a frame calls PrepareFrame,
 * which gathers the items, lets the batcher merge what it can, uploads changed batches and picks
 * the sun and lamps. DrawCamera then culls, builds Draw records that point into one shared
 * instance buffer, and submits opaque things near to far, the sky, blended things far to near, and
 * particles. m_current, m_culling and m_pass mirror GL state and per-camera data to spare needless
 * calls, so code that changes that state must keep them true. Initialise must succeed before
 * anything is drawn.
 */
#include "render/scene_renderer.hpp"

#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/graphics/renderer.hpp"
#include "render/shaders.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

namespace tolva {

namespace {

// A point is inside when a*x + b*y + c*z + d is at least 0. The normal is not scaled to length 1,
// so the value gives a side, not a distance.
struct Plane {
    float a, b, c, d;
};

// The six planes of the view volume from the view-projection matrix, normals pointing inside.
std::array<Plane, 6> FrustumPlanes(const Matrix4x4& m) {
    auto row = [&](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<Plane, 6> planes{};
    // Inside the volume -w <= x <= w holds in clip space, and the same for y and z. So index 0 is
    // row 3 plus row 0 (w + x >= 0), index 1 is row 3 minus row 0, and the pairs 2-3 and 4-5 do it
    // for y and z.
    for (int i = 0; i < 6; ++i) {
        const auto& axis = i < 2 ? r0 : (i < 4 ? r1 : r2);
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        planes[static_cast<std::size_t>(i)] = {r3[0] + sign * axis[0], r3[1] + sign * axis[1], r3[2] + sign * axis[2],
                                               r3[3] + sign * axis[3]};
    }
    return planes;
}

// Rejects a box only when it lies wholly behind one plane. A box near a corner of the view can
// pass while being outside, which costs a draw but loses nothing on screen.
bool Visible(const std::array<Plane, 6>& planes, const Bounds& box) {
    for (const Plane& p : planes) {
        // The corner of the box furthest along the plane's normal.
        const float x = box.center.x + (p.a >= 0.0f ? box.extents.x : -box.extents.x);
        const float y = box.center.y + (p.b >= 0.0f ? box.extents.y : -box.extents.y);
        const float z = box.center.z + (p.c >= 0.0f ? box.extents.z : -box.extents.z);
        if (p.a * x + p.b * y + p.c * z + p.d < 0.0f) {
            return false;
        }
    }
    return true;
}

// How far the eye is from the box (0 inside it): a large batch's centre says nothing about how near
// its nearest pixels are.
float DistanceToBox(const Bounds& box, const Vector3& eye) {
    // With extents (2, 1, 1) and the eye 5 along x from the centre, only x sticks out, by 3, and
    // the distance is 3.
    const Vector3 d = eye - box.center;
    const Vector3 outside{std::max(std::fabs(d.x) - box.extents.x, 0.0f), std::max(std::fabs(d.y) - box.extents.y, 0.0f),
                          std::max(std::fabs(d.z) - box.extents.z, 0.0f)};
    return outside.magnitude();
}

// A mask of 5 has bits 0 and 2 set and so shows layers 0 and 2. The range check comes first
// because shifting by a negative amount or by 32 is undefined.
bool InMask(int mask, int layer) {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> static_cast<unsigned>(layer)) & 1u) != 0;
}

// A material drawn from both sides: "_Cull" 0, for a surface that is a single sheet. Everything else the
// game builds is closed and faces outwards, so its back faces are hidden and need no pixels.
bool TwoSided(const Material& material) {
    return material.HasProperty("_Cull") && material.GetFloat("_Cull", 2.0f) < 0.5f;
}

bool IsLit(const std::string& shader) {
    return shader != "Unlit" && shader != "UI" && shader != "Particle" && shader != "Sky" && shader != "Blur";
}

Material Unlit() {
    Material m("unlit");
    m.shader = "Unlit";
    return m;
}

Color Scaled(const Color& c, float s) {
    return {c.r * s, c.g * s, c.b * s, 1.0f};
}

void SetVec3(GlProgram& program, const char* name, const Color& c) {
    program.Set(name, Vector3{c.r, c.g, c.b});
}

// The result is both the FOG_MODE define and part of the program keys, which give it two bits: it
// must stay within 0 to 3.
int FogModeIndex() {
    if (!RenderSettings::fog) {
        return 0;
    }
    switch (RenderSettings::fogMode) {
    case FogMode::Linear:
        return 1;
    case FogMode::Exponential:
        return 2;
    case FogMode::ExponentialSquared:
        return 3;
    }
    return 0;
}

void SetFog(GlProgram& program) {
    SetVec3(program, "uFogColor", RenderSettings::fogColor);
    program.Set("uFogParams",
                Vector3{RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance});
}

// The ambient light's three colours (overhead, horizon, below) under the current settings.
std::array<Color, 3> AmbientColors() {
    const float k = RenderSettings::ambientIntensity;
    switch (RenderSettings::ambientMode) {
    case AmbientMode::Skybox:
        // Only an untextured sky with a tint has colours to take light from; a missing or textured
        // one falls through to the three ambient colours of the settings.
        if (RenderSettings::skybox && RenderSettings::skybox->HasProperty("_SkyTint") &&
            !RenderSettings::skybox->mainTexture) {
            const Material& sky = *RenderSettings::skybox;
            // The sky lights the world: half its brightness reaches the shade, so each sky tints the level.
            return {Scaled(sky.GetColor("_SkyTint"), 0.55f * k), Scaled(sky.GetColor("_HorizonColor"), 0.5f * k),
                    Scaled(sky.GetColor("_GroundColor"), 0.4f * k)};
        }
        [[fallthrough]];
    case AmbientMode::Trilight:
        return {Scaled(RenderSettings::ambientSkyColor, k), Scaled(RenderSettings::ambientEquatorColor, k),
                Scaled(RenderSettings::ambientGroundColor, k)};
    case AmbientMode::Flat:
        break;
    }
    const Color flat = Scaled(RenderSettings::ambientSkyColor, k);
    return {flat, flat, flat};
}

// The runs of a chunked submesh drawn once at `model` that reach into the view, neighbours joined. None
// for a submesh that is not cut up, or that the view sees whole.
std::vector<std::pair<std::size_t, std::size_t>> VisibleRanges(const GpuSubmesh& sub, const Matrix4x4& model,
                                                                const std::array<Plane, 6>& planes) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    bool all = true;
    for (const GpuChunk& chunk : sub.chunks) {
        if (!Visible(planes, TransformBounds(chunk.bounds, model))) {
            all = false;
            continue;
        }
        // Joining saves draw calls: runs (0, 300) and (300, 300) become (0, 600). It works for
        // chunks that follow each other in index order.
        if (!ranges.empty() && ranges.back().first + ranges.back().second == chunk.firstIndex) {
            ranges.back().second += chunk.indexCount;
        } else {
            ranges.emplace_back(chunk.firstIndex, chunk.indexCount);
        }
    }
    // An empty list tells Submit to draw the whole submesh. A submesh without chunks ends here
    // too, as the loop never ran.
    if (all) {
        ranges.clear();
    } else if (ranges.empty()) {
        // Nothing of it in view though its box is: an empty run says so.
        ranges.emplace_back(sub.firstIndex, 0);
    }
    return ranges;
}

void InstanceFrom(const Matrix4x4& model, float out[16], float normal[9]) {
    std::memcpy(out, model.m, sizeof(model.m));
    NormalMatrix(model, normal);
}

} // namespace

SceneRenderer::SceneRenderer(GpuMeshCache& meshes, GpuTextureCache& textures)
    : m_meshes(meshes), m_textures(textures) {}

SceneRenderer::~SceneRenderer() {
    for (auto& [id, batch] : m_gpuBatches) {
        DestroyGpuMesh(batch.mesh);
    }
    glDeleteBuffers(1, &m_instanceBuffer);
    glDeleteBuffers(1, &m_particleCorners);
    glDeleteBuffers(1, &m_particleBuffer);
    glDeleteVertexArrays(1, &m_emptyVao);
    glDeleteVertexArrays(1, &m_particleVao);
}

bool SceneRenderer::Initialise() {
    // The plainest and the usual lit variant are built now, so a broken driver shows at start-up.
    const bool ok = UseMeshProgram(Unlit(), 0, false) != nullptr && UseMeshProgram(Material(), 0, true) != nullptr &&
                    SkyProgram(false) != nullptr;
    if (!ok) {
        return false;
    }
    glGenBuffers(1, &m_instanceBuffer);
    glGenVertexArrays(1, &m_emptyVao);

    // Particles: one quad, and a stream of centre, size and colour per particle.
    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &m_particleVao);
    glGenBuffers(1, &m_particleCorners);
    glGenBuffers(1, &m_particleBuffer);
    glBindVertexArray(m_particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleBuffer);
    // Eight floats per particle, in the order DrawParticles writes them: centre and size in
    // attribute 1, colour in attribute 2.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    // A divisor of 1 advances the attribute once per particle, while attribute 0 runs through the
    // six corners for each.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    // DrawCamera returns at once until this is set, so it comes after the GL objects exist.
    m_ready = true;
    return true;
}

void SceneRenderer::PrepareFrame() {
    const std::uint64_t frame = Time::frameCount();
    m_preparedFrame = frame;
    // m_loose holds indices into m_items, so the two must be renewed together.
    m_items = GatherDrawItems();
    m_batcher.Update(m_items, frame, m_loose);

    const auto& batches = m_batcher.batches();
    for (auto it = m_gpuBatches.begin(); it != m_gpuBatches.end();) {
        if (batches.count(it->first) == 0) {
            DestroyGpuMesh(it->second.mesh);
            it = m_gpuBatches.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [id, batch] : batches) {
        GpuBatch& gpu = m_gpuBatches[id];
        // A new entry has no vertex array yet and so goes on to the build even if its revision
        // happens to match.
        if (gpu.revision == batch.revision && gpu.mesh.vao != 0) {
            continue;
        }
        DestroyGpuMesh(gpu.mesh);
        GpuSubmesh whole;
        whole.indexCount = batch.indices.size();
        whole.chunks = ChunkTriangles(batch.vertices, batch.indices, 0, whole.indexCount);
        std::vector<GpuSubmesh> submeshes;
        submeshes.push_back(std::move(whole));
        gpu.mesh = CreateGpuMesh(batch.vertices, batch.indices, std::move(submeshes));
        gpu.revision = batch.revision;
        // This must follow the upload, which reads the batch's vertices and indices.
        m_batcher.ReleaseGeometry(id);
    }

    // The sun: the one the settings name, else the brightest directional light, else a default so
    // that a scene without one still reads.
    m_sun = SunLight{};
    m_lamps.clear();
    const Light* named = RenderSettings::sun.get();
    // A named sun that is switched off counts as not named, so another directional light can take
    // its place.
    if (named != nullptr && !named->isActiveAndEnabled()) {
        named = nullptr;
    }
    const Light* sun = named;
    for (const Light* light : FindObjectsOfType<Light>()) {
        if (!light->enabled() || light->intensity <= 0.0f) {
            continue;
        }
        if (light->type == LightType::Directional) {
            // With no sun named, the brightest wins and the first found keeps a tie. Intensities
            // of 0 or less were skipped above, so a light that gives nothing does not displace the
            // default.
            if (named == nullptr && (sun == nullptr || light->intensity > sun->intensity)) {
                sun = light;
            }
        } else {
            m_lamps.push_back(light);
        }
    }
    if (sun != nullptr) {
        m_sun.light = sun;
        // Light travels along the light's forward axis; the stored direction points back towards
        // the sun.
        m_sun.direction = -sun->transform()->forward();
        m_sun.color = Scaled(sun->color, sun->intensity);
    } else {
        m_sun.direction = m_sun.direction.normalized();
    }
}

// Picks the lamps for a layer once per camera pass and remembers them in m_pass, whose lampsKnown
// flags DrawCamera clears at the start of a pass. The result has at most kMaxLights lamps, the
// size of the arrays in ApplyLights.
const std::vector<const Light*>& SceneRenderer::LampsFor(int layer) {
    const auto slot = static_cast<std::size_t>(std::clamp(layer, 0, 31));
    if (m_pass.lampsKnown[slot]) {
        return m_pass.lamps[slot];
    }
    m_pass.lampsKnown[slot] = true;
    std::vector<std::pair<float, const Light*>> near;
    for (const Light* lamp : m_lamps) {
        if (lamp->Affects(layer)) {
            // Lamps are ranked by how far the eye is from the edge of their reach: one 40 away
            // with range 35 scores 5 and comes before one 12 away with range 4, which scores 8.
            near.emplace_back((lamp->transform()->position() - m_pass.eye).magnitude() - lamp->range, lamp);
        }
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto& lamps = m_pass.lamps[slot];
    lamps.clear();
    for (std::size_t i = 0; i < near.size() && i < static_cast<std::size_t>(kMaxLights); ++i) {
        lamps.push_back(near[i].second);
    }
    return lamps;
}

// Returns the shader variant for a material and layer, in use and with its uniforms current, or
// null when it does not build. Variants are compiled on first need. Uniforms stay in a GL program
// after another is used, so pass-wide values are sent once per pass and lights again only when the
// layer changes.
GlProgram* SceneRenderer::UseMeshProgram(const Material& material, int layer, bool textured) {
    const bool lit = IsLit(material.shader);
    const bool lamps = lit && !LampsFor(layer).empty();
    const int fog = FogModeIndex();
    // Bit 0 is lit, bit 1 lamps, bits 2-3 the fog mode and bit 4 textured: a lit, textured surface
    // without lamps in exponential fog (2) has key 1 + 8 + 16 = 25.
    MeshProgram& variant = m_meshPrograms[(lit ? 1 : 0) | (lamps ? 2 : 0) | (fog << 2) | (textured ? 16 : 0)];
    if (!variant.built) {
        // Set before building, so a variant that fails is not compiled again at each draw; valid()
        // keeps reporting the failure.
        variant.built = true;
        const std::string defines = std::string("#version 330 core\n#define TEXTURED ") + (textured ? "1" : "0") +
                                    "\n#define LIT " + (lit ? "1" : "0") + "\n#define LAMPS " + (lamps ? "1" : "0") +
                                    "\n#define FOG_MODE " + std::to_string(fog) + "\n";
        const std::string name = std::string("mesh (") + (textured ? "textured, " : "") + (lit ? "lit" : "unlit") +
                                 (lamps ? ", lamps" : "") + ", fog " + std::to_string(fog) + ")";
        if (variant.program.Build(name, shaders::kMeshVertex, defines + shaders::kMeshFragmentBody)) {
            variant.program.Use();
            // Texture unit 0, which SetMaterial binds to. The uniform goes to the program in use,
            // hence the Use before it.
            variant.program.Set("uTexture", 0);
        }
    }
    if (!variant.program.valid()) {
        return nullptr;
    }
    GlProgram& program = variant.program;
    if (m_current != &program) {
        program.Use();
        m_current = &program;
    }
    if (variant.pass != m_pass.id) {
        variant.pass = m_pass.id;
        // The choice of lamps depends on the eye, so lights set in an earlier pass are stale even
        // for the same layer; -1 forces them to be sent again.
        variant.layer = -1;
        program.Set("uViewProjection", m_pass.viewProjection);
        program.Set("uCameraPosition", m_pass.eye);
        SetFog(program);
        const auto ambient = AmbientColors();
        SetVec3(program, "uAmbientSky", ambient[0]);
        SetVec3(program, "uAmbientEquator", ambient[1]);
        SetVec3(program, "uAmbientGround", ambient[2]);
    }
    if (variant.layer != layer) {
        variant.layer = layer;
        ApplyLights(program, layer);
    }
    return &program;
}

void SceneRenderer::ApplyLights(GlProgram& program, int layer) {
    // The default sun has no Light behind it and shines on all layers.
    const bool sunLights = m_sun.light == nullptr || m_sun.light->Affects(layer);
    SetVec3(program, "uSunColor", sunLights ? m_sun.color : Color::black());
    program.Set("uSunDirection", m_sun.direction);
    const auto& lamps = LampsFor(layer);
    const int count = static_cast<int>(lamps.size());
    float positions[kMaxLights * 4] = {};
    float colors[kMaxLights * 4] = {};
    float directions[kMaxLights * 3] = {};
    for (int i = 0; i < count; ++i) {
        const Light& lamp = *lamps[static_cast<std::size_t>(i)];
        const Vector3 p = lamp.transform()->position();
        const Vector3 f = lamp.transform()->forward();
        positions[i * 4 + 0] = p.x, positions[i * 4 + 1] = p.y, positions[i * 4 + 2] = p.z;
        positions[i * 4 + 3] = lamp.range;
        colors[i * 4 + 0] = lamp.color.r * lamp.intensity;
        colors[i * 4 + 1] = lamp.color.g * lamp.intensity;
        colors[i * 4 + 2] = lamp.color.b * lamp.intensity;
        // The cosine of half the cone: a spot angle of 60 degrees gives cos 30 = 0.866. Other
        // lamps get -2, below any cosine, so a comparison against it never cuts them off.
        colors[i * 4 + 3] = lamp.type == LightType::Spot ? std::cos(lamp.spotAngle * 0.5f * Mathf::Deg2Rad) : -2.0f;
        directions[i * 3 + 0] = f.x, directions[i * 3 + 1] = f.y, directions[i * 3 + 2] = f.z;
    }
    program.Set("uLightCount", count);
    glUniform4fv(program.Location("uLightPosition"), kMaxLights, positions);
    glUniform4fv(program.Location("uLightColor"), kMaxLights, colors);
    glUniform3fv(program.Location("uLightDirection"), kMaxLights, directions);
}

void SceneRenderer::SetMaterial(GlProgram& program, const Material& material, unsigned texture) {
    program.Set("uColor", material.color);
    // Uniforms keep the last material's values, so a material without emission must send a clear
    // colour or it would glow like the one before.
    program.Set("uEmission",
                material.HasProperty("_EmissionColor") ? material.GetColor("_EmissionColor") : Color::clear());
    program.Set("uGlossiness", Mathf::Clamp01(material.GetFloat("_Glossiness", 0.3f)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Draws one Draw record: checks the submesh, finds texture and program, points the instance
// attributes at the record's first instance and issues one call per visible run. DrawCamera must
// have filled the instance buffer before this. A bad submesh index, an empty submesh or a failed
// program draws nothing.
void SceneRenderer::Submit(const Draw& draw) {
    if (draw.submesh >= draw.mesh->submeshes.size()) {
        return;
    }
    const GpuSubmesh& sub = draw.mesh->submeshes[draw.submesh];
    if (sub.indexCount == 0) {
        return;
    }
    // Without a texture of its own a material would multiply every pixel by a white texel.
    const unsigned texture = m_textures.Get(draw.material->mainTexture);
    // Get returns the white texture for a missing or unusable one, so comparing ids picks the
    // untextured variant for both.
    GlProgram* program = UseMeshProgram(*draw.material, draw.layer, texture != m_textures.white());
    if (program == nullptr) {
        return;
    }
    SetMaterial(*program, *draw.material, texture);
    SetCulling(!TwoSided(*draw.material));
    glBindVertexArray(draw.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Instance));
    // OpenGL 3.3 draws have no base-instance argument, so the first instance is chosen by shifting
    // the attribute pointers by this many bytes, which is why they are set anew for each draw.
    const std::size_t base = draw.firstInstance * sizeof(Instance);
    for (unsigned c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(VertexAttribute::Model + c);
        glVertexAttribPointer(VertexAttribute::Model + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, model) + c * 4 * sizeof(float)));
        glVertexAttribDivisor(VertexAttribute::Model + c, 1);
    }
    for (unsigned c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(VertexAttribute::NormalMatrix + c);
        glVertexAttribPointer(VertexAttribute::NormalMatrix + c, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, normal) + c * 3 * sizeof(float)));
        glVertexAttribDivisor(VertexAttribute::NormalMatrix + c, 1);
    }
    auto drawRange = [&](std::size_t firstIndex, std::size_t count) {
        // VisibleRanges uses an empty run to say that nothing is in view.
        if (count == 0) {
            return;
        }
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(firstIndex * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(draw.instanceCount));
        ++m_drawCalls;
        m_unflushedTriangles += count / 3 * draw.instanceCount;
    };
    if (draw.ranges.empty()) {
        drawRange(sub.firstIndex, sub.indexCount);
    }
    for (const auto& [firstIndex, count] : draw.ranges) {
        drawRange(firstIndex, count);
    }
    // A software renderer shades and bins the triangles on this thread as they are drawn, and fills the
    // pixels on its own threads only once told to start: without a flush they wait for the whole frame
    // (the endless run: 7 to 8 ms of binning, then 8 to 10 ms of filling). Every few thousand triangles
    // they start on what has been described so far. Each flush ends a batch that all of them must finish
    // before the next, so flushing after every draw is slower than never: one in several thousand
    // triangles keeps the batches few (three to eight in a frame). A graphics card's driver decides its
    // own batches and takes the flush as a hint.
    constexpr std::size_t kTrianglesPerFlush = 5000;
    // The count carries over from draw to draw: three draws of 1800 triangles reach 5400 and flush
    // after the third.
    if (m_unflushedTriangles >= kTrianglesPerFlush) {
        glFlush();
        m_unflushedTriangles = 0;
    }
}

// m_culling must match the real GL state, or a needed switch is skipped. DrawCamera sets both to
// off at its start; after that, culling should change only through here.
void SceneRenderer::SetCulling(bool cull) {
    if (cull == m_culling) {
        return;
    }
    m_culling = cull;
    if (cull) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

GlProgram* SceneRenderer::SkyProgram(bool textured) {
    LazyProgram& variant = m_sky[textured ? 1 : 0];
    if (!variant.built) {
        variant.built = true;
        const std::string defines = std::string("#version 330 core\n#define TEXTURED ") + (textured ? "1" : "0") + "\n";
        if (variant.program.Build(textured ? "sky (textured)" : "sky", shaders::kSkyVertex,
                                  defines + shaders::kSkyFragmentBody)) {
            variant.program.Use();
            variant.program.Set("uTexture", 0);
        }
    }
    return variant.program.valid() ? &variant.program : nullptr;
}

GlProgram* SceneRenderer::ParticleProgram(bool textured, int fog) {
    // Fog 0 to 3 above one textured bit gives keys 0 to 7; textured with fog 3 is 7.
    LazyProgram& variant = m_particles[(textured ? 1 : 0) | (fog << 1)];
    if (!variant.built) {
        variant.built = true;
        const std::string defines = std::string("#version 330 core\n#define TEXTURED ") + (textured ? "1" : "0") +
                                    "\n#define FOG_MODE " + std::to_string(fog) + "\n";
        const std::string name =
            std::string("particles (") + (textured ? "textured, " : "") + "fog " + std::to_string(fog) + ")";
        if (variant.program.Build(name, shaders::kParticleVertex, defines + shaders::kParticleFragmentBody)) {
            variant.program.Use();
            variant.program.Set("uTexture", 0);
        }
    }
    return variant.program.valid() ? &variant.program : nullptr;
}

// Draws the sky from an inverse matrix instead of a mesh, with the depth test on and depth writes
// off, so that it fills what the opaque things left and hides nothing drawn later. The caller
// makes sure that RenderSettings::skybox is set.
void SceneRenderer::DrawSky(const Camera& camera, float aspect) {
    const Material& sky = *RenderSettings::skybox;
    GlProgram* program = SkyProgram(sky.mainTexture != nullptr);
    if (program == nullptr) {
        return;
    }
    SetCulling(false);
    // The sky is drawn without the camera's position, so it is infinitely far away.
    Matrix4x4 rotationOnly = camera.worldToCameraMatrix();
    rotationOnly.at(0, 3) = rotationOnly.at(1, 3) = rotationOnly.at(2, 3) = 0.0f;
    const Matrix4x4 inverse = (camera.projectionMatrix(aspect) * rotationOnly).inverse();
    program->Use();
    program->Set("uInverseViewProjection", inverse);
    auto color3 = [&](const char* name, const Color& fallback) {
        const Color c = sky.HasProperty(name) ? sky.GetColor(name) : fallback;
        return Vector3{c.r, c.g, c.b};
    };
    program->Set("uSkyTint", color3("_SkyTint", Color(0.3f, 0.55f, 0.95f)));
    program->Set("uHorizon", color3("_HorizonColor", Color(0.8f, 0.88f, 0.95f)));
    program->Set("uGround", color3("_GroundColor", Color(0.35f, 0.33f, 0.3f)));
    program->Set("uSunDirection", m_sun.direction);
    program->Set("uSunColor", Vector3{m_sun.color.r, m_sun.color.g, m_sun.color.b});
    program->Set("uTint", sky.color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_textures.Get(sky.mainTexture));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // No attributes are read, but a core profile context draws only with a vertex array bound.
    glBindVertexArray(m_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_drawCalls;
    // Records the switch, so the next UseMeshProgram puts its own program back in use.
    m_current = program;
}

// Draws one camera into the framebuffer bound by the caller, within the camera's rectangle. It
// sets the viewport and clears, culls and collects, sorts, uploads all instances, then submits.
// The order of the drawing stages matters, since blended things and particles must find the
// finished depth and colours beneath them.
void SceneRenderer::DrawCamera(const Camera& camera, int targetWidth, int targetHeight,
                               const std::vector<PixelRect>& hidden) {
    if (!m_ready) {
        return;
    }
    if (m_preparedFrame != Time::frameCount()) {
        PrepareFrame();
    }
    const float x0 = Mathf::Clamp01(camera.rect.xMin()) * static_cast<float>(targetWidth);
    const float y0 = Mathf::Clamp01(camera.rect.yMin()) * static_cast<float>(targetHeight);
    const float x1 = Mathf::Clamp01(camera.rect.xMax()) * static_cast<float>(targetWidth);
    const float y1 = Mathf::Clamp01(camera.rect.yMax()) * static_cast<float>(targetHeight);
    // Edges are rounded, not widths, so neighbouring cameras meet without a gap: halves of a 1921
    // wide target meet at 960.5, rounded to 961, and get 961 and 960 pixels.
    const int vx = static_cast<int>(std::lround(x0)), vy = static_cast<int>(std::lround(y0));
    const int vw = static_cast<int>(std::lround(x1)) - vx, vh = static_cast<int>(std::lround(y1)) - vy;
    if (vw <= 0 || vh <= 0) {
        return;
    }
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    // glClear ignores the viewport; the scissor keeps it within this camera's rectangle.
    glEnable(GL_SCISSOR_TEST);
    // Meshes face outwards clockwise once the game's left-handed axes are turned into OpenGL's.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    m_culling = false;
    glDisable(GL_BLEND);
    // glClear leaves depth untouched while depth writes are off, so they go on before it.
    glDepthMask(GL_TRUE);
    const Color bg = camera.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    switch (camera.clearFlags) {
    case ClearFlags::Skybox:
    case ClearFlags::SolidColor:
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::Nothing:
        break;
    }
    // After the clear, which would wipe the marks, and before the first draw.
    HideFromShading(hidden, vx, vy, vw, vh);

    const float aspect = static_cast<float>(vw) / static_cast<float>(vh);
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 viewProjection = camera.projectionMatrix(aspect) * view;
    const Vector3 eye = camera.transform()->position();
    // A new id makes each mesh program resend its camera uniforms at its first use in this pass.
    m_pass.id += 1;
    m_pass.viewProjection = viewProjection;
    m_pass.eye = eye;
    m_pass.lampsKnown.fill(false);
    m_current = nullptr;

    const auto planes = FrustumPlanes(viewProjection);
    m_instances.clear();
    std::vector<Draw> opaque;
    std::vector<Draw> blended;
    auto pushInstance = [&](const Matrix4x4& model) {
        Instance instance{};
        InstanceFrom(model, instance.model, instance.normal);
        m_instances.push_back(instance);
    };

    for (const auto& [id, batch] : m_batcher.batches()) {
        auto gpu = m_gpuBatches.find(id);
        if (gpu == m_gpuBatches.end() || !InMask(camera.cullingMask, batch.layer) || !Visible(planes, batch.bounds)) {
            continue;
        }
        Draw draw;
        draw.mesh = &gpu->second.mesh;
        draw.material = &batch.material;
        draw.layer = batch.layer;
        draw.firstInstance = m_instances.size();
        draw.instanceCount = 1;
        draw.distance = DistanceToBox(batch.bounds, eye);
        draw.size = batch.bounds.extents.magnitude();
        draw.ranges = VisibleRanges(draw.mesh->submeshes.front(), Matrix4x4::identity(), planes);
        pushInstance(Matrix4x4::identity());
        opaque.push_back(draw);
    }

    // Repeated opaque things (wheels, coins, cones that move) share one instanced call per mesh and material.
    std::map<std::tuple<const Mesh*, std::size_t, MaterialKey, int>, std::vector<std::size_t>> groups;
    for (std::size_t index : m_loose) {
        const DrawItem& item = m_items[index];
        if (!InMask(camera.cullingMask, item.layer) || !Visible(planes, item.bounds)) {
            continue;
        }
        // Transparent items are not grouped: each needs its own place in the far-to-near order.
        if (item.key.transparent) {
            const GpuMesh* mesh = m_meshes.Get(item.mesh);
            if (mesh == nullptr) {
                continue;
            }
            Draw draw;
            draw.mesh = mesh;
            draw.submesh = item.submesh;
            draw.material = item.material;
            draw.layer = item.layer;
            draw.firstInstance = m_instances.size();
            draw.instanceCount = 1;
            draw.distance = (item.bounds.center - eye).magnitude();
            draw.blended = true;
            if (item.submesh < mesh->submeshes.size()) {
                draw.ranges = VisibleRanges(mesh->submeshes[item.submesh], item.model, planes);
            }
            pushInstance(item.model);
            blended.push_back(draw);
            continue;
        }
        groups[{item.mesh.get(), item.submesh, item.key, item.layer}].push_back(index);
    }
    for (const auto& [key, members] : groups) {
        const DrawItem& first = m_items[members.front()];
        const GpuMesh* mesh = m_meshes.Get(first.mesh);
        if (mesh == nullptr) {
            continue;
        }
        Draw draw;
        draw.mesh = mesh;
        draw.submesh = first.submesh;
        draw.material = first.material;
        draw.layer = first.layer;
        draw.firstInstance = m_instances.size();
        draw.instanceCount = members.size();
        draw.distance = 1e30f;
        for (std::size_t index : members) {
            pushInstance(m_items[index].model);
            draw.distance = std::min(draw.distance, DistanceToBox(m_items[index].bounds, eye));
            draw.size = std::max(draw.size, m_items[index].bounds.extents.magnitude());
        }
        // Ranges are worked out for one model matrix; with several instances a chunk hidden in one
        // may show in another, so the whole submesh is drawn.
        if (members.size() == 1 && first.submesh < mesh->submeshes.size()) {
            draw.ranges = VisibleRanges(mesh->submeshes[first.submesh], first.model, planes);
        }
        opaque.push_back(draw);
    }

    // Near things first, so the depth test spares the software rasteriser the hidden pixels; of things
    // equally near (the eye inside both the track's box and the car's), the smaller first: the ground,
    // the largest, comes last and shades only what nothing else covers.
    std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.size < b.size;
    });
    std::sort(blended.begin(), blended.end(), [](const Draw& a, const Draw& b) { return a.distance > b.distance; });

    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // One upload serves all mesh draws of the pass. firstInstance indexes this buffer, so sorting
    // the draws above did not disturb it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instances.size() * sizeof(Instance)), m_instances.data(),
                 GL_STREAM_DRAW);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (const Draw& draw : opaque) {
        Submit(draw);
    }
    // The sky after the opaque things: only the pixels nothing covers pay for it.
    if (camera.clearFlags == ClearFlags::Skybox && RenderSettings::skybox) {
        DrawSky(camera, aspect);
    }
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended things are still hidden by nearer opaque ones but do not hide each other.
    glDepthMask(GL_FALSE);
    for (const Draw& draw : blended) {
        Submit(draw);
    }
    SetCulling(false);
    DrawParticles(camera, viewProjection);
    m_current = nullptr;
    // Winding, depth writes, blending and the scissor return to GL's defaults from here on, so a
    // later clear reaches the whole target; the depth test stays enabled.
    glFrontFace(GL_CCW);

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// The nearest depth there fails every fragment of the scene before its shader runs: a software rasteriser
// shades every pixel it is given, seen or not.
void SceneRenderer::HideFromShading(const std::vector<PixelRect>& hidden, int vx, int vy, int vw, int vh) {
    if (hidden.empty()) {
        return;
    }
    glClearDepth(0.0);
    for (const PixelRect& r : hidden) {
        // glClear obeys the scissor but not the viewport, so each rectangle is first cut to the
        // camera's: x 100 to 300 against a viewport starting at 150 leaves 150 to 300. An empty
        // overlap is skipped.
        const int x0 = std::max(r.x, vx), y0 = std::max(r.y, vy);
        const int x1 = std::min(r.x + r.width, vx + vw), y1 = std::min(r.y + r.height, vy + vh);
        if (x1 > x0 && y1 > y0) {
            glScissor(x0, y0, x1 - x0, y1 - y0);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    }
    // Left at 0, the next camera's depth clear would hide its whole scene.
    glClearDepth(1.0);
    glScissor(vx, vy, vw, vh);
}

// Draws particles as quads in three steps: collect them by texture and blend mode, sort, then
// stream each group into m_particleBuffer and draw it with one call. It relies on the state
// DrawCamera has set: blending and the depth test on, depth writes and culling off.
void SceneRenderer::DrawParticles(const Camera& camera, const Matrix4x4& viewProjection) {
    struct Group {
        TexturePtr texture;
        bool additive = false;
        std::vector<std::pair<float, std::array<float, 8>>> particles;
        float farthest = 0.0f;
    };
    const Vector3 eye = camera.transform()->position();
    const Vector3 forward = camera.transform()->forward();
    std::map<std::pair<const Texture2D*, bool>, Group> groups;
    for (const ParticleSystem* system : FindObjectsOfType<ParticleSystem>()) {
        if (!system->enabled() || system->particleCount() == 0 ||
            !InMask(camera.cullingMask, system->gameObject()->layer)) {
            continue;
        }
        // A renderer on the effect's object may give its particles a texture and additive blending.
        TexturePtr texture;
        bool additive = false;
        if (const Renderer* look = system->GetComponent<Renderer>(); look != nullptr && look->material() != nullptr) {
            texture = look->material()->mainTexture;
            additive = look->material()->GetFloat("_Additive", 0.0f) > 0.5f;
        }
        Group& group = groups[{texture.get(), additive}];
        group.texture = texture;
        group.additive = additive;
        const bool local = system->simulationSpace == ParticleSimulationSpace::Local;
        const Matrix4x4 toWorld = local ? system->transform()->localToWorldMatrix() : Matrix4x4::identity();
        for (const Particle& p : system->particles()) {
            const Vector3 world = local ? toWorld.MultiplyPoint(p.position) : p.position;
            const float depth = Vector3::Dot(world - eye, forward);
            // Depth is measured along the view axis. With a near plane at 0.3, a particle of size
            // 1 is dropped below -0.7; the margin keeps those whose quad may still reach into
            // view.
            if (depth < camera.nearClipPlane - p.size) {
                continue;
            }
            group.particles.push_back(
                {depth, {world.x, world.y, world.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a}});
            group.farthest = std::max(group.farthest, depth);
        }
    }
    if (groups.empty()) {
        return;
    }
    std::vector<Group*> order;
    for (auto& [key, group] : groups) {
        if (!group.particles.empty()) {
            order.push_back(&group);
        }
    }
    // Groups are drawn whole, the one with the farthest particle first, so particles of two
    // interleaved groups are not sorted against each other.
    std::sort(order.begin(), order.end(), [](const Group* a, const Group* b) { return a->farthest > b->farthest; });
    const int fog = FogModeIndex();
    glBindVertexArray(m_particleVao);
    std::vector<float> data;
    for (Group* group : order) {
        std::sort(group->particles.begin(), group->particles.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        data.clear();
        for (const auto& [depth, values] : group->particles) {
            data.insert(data.end(), values.begin(), values.end());
        }
        if (group->additive) {
            // Additive light is added to the colour beneath and leaves the target's alpha as it
            // was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        GlProgram* program = ParticleProgram(group->texture != nullptr, fog);
        if (program == nullptr) {
            continue;
        }
        // Groups that share a program differ only in texture and blending, so the camera uniforms
        // are sent once. On entry m_current is a mesh or sky program or null, so the first group
        // drawn sends them.
        if (m_current != program) {
            m_current = program;
            program->Use();
            program->Set("uViewProjection", viewProjection);
            program->Set("uCameraRight", camera.transform()->right());
            program->Set("uCameraUp", camera.transform()->up());
            program->Set("uCameraPosition", eye);
            SetFog(*program);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_textures.Get(group->texture));
        glBindBuffer(GL_ARRAY_BUFFER, m_particleBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(group->particles.size()));
        ++m_drawCalls;
    }
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace tolva
