#pragma once

// The GPU side of render textures: a framebuffer per texture that cameras draw into, read back into
// the texture's pixels after each draw so game code (and PNG snapshots) see what was drawn.

#include "platform/graphics/render_texture.hpp"
#include "render/gpu_texture_cache.hpp"

#include <memory>
#include <unordered_map>

namespace tolva {

class RenderTargets {
public:
    explicit RenderTargets(GpuTextureCache& textures) : m_textures(textures) {}
    ~RenderTargets();
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // Binds the texture's framebuffer for drawing (made or resized as needed). False when the driver
    // refuses the framebuffer; the default framebuffer is bound then.
    bool Bind(const std::shared_ptr<RenderTexture>& target);
    // Copies what was drawn into the texture's pixels.
    void ReadBack(const std::shared_ptr<RenderTexture>& target);
    // Frees the framebuffers of textures that are gone.
    void Collect();

private:
    struct Target {
        std::weak_ptr<RenderTexture> texture;
        unsigned framebuffer = 0;
        unsigned color = 0;
        unsigned depth = 0;
        int width = 0;
        int height = 0;
        std::uint64_t version = 0; // of the pixels last read back or uploaded
    };
    void Destroy(Target& target);

    GpuTextureCache& m_textures;
    std::unordered_map<const RenderTexture*, Target> m_targets;
};

} // namespace tolva
