#include "content/textures.hpp"

#include "platform/io/log.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace tolva {

namespace {

using Painter = std::function<Color(float u, float v)>;

// Paints each texel as the average of samples x samples points inside it, so hard-edged patterns
// (stripes, chevrons, checks) come out with smooth edges instead of stair-steps that shimmer. The
// painting waits until the texture is first drawn: a headless run never pays for it.
TexturePtr Paint(std::string name, int width, int height, Painter painter, int samples = 1) {
    auto texture = std::make_shared<Texture2D>(width, height);
    texture->name = std::move(name);
    texture->PaintOnFirstUse([width, height, samples, painter = std::move(painter)] {
        Texture2D canvas(width, height);
        const float weight = 1.0f / static_cast<float>(samples * samples);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Color sum(0.0f, 0.0f, 0.0f, 0.0f);
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / samples) /
                                        static_cast<float>(width);
                        const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / samples) /
                                        static_cast<float>(height);
                        const Color c = painter(u, v);
                        sum = Color(sum.r + c.r * weight, sum.g + c.g * weight, sum.b + c.b * weight,
                                    sum.a + c.a * weight);
                    }
                }
                canvas.SetPixel(x, y, sum);
            }
        }
        return std::move(canvas.pixels());
    });
    return texture;
}

float SmoothStep(float edge0, float edge1, float x) {
    const float t = Mathf::Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Diagonal stripes over a vertical gradient: the backdrop of every menu.
Color MenuBackdrop(float u, float v) {
    const Color top = Color::FromBytes(24, 118, 232);
    const Color bottom = Color::FromBytes(10, 34, 96);
    Color c = Color::Lerp(bottom, top, v);
    const float stripe = std::fmod(u * 9.0f + v * 5.0f, 1.0f);
    if (stripe < 0.18f) {
        c = Color::Lerp(c, Color::FromBytes(60, 170, 255), 0.35f);
    }
    c.a = 1.0f;
    return c;
}

// A round badge with a checkered ring and a star burst: the splash image.
Color SplashBadge(float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
    const float angle = std::atan2(dy, dx);
    if (r > 1.0f) {
        return Color::clear();
    }
    const float edge = 1.0f - SmoothStep(0.96f, 1.0f, r);
    if (r > 0.82f) {
        const bool check = (static_cast<int>((angle + Mathf::PI) / (2.0f * Mathf::PI) * 32.0f) % 2) == 0;
        Color ring = check ? Color::white() : Color::FromBytes(20, 20, 20);
        ring.a = edge;
        return ring;
    }
    const float burst = 0.5f + 0.5f * std::cos(angle * 12.0f);
    Color core = Color::Lerp(Color::FromBytes(255, 112, 24), Color::FromBytes(255, 204, 0), burst * (1.0f - r));
    core = Color::Lerp(core, Color::FromBytes(232, 36, 72), SmoothStep(0.55f, 0.82f, r));
    core.a = 1.0f;
    return core;
}

Color Coin(float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
    if (r > 1.0f) {
        return Color::clear();
    }
    Color c = Color::Lerp(Color::FromBytes(255, 226, 80), Color::FromBytes(214, 150, 0), r);
    if (r > 0.8f) {
        c = Color::FromBytes(180, 120, 0);
    }
    if (r < 0.45f && std::fabs(dx) < 0.08f) {
        c = Color::FromBytes(255, 246, 170);
    }
    c.a = 1.0f - SmoothStep(0.95f, 1.0f, r);
    return c;
}

// Asphalt with a dashed centre line and white edge lines; v runs along the road.
Color Road(float u, float v) {
    const float grain = 0.5f + 0.5f * std::sin(u * 311.0f + v * 173.0f) * std::sin(u * 97.0f - v * 251.0f);
    Color c = Color::Lerp(Color::FromBytes(58, 60, 68), Color::FromBytes(72, 74, 82), grain);
    if (u < 0.04f || u > 0.96f) {
        c = Color::white();
    } else if (std::fabs(u - 0.5f) < 0.015f && std::fmod(v * 4.0f, 1.0f) < 0.5f) {
        c = Color::FromBytes(255, 204, 0);
    }
    return c;
}

// Red and white kerb blocks.
Color Kerb(float, float v) {
    return std::fmod(v * 8.0f, 1.0f) < 0.5f ? Color::FromBytes(232, 36, 72) : Color::white();
}

// Yellow and black warning chevrons for ramps and hurdles.
Color Hazard(float u, float v) {
    return std::fmod(u * 4.0f + v * 4.0f, 1.0f) < 0.5f ? Color::FromBytes(255, 204, 0) : Color::FromBytes(24, 24, 24);
}

Color Checker(float u, float v) {
    const bool a = static_cast<int>(u * 8.0f) % 2 == 0;
    const bool b = static_cast<int>(v * 8.0f) % 2 == 0;
    return a == b ? Color::white() : Color::FromBytes(16, 16, 16);
}

Color Grass(float u, float v) {
    const float n = 0.5f + 0.5f * std::sin(u * 157.0f) * std::cos(v * 211.0f);
    return Color::Lerp(Color::FromBytes(70, 150, 50), Color::FromBytes(98, 180, 64), n);
}

// Value noise on a lattice of `cells` a side that wraps at the texture's edge, so the texture tiles.
float TiledNoise(float u, float v, int cells, unsigned seed) {
    const auto lattice = [cells, seed](int x, int y) {
        unsigned h = static_cast<unsigned>((x % cells + cells) % cells) * 73856093u ^
                     static_cast<unsigned>((y % cells + cells) % cells) * 19349663u ^ seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xffffu) / 65535.0f;
    };
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = SmoothStep(0.0f, 1.0f, x - static_cast<float>(x0));
    const float fy = SmoothStep(0.0f, 1.0f, y - static_cast<float>(y0));
    const float top = lattice(x0, y0) + (lattice(x0 + 1, y0) - lattice(x0, y0)) * fx;
    const float bottom = lattice(x0, y0 + 1) + (lattice(x0 + 1, y0 + 1) - lattice(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Clouds seen from above: soft white billows with gaps of clear sky between them, tiling.
Color Clouds(float u, float v) {
    const float n = 0.5f * TiledNoise(u, v, 4, 1) + 0.3f * TiledNoise(u, v, 8, 2) + 0.2f * TiledNoise(u, v, 16, 3);
    Color c = Color::Lerp(Color::FromBytes(214, 222, 236), Color::white(), SmoothStep(0.45f, 0.8f, n));
    c.a = SmoothStep(0.38f, 0.62f, n);
    return c;
}

// HUD icons: white on clear, so each control tints them with its own colour.

// A fat arrow pointing right, with a soft edge.
Color ArrowRight(float u, float v) {
    const float dy = std::fabs(v - 0.5f);
    float inside = 0.0f;
    if (u > 0.22f && u < 0.82f) {
        // The head: a triangle from u 0.46 to the tip; the shaft: a bar behind it.
        const float head = (0.82f - u) * 1.05f - dy;
        const float shaft = (u < 0.50f) ? 0.13f - dy : -1.0f;
        inside = std::fmax(head * (u >= 0.46f ? 1.0f : 0.0f), shaft);
    }
    Color c = Color::white();
    c.a = SmoothStep(0.0f, 0.02f, inside);
    return c;
}

Color ArrowLeft(float u, float v) {
    return ArrowRight(1.0f - u, v);
}

// A pedal: a rounded plate with ribs across it.
Color Pedal(float u, float v) {
    const float dx = std::fmax(std::fabs(u - 0.5f) - 0.32f, 0.0f);
    const float dy = std::fmax(std::fabs(v - 0.5f) - 0.38f, 0.0f);
    const float corner = std::sqrt(dx * dx + dy * dy);
    if (corner > 0.1f) {
        return Color::clear();
    }
    Color c = Color::white();
    const bool rib = std::fabs(u - 0.5f) < 0.3f && std::fabs(v - 0.5f) < 0.36f && std::fmod(v * 10.0f, 1.0f) < 0.35f;
    if (rib) {
        c = Color::FromBytes(150, 150, 150);
    }
    c.a = 1.0f - SmoothStep(0.085f, 0.1f, corner);
    return c;
}

// A steering wheel seen from the driver's seat: rim, three spokes, hub, and a top marker.
Color SteeringWheel(float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
    const float angle = std::atan2(dy, dx);
    const bool rim = r > 0.78f && r < 0.98f;
    const bool hub = r < 0.26f;
    // Spokes to the left, the right and straight down.
    const bool sideSpoke = std::fabs(dy) < 0.05f && r < 0.8f;
    const bool lowSpoke = std::fabs(dx) < 0.05f && dy < 0.0f && r < 0.8f;
    const bool marker = rim && std::fabs(angle - Mathf::PI * 0.5f) < 0.12f;
    if (marker) {
        return Color::FromBytes(255, 204, 0);
    }
    if (rim || hub || sideSpoke || lowSpoke) {
        Color c = rim ? Color::white() : Color::FromBytes(220, 220, 220);
        c.a = 1.0f - SmoothStep(0.96f, 0.98f, r);
        return c;
    }
    return Color::clear();
}

// A flame: a teardrop, yellow at the core and orange at the edge.
Color NitroFlame(float u, float v) {
    const float dx = (u - 0.5f) / std::fmax(0.05f, 0.42f * std::sqrt(std::fmax(0.0f, 1.0f - v)) * (0.4f + v));
    const float edge = std::fabs(dx);
    if (v < 0.05f || v > 0.95f || edge > 1.0f) {
        return Color::clear();
    }
    Color c = Color::Lerp(Color::FromBytes(255, 240, 120), Color::FromBytes(255, 96, 16), edge);
    c.a = 1.0f - SmoothStep(0.85f, 1.0f, edge);
    return c;
}

struct Recipe {
    int width;
    int height;
    Color (*painter)(float, float);
    int samples = 1; // per texel side; more for hard edges
};

const std::map<std::string, Recipe, std::less<>>& Recipes() {
    static const std::map<std::string, Recipe, std::less<>> recipes = {
        {"menu_backdrop", {256, 144, MenuBackdrop}},
        {"splash_badge", {256, 256, SplashBadge}},
        {"coin", {64, 64, Coin}},
        // Sized for the chase camera's distance: a ramp's chevrons and the road's lines stay crisp there.
        {"road", {256, 256, Road, 2}},
        {"kerb", {32, 256, Kerb, 4}},
        {"hazard", {256, 256, Hazard, 4}},
        {"checker", {128, 128, Checker, 4}},
        {"grass", {128, 128, Grass}},
        {"clouds", {256, 256, Clouds}},
        {"ui_arrow_left", {64, 64, ArrowLeft}},
        {"ui_arrow_right", {64, 64, ArrowRight}},
        {"ui_pedal", {64, 96, Pedal}},
        {"ui_steering_wheel", {256, 256, SteeringWheel}},
        {"ui_nitro", {64, 96, NitroFlame}},
    };
    return recipes;
}

} // namespace

void Textures::PaintAll() {
    for (const auto& entry : Recipes()) {
        Get(entry.first)->pixels();
    }
}

TexturePtr Textures::Get(std::string_view name) {
    static std::map<std::string, TexturePtr, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    const auto& recipes = Recipes();
    TexturePtr texture;
    if (auto it = recipes.find(name); it != recipes.end()) {
        texture = Paint(std::string(name), it->second.width, it->second.height,
                        [painter = it->second.painter](float u, float v) { return painter(u, v); },
                        it->second.samples);
    } else {
        Debug::LogWarning("no texture named '" + std::string(name) + "'");
        texture = std::make_shared<Texture2D>(4, 4);
    }
    cache.emplace(std::string(name), texture);
    return texture;
}

} // namespace tolva
