#pragma once

// The render step of a windowed frame: the screen cameras in depth order (at the render scale), the
// UI over them at the window's full resolution, and the cameras that draw into render textures
// whenever the engine asks for them.

#include "platform/core/engine.hpp"
#include "render/game_window.hpp"
#include "render/gl_program.hpp"
#include "render/glyph_atlas.hpp"
#include "render/gpu_mesh_cache.hpp"
#include "render/gpu_texture_cache.hpp"
#include "render/render_targets.hpp"
#include "render/scene_renderer.hpp"
#include "render/ui_renderer.hpp"

#include <optional>
#include <string>

namespace tolva {

class Camera;

class ScreenCompositor final : public EngineSystem {
public:
    // Needs the window's GL context to be current. `renderScale` (0.25..2) sizes the 3D image
    // against the window; the UI is always drawn at the window's resolution.
    explicit ScreenCompositor(float renderScale);
    ~ScreenCompositor() override;
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    // Shaders built and the camera hook installed; false with the reason in `error`.
    bool Initialise(std::string& error);
    // The framebuffer the next frames draw into.
    void SetWindowSize(WindowSize drawable) { m_window = drawable; }

    void Render() override;

    // A camera with a target texture draws into it (the engine's camera hook).
    void RenderToTexture(Camera& camera);

    int drawCallsLastFrame() const { return m_lastDrawCalls; }
    SceneRenderer& scene() { return m_scene; }
    UiRenderer& ui() { return m_ui; }

private:
    void EnsureSceneTarget(int width, int height);

    float m_renderScale;
    WindowSize m_window;
    GpuMeshCache m_meshes;
    GpuTextureCache m_textures;
    GlyphAtlas m_glyphs;
    RenderTargets m_targets;
    SceneRenderer m_scene;
    UiRenderer m_ui;
    GlProgram m_blit;
    unsigned m_blitVao = 0;
    // The scaled 3D image, when the render scale is not 1.
    unsigned m_sceneFramebuffer = 0;
    unsigned m_sceneColor = 0;
    unsigned m_sceneDepth = 0;
    int m_sceneWidth = 0;
    int m_sceneHeight = 0;
    int m_lastDrawCalls = 0;
    bool m_hookInstalled = false;
};

} // namespace tolva
