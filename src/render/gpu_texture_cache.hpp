#pragma once

// Textures on the GPU, uploaded once and again only when their version changes.

#include "platform/graphics/material.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tolva {

// The next mip level of an RGBA8 image: `width` and `height` halved (rounded down, at least 1), each texel
// the rounded mean of the block of 2 or 3 texels a side it covers, so an odd last row or column is kept.
std::vector<std::uint8_t> HalveImage(const std::uint8_t* pixels, int width, int height);

class GpuTextureCache {
public:
    GpuTextureCache();
    ~GpuTextureCache();
    GpuTextureCache(const GpuTextureCache&) = delete;
    GpuTextureCache& operator=(const GpuTextureCache&) = delete;

    // The GL texture of `texture`, uploaded now if new or changed; the 1x1 white texture for none.
    unsigned Get(const TexturePtr& texture);
    unsigned white() const { return m_white; }
    // Says that `id` (owned elsewhere, a render target's colour buffer) already holds the texture's
    // current pixels, so showing it needs no upload. A later change to the pixels ends the loan.
    void Lend(const TexturePtr& texture, unsigned id);
    // The lender is deleting `id`: textures shown from it are uploaded from their pixels again.
    void Revoke(unsigned id);
    void Collect(std::uint64_t frame);
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::weak_ptr<Texture2D> texture;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        unsigned id = 0;
        bool borrowed = false;
    };
    std::unordered_map<const Texture2D*, Entry> m_entries;
    std::uint64_t m_frame = 0;
    unsigned m_white = 0;
};

// Uploads RGBA8 pixels (rows bottom-up) into `id`, creating it when 0, with mipmaps. Returns the id.
unsigned UploadTexture(unsigned id, int width, int height, const std::uint8_t* pixels);

} // namespace tolva
