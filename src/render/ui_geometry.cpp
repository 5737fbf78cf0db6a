/*
 * Maps UI rectangles into window pixels and turns outlines into coloured, textured triangles.
 * LocalToWindow yields the affine map that InnerPixels, AppendFan and AppendRect take, so one map
 * serves every corner of a rectangle. The Append functions only add loose triangles to the end of
 * the caller's vertex list; drawing them is left to the caller. WindowToReference goes the
 * opposite way, from a window pixel to the reference canvas.
 */
#include "render/ui_geometry.hpp"

#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

Affine2D LocalToWindow(const RectTransform& rect, const Canvas& rootCanvas, Vector2 windowSize) {
    // Three points fix the whole mapping; the layout walk behind each is not cheap enough per glyph.
    // They are far apart so the axes keep their precision a couple of thousand pixels from the origin.
    constexpr float kReach = 1024.0f;
    const Vector2 o = rootCanvas.CanvasToWindow(rect.LocalToCanvas({0.0f, 0.0f}), windowSize);
    const Vector2 x = rootCanvas.CanvasToWindow(rect.LocalToCanvas({kReach, 0.0f}), windowSize);
    const Vector2 y = rootCanvas.CanvasToWindow(rect.LocalToCanvas({0.0f, kReach}), windowSize);
    // Dividing by the reach gives pixels per local unit: if the x probe lands 1536 pixels right of
    // o, ex.x is 1.5.
    return {o, (x - o) / kReach, (y - o) / kReach};
}

Vector2 WindowToReference(Vector2 windowPoint, Vector2 windowSize, float matchWidthOrHeight) {
    if (windowSize.x <= 0.0f || windowSize.y <= 0.0f) {
        return windowPoint;
    }
    const Vector2 reference = Canvas::referenceResolution;
    // Blending logarithms lets opposite ratios cancel: twice the reference width and half its
    // height at an even blend give exponents 1 and -1, hence a scale of 1.
    const float scale = std::exp2(
        Mathf::Lerp(std::log2(windowSize.x / reference.x), std::log2(windowSize.y / reference.y), matchWidthOrHeight));
    const Vector2 shown = reference * scale;
    const Vector2 offset = (windowSize - shown) * 0.5f;
    return (windowPoint - offset) / scale;
}

std::optional<PixelRect> InnerPixels(const Rect& local, const Affine2D& toWindow) {
    if (std::fabs(toWindow.ex.y) > 1e-4f || std::fabs(toWindow.ey.x) > 1e-4f) {
        return std::nullopt;
    }
    const Vector2 a = toWindow.Apply({local.xMin(), local.yMin()});
    const Vector2 b = toWindow.Apply({local.xMax(), local.yMax()});
    // Pixel i spans [i, i + 1]; one whole pixel of margin inside each edge.
    const int x0 = static_cast<int>(std::ceil(std::min(a.x, b.x))) + 1;
    // The upper bounds are exclusive: edges at 10.3 and 20.7 give x0 = 12 and x1 = 19, so columns
    // 12 to 18 count.
    const int x1 = static_cast<int>(std::floor(std::max(a.x, b.x))) - 1;
    const int y0 = static_cast<int>(std::ceil(std::min(a.y, b.y))) + 1;
    const int y1 = static_cast<int>(std::floor(std::max(a.y, b.y))) - 1;
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

UiVertex MakeUiVertex(Vector2 window, Vector2 uv, const Color& color, bool glyph) {
    // Adding 0.5 rounds to nearest before the cast cuts the fraction: 0.5 becomes 128, and 1.0
    // gives 255.5, cut to 255.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {window.x,           window.y, uv.x, uv.y, {byte(color.r), byte(color.g), byte(color.b), byte(color.a)},
            glyph ? 1.0f : 0.0f};
}

void AppendFan(std::vector<UiVertex>& out, const std::vector<Vector2>& outline, const Rect& uvRect,
               const Affine2D& toWindow, const Color& color, std::optional<Vector2> solidUv) {
    if (outline.size() < 3) {
        return;
    }
    auto uvOf = [&](Vector2 p) {
        if (solidUv) {
            return *solidUv;
        }
        // A flat uvRect would divide by zero, so that axis falls back to 0.
        const float u = uvRect.width != 0.0f ? (p.x - uvRect.x) / uvRect.width : 0.0f;
        const float v = uvRect.height != 0.0f ? (p.y - uvRect.y) / uvRect.height : 0.0f;
        return Vector2{u, v};
    };
    const UiVertex hub = MakeUiVertex(toWindow.Apply(outline[0]), uvOf(outline[0]), color);
    // An outline of n corners gives n - 2 triangles with three vertices each, so a rectangle adds
    // six.
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
        out.push_back(hub);
        out.push_back(MakeUiVertex(toWindow.Apply(outline[i]), uvOf(outline[i]), color));
        out.push_back(MakeUiVertex(toWindow.Apply(outline[i + 1]), uvOf(outline[i + 1]), color));
    }
}

void AppendRect(std::vector<UiVertex>& out, const Rect& local, const Affine2D& toWindow, const Color& color,
                std::optional<Vector2> solidUv) {
    const std::vector<Vector2> corners{{local.xMin(), local.yMin()},
                                       {local.xMax(), local.yMin()},
                                       {local.xMax(), local.yMax()},
                                       {local.xMin(), local.yMax()}};
    AppendFan(out, corners, local, toWindow, color, solidUv);
}

} // namespace tolva
