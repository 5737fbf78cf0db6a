/*
 * Keeps a colour target's pixels in a shared Texture2D and copies rectangles out of them. Sides
 * are clamped before the allocation, and Clear refills the same Texture2D, so holders of texture()
 * keep seeing the current pixels. ReadPixels checks both buffers, rounds and clips the rectangle,
 * then copies it row by row; both textures store rows bottom-up, so nothing is flipped.
 */
#include "platform/graphics/render_texture.hpp"

#include "platform/io/log.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tolva {

namespace {

int ClampSide(int side, const char* which) {
    if (side < 1 || side > RenderTexture::kMaxSide) {
        const int clamped = std::clamp(side, 1, RenderTexture::kMaxSide);
        Debug::LogWarning(std::string("RenderTexture: ") + which + " " + std::to_string(side) +
                          " is out of range, using " + std::to_string(clamped));
        return clamped;
    }
    return side;
}

// Code can reach a texture's pixel vector directly; never copy past the end of one that was resized by hand.
bool HasConsistentPixels(const Texture2D& texture) {
    return texture.pixels().size() ==
           static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height()) * 4;
}

// x and y must already lie inside the texture, since a negative value would wrap to a huge offset.
// In a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
std::size_t ByteOffset(const Texture2D& texture, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width()) + static_cast<std::size_t>(x)) * 4;
}

} // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : m_color(std::make_shared<Texture2D>(ClampSide(width, "width"), ClampSide(height, "height"), Color::clear())),
      m_depthBits(depthBits), m_format(format) {}

void RenderTexture::Clear(const Color& color) {
    // Resizing to the same size refills in place without reallocating.
    m_color->Resize(m_color->width(), m_color->height(), color);
}

bool RenderTexture::ReadPixels(const Rect& source, Texture2D& destination, int destX, int destY) const {
    if (!HasConsistentPixels(*m_color) || !HasConsistentPixels(destination)) {
        Debug::LogError("ReadPixels: a texture's pixel buffer does not match its size; nothing is copied");
        return false;
    }
    const int srcX = static_cast<int>(std::lround(source.x));
    const int srcY = static_cast<int>(std::lround(source.y));
    // The size is rounded apart from the origin, and lround takes halves away from zero: x 0.5
    // with width 1.5 covers columns 1 and 2.
    const int wantW = static_cast<int>(std::lround(source.width));
    const int wantH = static_cast<int>(std::lround(source.height));

    // Clip the request against the source, then against the destination, keeping the two aligned.
    int x0 = std::max(srcX, 0);
    int y0 = std::max(srcY, 0);
    int x1 = std::min(srcX + wantW, width());
    int y1 = std::min(srcY + wantH, height());
    // srcX - destX is the source column that lands on destination column 0. With srcX -2, width
    // 10, destX 0, a source at least 8 wide and a destination 6 wide, x0 is 0 and x1 drops from 8
    // to 4, so source columns 0 to 3 land on columns 2 to 5.
    x0 = std::max(x0, srcX - destX);
    y0 = std::max(y0, srcY - destY);
    x1 = std::min(x1, srcX - destX + destination.width());
    y1 = std::min(y1, srcY - destY + destination.height());

    const bool whole = wantW > 0 && wantH > 0 && x0 == srcX && y0 == srcY && x1 == srcX + wantW && y1 == srcY + wantH;
    if (!whole) {
        Debug::LogWarning("ReadPixels: the rectangle (" + std::to_string(srcX) + ", " + std::to_string(srcY) + ", " +
                          std::to_string(wantW) + ", " + std::to_string(wantH) +
                          ") is not inside both textures; only the overlap is copied");
    }
    // No overlap, or an empty request: the destination is neither written nor marked as changed.
    if (x1 <= x0 || y1 <= y0) {
        return false;
    }
    const auto& from = m_color->pixels();
    auto& to = destination.pixels();
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (int y = y0; y < y1; ++y) {
        std::memcpy(to.data() + ByteOffset(destination, x0 - srcX + destX, y - srcY + destY),
                    from.data() + ByteOffset(*m_color, x0, y), rowBytes);
    }
    destination.MarkChanged();
    return whole;
}

} // namespace tolva
