#pragma once

// From the UI model's rectangles to window pixels, and the triangles that draw them.

#include "platform/core/math.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace tolva {

class Canvas;
class RectTransform;

// x' = origin + ex * x + ey * y: a rectangle's local space (its pivot at 0) seen in window pixels.
struct Affine2D {
    Vector2 origin;
    Vector2 ex{1.0f, 0.0f};
    Vector2 ey{0.0f, 1.0f};

    Vector2 Apply(Vector2 p) const { return origin + ex * p.x + ey * p.y; }
    // Window pixels per local unit along x, for the size of text drawn in the rectangle.
    float scaleX() const { return ex.magnitude(); }
    float scaleY() const { return ey.magnitude(); }
};

// Window pixels of a UI object's local space, under the root canvas that shows it. The window is given
// in pixels, origin bottom left.
Affine2D LocalToWindow(const RectTransform& rect, const Canvas& rootCanvas, Vector2 windowSize);

// A window pixel (origin bottom left) as a point of the 1920 x 1080 reference canvas, for a canvas that
// blends width and height by `matchWidthOrHeight` as Canvas does.
Vector2 WindowToReference(Vector2 windowPoint, Vector2 windowSize, float matchWidthOrHeight);

// Whole window pixels, origin bottom left: columns x .. x + width - 1, rows y .. y + height - 1.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The pixels a rectangle drawn upright is sure to paint: those one pixel or more inside its edges, so
// no pixel the rasteriser's edge rules might leave out is counted. None when it is turned or too thin.
std::optional<PixelRect> InnerPixels(const Rect& local, const Affine2D& toWindow);

struct UiVertex {
    float x, y; // window pixels
    float u, v;
    std::uint8_t rgba[4];
    float glyph; // 0: the sprite texture, 1: coverage from the glyph atlas
};

UiVertex MakeUiVertex(Vector2 window, Vector2 uv, const Color& color, bool glyph = false);

// Triangles of a fill outline that a fan from its first corner covers (the UI model's fill polygons
// are all such outlines: rectangles, and radial sweeps that start at their centre). Texture
// coordinates come from where each corner lies in `uvRect`, so a half-filled bar shows half its sprite.
// A plain colour (no sprite) passes `solidUv`, one texel of white, for every corner instead.
void AppendFan(std::vector<UiVertex>& out, const std::vector<Vector2>& outline, const Rect& uvRect,
               const Affine2D& toWindow, const Color& color, std::optional<Vector2> solidUv = std::nullopt);

// A rectangle in local space with the whole sprite (uv 0..1) on it.
void AppendRect(std::vector<UiVertex>& out, const Rect& local, const Affine2D& toWindow, const Color& color,
                std::optional<Vector2> solidUv = std::nullopt);

} // namespace tolva
