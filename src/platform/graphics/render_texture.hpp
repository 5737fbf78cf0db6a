#pragma once

// An off-screen colour target that a camera draws into. Its pixels live in a Texture2D, so a material or
// a UI image can show it directly and game code can read it back headless as well as windowed.

#include "platform/core/math.hpp"
#include "platform/graphics/material.hpp"

#include <string>

namespace tolva {

enum class RenderTextureFormat { ARGB32, Default };

class RenderTexture {
public:
    // The largest side we allocate; a bigger request is clamped (and logged) rather than eating the memory.
    static constexpr int kMaxSide = 8192;

    // Sides below 1 become 1 and sides above kMaxSide become kMaxSide, with a warning. The colour starts
    // transparent black until a camera draws into it.
    RenderTexture(int width, int height, int depthBits = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    std::string name;

    int width() const { return m_color->width(); }
    int height() const { return m_color->height(); }
    int depth() const { return m_depthBits; }
    RenderTextureFormat format() const { return m_format; }

    // The colour buffer, RGBA8 with rows from the bottom up like every Texture2D.
    const TexturePtr& texture() const { return m_color; }

    // Fills the whole colour buffer.
    void Clear(const Color& color);

    // Copies the pixels of `source` (in pixels, lower-left origin) into `destination` with its lower-left
    // corner at (destX, destY). What falls outside either texture is left out with a warning; returns
    // whether the whole rectangle was copied.
    bool ReadPixels(const Rect& source, Texture2D& destination, int destX = 0, int destY = 0) const;

private:
    TexturePtr m_color;
    int m_depthBits;
    RenderTextureFormat m_format;
};

} // namespace tolva
