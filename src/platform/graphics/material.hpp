#pragma once

// Materials and textures. A material is a value: each renderer (and each UI image) owns its material
// instances, so copying an object copies its materials, and a change to one copy stays with it.

#include "platform/core/math.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// RGBA8 pixels, rows from the bottom up as the renderer uploads them.
class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, Color fill = Color::white());

    std::string name;
    int width() const { return m_width; }
    int height() const { return m_height; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    std::vector<std::uint8_t>& pixels() {
        Realise();
        return m_pixels;
    }
    const std::vector<std::uint8_t>& pixels() const {
        Realise();
        return m_pixels;
    }
    void Resize(int width, int height, Color fill = Color::clear());
    // Leaves the pixels to `paint` (width x height RGBA8, rows as pixels() holds them), made the first
    // time anything reads or writes them: a texture nothing draws, as in a headless run, is never painted.
    void PaintOnFirstUse(std::function<std::vector<std::uint8_t>()> paint);
    bool painted() const { return !m_paint; }
    // Bumped on every change so the renderer re-uploads.
    std::uint64_t version() const { return m_version; }
    void MarkChanged() { ++m_version; }

private:
    void Realise() const {
        if (m_paint) {
            RunPaint();
        }
    }
    void RunPaint() const;

    int m_width = 0;
    int m_height = 0;
    mutable std::vector<std::uint8_t> m_pixels;
    mutable std::function<std::vector<std::uint8_t>()> m_paint;
    std::uint64_t m_version = 1;
};

using TexturePtr = std::shared_ptr<Texture2D>;

class Material {
public:
    Material() = default;
    explicit Material(std::string materialName, Color c = Color::white())
        : name(std::move(materialName)), color(c) {}

    std::string name;
    // The shader family the renderer uses: "Standard" (lit), "Unlit", "Sky", "UI", "Blur", "Particle".
    std::string shader = "Standard";
    Color color = Color::white();
    TexturePtr mainTexture;
    bool transparent = false;

    // Named properties. "_MainTex" and "_Color" map to mainTexture and color.
    void SetTexture(std::string_view property, TexturePtr texture);
    TexturePtr GetTexture(std::string_view property) const;
    void SetColor(std::string_view property, const Color& c);
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property, float fallback = 0.0f) const;
    bool HasProperty(std::string_view property) const;

private:
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, Color, std::less<>> m_colors;
    std::map<std::string, TexturePtr, std::less<>> m_textures;
};

} // namespace tolva
