/*
 * Gives a render texture its own framebuffer and keeps GPU and CPU pixels in step. Bind builds or
 * rebuilds the framebuffer, uploads the pixels if code changed them and leaves it bound for
 * drawing; ReadBack then copies the result out and lends the colour buffer to the texture cache,
 * so showing it costs no upload. The version stored in a target marks which pixels its colour
 * buffer holds. The texture cache must outlive this object, whose destructor still calls Revoke.
 */
#include "render/render_targets.hpp"

#include "platform/io/log.hpp"

#include <epoxy/gl.h>

namespace tolva {

RenderTargets::~RenderTargets() {
    for (auto& [key, target] : m_targets) {
        Destroy(target);
    }
}

void RenderTargets::Destroy(Target& target) {
    if (target.framebuffer != 0) {
        // The loan ends before the deletion, as GL may give the freed number to another texture.
        m_textures.Revoke(target.color);
        glDeleteFramebuffers(1, &target.framebuffer);
        glDeleteTextures(1, &target.color);
        glDeleteRenderbuffers(1, &target.depth);
    }
    target.framebuffer = target.color = target.depth = 0;
}

bool RenderTargets::Bind(const std::shared_ptr<RenderTexture>& texture) {
    Target& target = m_targets[texture.get()];
    // Guards against a new render texture at a freed one's address.
    const bool same = !target.texture.expired() && target.texture.lock() == texture;
    const int w = texture->width(), h = texture->height();
    if (!same || target.width != w || target.height != h || target.framebuffer == 0) {
        Destroy(target);
        target.texture = texture;
        target.width = w;
        target.height = h;
        target.version = 0;
        glGenFramebuffers(1, &target.framebuffer);
        glGenTextures(1, &target.color);
        glGenRenderbuffers(1, &target.depth);
        glBindTexture(GL_TEXTURE_2D, target.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Only level 0 exists; GL's default minifying filter expects mipmaps and would leave the
        // texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        // A requested depth of 16 or less gets 16 bits, 24 or 32 gets 24.
        glRenderbufferStorage(GL_RENDERBUFFER, texture->depth() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, w,
                              h);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Debug::LogError("render texture '" + texture->name + "': the driver refused a " + std::to_string(w) + "x" +
                            std::to_string(h) + " framebuffer");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Leaves the framebuffer at 0, so the next Bind tries again.
            Destroy(target);
            return false;
        }
    }
    // Pixels written by code since the last draw (a Clear, SetPixel) are what a partial camera draws over.
    const Texture2D& pixels = *texture->texture();
    if (target.version != pixels.version()) {
        glBindTexture(GL_TEXTURE_2D, target.color);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.pixels().data());
        target.version = pixels.version();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    return true;
}

void RenderTargets::ReadBack(const std::shared_ptr<RenderTexture>& texture) {
    auto it = m_targets.find(texture.get());
    if (it == m_targets.end() || it->second.framebuffer == 0) {
        return;
    }
    Target& target = it->second;
    Texture2D& pixels = *texture->texture();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL's rows run bottom-up like the texture's, so the copy needs no flip.
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.pixels().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The order matters: the version moves on first, then is recorded here and by Lend. The next
    // Bind and Get therefore see matching versions and upload nothing; lending earlier would
    // record a stale one.
    pixels.MarkChanged();
    target.version = pixels.version();
    m_textures.Lend(texture->texture(), target.color);
}

void RenderTargets::Collect() {
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it->second.texture.expired()) {
            Destroy(it->second);
            it = m_targets.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tolva
