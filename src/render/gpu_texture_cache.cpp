/*
 * Maps CPU-side textures to GL textures and uploads pixels again when a texture's version differs
 * from the one last sent. Get looks an entry up by address, confirms that the address still
 * belongs to the same texture, then returns the stored id or goes through UploadTexture. Lend puts
 * a render target's colour buffer in place of an upload until the pixels change or Revoke ends the
 * loan; the lender keeps ownership of such ids. Collect sets the frame number that Get and Lend
 * stamp on entries, and drops the expired and idle ones.
 */
#include "render/gpu_texture_cache.hpp"

#include "render/game_window.hpp"

#include <epoxy/gl.h>

#include <algorithm>

namespace tolva {

namespace {
// The test in Collect is strict: an entry last used in frame 100 survives frame 700 and goes in
// frame 701.
constexpr std::uint64_t kIdleFrames = 600;
// Road and ramp textures are seen at a grazing angle from the chase camera: without anisotropy their
// far mip levels smear the stripes into grey.
constexpr float kAnisotropy = 8.0f;

// Worked out on the first call and kept for the process, so that call needs a current GL context.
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
        // A driver limit of 16 gives 8, a limit of 4 gives 4.
        return std::min(kAnisotropy, most);
    }();
    return level;
}

// A CPU rasteriser makes mip levels by drawing each with a shader it must first compile (some 70 ms of a
// cold start before the first frame); averaging them here costs far less.
void UploadMipLevels(int width, int height, const std::uint8_t* pixels) {
    std::vector<std::uint8_t> level;
    for (int index = 1; width > 1 || height > 1; ++index) {
        // The old level is read in full before the assignment replaces it, and the sizes must
        // still be the old ones here. A 5x2 image yields 2x1, then 1x1.
        level = HalveImage(index == 1 ? pixels : level.data(), width, height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
}

} // namespace

std::vector<std::uint8_t> HalveImage(const std::uint8_t* pixels, int width, int height) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Integer bounds leave no source row out and count none twice: 5 rows into 2 gives rows
        // 0-1 and 2-4.
        const int y0 = y * height / h, y1 = std::max(y0 + 1, (y + 1) * height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * width / w, x1 = std::max(x0 + 1, (x + 1) * width / w);
            const int count = (x1 - x0) * (y1 - y0);
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int sy = y0; sy < y1; ++sy) {
                    for (int sx = x0; sx < x1; ++sx) {
                        sum += pixels[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(sx)) * 4 + static_cast<std::size_t>(c)];
                    }
                }
                // Adding half the count rounds to nearest: a sum of 10 over 4 texels gives 3, not
                // 2.
                out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
                    static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return out;
}

unsigned UploadTexture(unsigned id, int width, int height, const std::uint8_t* pixels) {
    GLuint texture = id;
    if (texture == 0) {
        glGenTextures(1, &texture);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (IsSoftwareRenderer()) {
        UploadMipLevels(width, height, pixels);
    } else {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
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
    // An address can pass to a new texture once the old one is freed; the weak pointer tells them
    // apart, and the GL id is then refilled for the newcomer.
    const bool same = !entry.texture.expired() && entry.texture.lock() == texture;
    if (same && entry.version == texture->version() && entry.id != 0) {
        return entry.id;
    }
    // Uploading into a borrowed id would overwrite the render target's buffer, so a fresh one is
    // made.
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
    // An id of the cache's own would leak if it were simply overwritten.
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
            // An id of 0 makes the next Get upload.
            entry.id = 0;
            entry.borrowed = false;
            entry.version = 0;
        }
    }
}

void GpuTextureCache::Collect(std::uint64_t frame) {
    m_frame = frame;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The difference is unsigned, so frame numbers must not run backwards.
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
