#include "render/gpu_texture_cache.hpp"

#include "render/game_window.hpp"

#include <epoxy/gl.h>

#include <algorithm>

namespace tolva {

namespace {
constexpr std::uint64_t kIdleFrames = 600;
// Road and ramp textures are seen at a grazing angle from the chase camera: without anisotropy their
// far mip levels smear the stripes into grey.
constexpr float kAnisotropy = 8.0f;

float Anisotropy() {
    static const float level = [] {
        // A CPU rasteriser samples anisotropically off its fast path: even 2x took a GT level from 45 to
        // 7 frames a second on four threads, so there the far stripes soften instead.
        if (IsSoftwareRenderer()) {
            return 1.0f;
        }
        if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") &&
            !epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            return 1.0f;
        }
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        return std::min(kAnisotropy, most);
    }();
    return level;
}
} // namespace

unsigned UploadTexture(unsigned id, int width, int height, const std::uint8_t* pixels) {
    GLuint texture = id;
    if (texture == 0) {
        glGenTextures(1, &texture);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (const float anisotropy = Anisotropy(); anisotropy > 1.0f) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
    return texture;
}

GpuTextureCache::GpuTextureCache() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    m_white = UploadTexture(0, 1, 1, white);
}

GpuTextureCache::~GpuTextureCache() {
    for (auto& [key, entry] : m_entries) {
        if (!entry.borrowed) {
            glDeleteTextures(1, &entry.id);
        }
    }
    glDeleteTextures(1, &m_white);
}

unsigned GpuTextureCache::Get(const TexturePtr& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0 ||
        texture->pixels().size() < static_cast<std::size_t>(texture->width()) * texture->height() * 4) {
        return m_white;
    }
    Entry& entry = m_entries[texture.get()];
    entry.lastUsed = m_frame;
    const bool same = !entry.texture.expired() && entry.texture.lock() == texture;
    if (same && entry.version == texture->version() && entry.id != 0) {
        return entry.id;
    }
    if (entry.borrowed) {
        entry.id = 0;
        entry.borrowed = false;
    }
    entry.texture = texture;
    entry.version = texture->version();
    entry.id = UploadTexture(entry.id, texture->width(), texture->height(), texture->pixels().data());
    return entry.id;
}

void GpuTextureCache::Lend(const TexturePtr& texture, unsigned id) {
    if (!texture || id == 0) {
        return;
    }
    Entry& entry = m_entries[texture.get()];
    if (!entry.borrowed && entry.id != 0) {
        glDeleteTextures(1, &entry.id);
    }
    entry.texture = texture;
    entry.version = texture->version();
    entry.lastUsed = m_frame;
    entry.id = id;
    entry.borrowed = true;
}

void GpuTextureCache::Revoke(unsigned id) {
    for (auto& [key, entry] : m_entries) {
        if (entry.borrowed && entry.id == id) {
            entry.id = 0;
            entry.borrowed = false;
            entry.version = 0;
        }
    }
}

void GpuTextureCache::Collect(std::uint64_t frame) {
    m_frame = frame;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.texture.expired() || frame - it->second.lastUsed > kIdleFrames) {
            if (!it->second.borrowed) {
                glDeleteTextures(1, &it->second.id);
            }
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tolva
