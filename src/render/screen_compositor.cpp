/*
 * Draws a frame in two layers: the cameras without a target texture first, then the UI over them
 * at window size. At a render scale other than 1 the cameras draw into an off-screen framebuffer,
 * which one triangle then stretches over the window. Cameras with a target texture come in
 * separately, through a hook on Camera that Initialise installs and the destructor clears. Both
 * paths use the same scene renderer and texture cache.
 */
#include "render/screen_compositor.hpp"

#include "platform/graphics/camera.hpp"
#include "platform/io/log.hpp"
#include "render/shaders.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace tolva {

// A scale outside 0.25..2 is clamped, so 5 becomes 2. The class declares the caches before the
// renderers built from them, so they are constructed first and destroyed last; keep that order.
ScreenCompositor::ScreenCompositor(float renderScale)
    : m_renderScale(std::clamp(renderScale, 0.25f, 2.0f)), m_targets(m_textures), m_scene(m_meshes, m_textures),
      m_ui(m_textures, m_glyphs) {}

ScreenCompositor::~ScreenCompositor() {
    // The hook captures this object, so it has to go before the members do. After a failed
    // Initialise there is none to clear.
    if (m_hookInstalled) {
        Camera::SetRenderHook({});
    }
    if (m_sceneFramebuffer != 0) {
        glDeleteFramebuffers(1, &m_sceneFramebuffer);
        glDeleteTextures(1, &m_sceneColor);
        glDeleteRenderbuffers(1, &m_sceneDepth);
    }
    glDeleteVertexArrays(1, &m_blitVao);
}

bool ScreenCompositor::Initialise(std::string& error) {
    if (!m_scene.Initialise() || !m_ui.Initialise() ||
        !m_blit.Build("blit", shaders::kBlitVertex, shaders::kBlitFragment)) {
        error = "the renderer's shaders did not build (see the log)";
        return false;
    }
    glGenVertexArrays(1, &m_blitVao);
    m_blit.Use();
    m_blit.Set("uTexture", 0);
    Camera::SetRenderHook([this](Camera& camera) { RenderToTexture(camera); });
    m_hookInstalled = true;
    return true;
}

void ScreenCompositor::RenderToTexture(Camera& camera) {
    // Screen cameras are drawn by the frame's render step, in depth order with the others.
    if (!camera.targetTexture) {
        return;
    }
    const auto target = camera.targetTexture;
    if (!m_targets.Bind(target)) {
        return;
    }
    m_scene.DrawCamera(camera, target->width(), target->height());
    m_targets.ReadBack(target);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ScreenCompositor::EnsureSceneTarget(int width, int height) {
    if (m_sceneFramebuffer != 0 && m_sceneWidth == width && m_sceneHeight == height) {
        return;
    }
    if (m_sceneFramebuffer == 0) {
        glGenFramebuffers(1, &m_sceneFramebuffer);
        glGenTextures(1, &m_sceneColor);
        glGenRenderbuffers(1, &m_sceneDepth);
    }
    m_sceneWidth = width;
    m_sceneHeight = height;
    // On a resize the same names get new storage, so the destructor has just one set to delete.
    glBindTexture(GL_TEXTURE_2D, m_sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, m_sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Debug::LogWarning("render scale: no off-screen buffer, drawing at the window's size");
        // Render reads the scale again after this call and falls back to the window; later frames
        // skip the off-screen path.
        m_renderScale = 1.0f;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ScreenCompositor::Render() {
    const int w = m_window.width, h = m_window.height;
    if (w <= 0 || h <= 0) {
        return;
    }
    m_scene.Invalidate();
    const bool scaled = std::fabs(m_renderScale - 1.0f) > 1e-3f;
    int sceneW = w, sceneH = h;
    if (scaled) {
        // A 1280 x 720 window at 0.5 gives 640 x 360. The floor of 1 is for tiny windows: 1 pixel
        // at 0.25 rounds to 0.
        sceneW = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * m_renderScale)));
        sceneH = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * m_renderScale)));
        EnsureSceneTarget(sceneW, sceneH);
    }
    // Tested again because EnsureSceneTarget sets the scale to 1 when the framebuffer is
    // incomplete.
    const bool offscreen = scaled && std::fabs(m_renderScale - 1.0f) > 1e-3f;
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? m_sceneFramebuffer : 0);
    if (!offscreen) {
        sceneW = w, sceneH = h;
    }
    glViewport(0, 0, sceneW, sceneH);
    // A scissor box or a closed depth mask left by earlier drawing would limit the clear below.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // At another scale the scene's pixels are not the window's; there the scene is drawn whole.
    static const std::vector<PixelRect> kNothingHidden;
    const std::vector<PixelRect>& hidden = offscreen ? kNothingHidden : m_ui.Prepare(w, h);
    for (Camera* camera : Camera::allCameras()) {
        if (!camera->targetTexture) {
            m_scene.DrawCamera(*camera, sceneW, sceneH, hidden);
        }
    }
    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        m_blit.Use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_sceneColor);
        glBindVertexArray(m_blitVao);
        // The vertex shader makes the corners (-1,-1), (3,-1) and (-1,3) from the vertex number:
        // one triangle that covers the viewport. It reads no vertex buffer, but a core profile
        // still needs a vertex array bound.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }
    m_ui.Draw(w, h);
    m_targets.Collect();
    m_glyphs.Trim();
    m_meshes.Collect(Time::frameCount());
    m_textures.Collect(Time::frameCount());
    m_lastDrawCalls = m_scene.drawCalls() + m_ui.drawCalls() + (offscreen ? 1 : 0);
    m_scene.ResetCounters();
}

} // namespace tolva
