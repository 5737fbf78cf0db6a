/*
 * Keeps texture pixels as RGBA bytes and material properties as named values. Pixels may be left
 * to a painter function that runs at the first access, so each pixel access goes through Realise,
 * while Resize throws a pending painter away. Material routes "_MainTex" and "_Color" to its
 * public fields and keeps other names in one map per value type.
 */
#include "platform/graphics/material.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tolva {

namespace {
// Rounds to the nearest byte after clamping: 0.5 becomes 128, and 1.7 becomes 255.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

Texture2D::Texture2D(int width, int height, Color fill) {
    Resize(width, height, fill);
}

void Texture2D::Resize(int width, int height, Color fill) {
    // Drop a pending painter, or it would run later and paint over this fill.
    m_paint = nullptr;
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4);
    // A texture camera clears its 512 x 512 target this way every frame: convert the colour once, then
    // copy the filled part onto the rest, doubling it each time.
    const std::size_t size = m_pixels.size();
    if (size > 0) {
        std::uint8_t* out = m_pixels.data();
        out[0] = ToByte(fill.r);
        out[1] = ToByte(fill.g);
        out[2] = ToByte(fill.b);
        out[3] = ToByte(fill.a);
        // For three pixels (12 bytes) this copies 4 bytes, then the last 4; the min stops the
        // final copy at the end of the buffer.
        for (std::size_t filled = 4; filled < size; filled *= 2) {
            std::memcpy(out + filled, out, std::min(filled, size - filled));
        }
    }
    MarkChanged();
}

// Set the size first: Resize would discard the painter.
void Texture2D::PaintOnFirstUse(std::function<std::vector<std::uint8_t>()> paint) {
    m_paint = std::move(paint);
}

void Texture2D::RunPaint() const {
    // The painter is taken out before it is called, so it runs once and cannot start itself again
    // by reading this texture.
    std::vector<std::uint8_t> pixels = std::exchange(m_paint, nullptr)();
    // A result of the wrong size is dropped and the existing pixels stay, so the buffer always
    // matches width and height.
    if (pixels.size() == m_pixels.size()) {
        m_pixels = std::move(pixels);
    }
}

Color Texture2D::GetPixel(int x, int y) const {
    if (m_width == 0 || m_height == 0) {
        return Color::clear();
    }
    Realise();
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
    return Color::FromBytes(m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]);
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    // Paint first, or the pending painter would later overwrite this pixel.
    Realise();
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
    m_pixels[i] = ToByte(c.r);
    m_pixels[i + 1] = ToByte(c.g);
    m_pixels[i + 2] = ToByte(c.b);
    m_pixels[i + 3] = ToByte(c.a);
    MarkChanged();
}

void Material::SetTexture(std::string_view property, TexturePtr texture) {
    if (property == "_MainTex") {
        mainTexture = std::move(texture);
        return;
    }
    // A null texture still makes an entry, so HasProperty reports the name afterwards.
    m_textures[std::string(property)] = std::move(texture);
}

TexturePtr Material::GetTexture(std::string_view property) const {
    if (property == "_MainTex") {
        return mainTexture;
    }
    auto it = m_textures.find(property);
    return it != m_textures.end() ? it->second : nullptr;
}

void Material::SetColor(std::string_view property, const Color& c) {
    if (property == "_Color") {
        color = c;
        return;
    }
    m_colors[std::string(property)] = c;
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") {
        return color;
    }
    auto it = m_colors.find(property);
    return it != m_colors.end() ? it->second : Color::clear();
}

void Material::SetFloat(std::string_view property, float value) {
    m_floats[std::string(property)] = value;
}

float Material::GetFloat(std::string_view property, float fallback) const {
    auto it = m_floats.find(property);
    return it != m_floats.end() ? it->second : fallback;
}

bool Material::HasProperty(std::string_view property) const {
    return property == "_MainTex" || property == "_Color" || m_floats.count(property) != 0 ||
           m_colors.count(property) != 0 || m_textures.count(property) != 0;
}

} // namespace tolva
