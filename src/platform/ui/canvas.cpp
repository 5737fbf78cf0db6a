/*
 * Maps between window pixels and the reference canvas, and walks nested canvases to answer
 * questions of root, sorting and visibility. Both point conversions derive scale and viewport anew
 * from the window size passed in, so nothing is cached. The hierarchy queries climb through one
 * helper that finds the next canvas above.
 */
#include "platform/ui/canvas.hpp"

#include <cmath>

namespace tolva {

namespace {

// The search starts at the parent, so a canvas does not find itself and the loops below move up at
// each step.
Canvas* CanvasAbove(const Canvas& canvas) {
    const Transform* parent = canvas.transform() != nullptr ? canvas.transform()->parent() : nullptr;
    return parent != nullptr ? parent->gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

} // namespace

float Canvas::scaleFactor(Vector2 windowSize) const {
    // A scale of 1 keeps log2 off zero or negative sizes and gives WindowToCanvas a nonzero
    // divisor.
    if (windowSize.x <= 0.0f || windowSize.y <= 0.0f) {
        return 1.0f;
    }
    // Blending in log space keeps the scale symmetric: a window twice as wide and half as high stays at 1.
    const float logWidth = std::log2(windowSize.x / referenceResolution.x);
    const float logHeight = std::log2(windowSize.y / referenceResolution.y);
    return std::exp2(Mathf::Lerp(logWidth, logHeight, matchWidthOrHeight));
}

Rect Canvas::WindowViewport(Vector2 windowSize) const {
    const float scale = scaleFactor(windowSize);
    // At a blend of 0.5, a 3840 x 1080 window gives scale 1.41 and a viewport 1527 high, so y is
    // about -224 and the canvas overhangs the window.
    const Vector2 size = referenceResolution * scale;
    return {(windowSize.x - size.x) * 0.5f, (windowSize.y - size.y) * 0.5f, size.x, size.y};
}

Vector2 Canvas::WindowToCanvas(Vector2 windowPoint, Vector2 windowSize) const {
    const Rect viewport = WindowViewport(windowSize);
    const float scale = scaleFactor(windowSize);
    return {(windowPoint.x - viewport.x) / scale, (windowPoint.y - viewport.y) / scale};
}

Vector2 Canvas::CanvasToWindow(Vector2 canvasPoint, Vector2 windowSize) const {
    const Rect viewport = WindowViewport(windowSize);
    const float scale = scaleFactor(windowSize);
    return {viewport.x + canvasPoint.x * scale, viewport.y + canvasPoint.y * scale};
}

bool Canvas::isRootCanvas() const {
    return CanvasAbove(*this) == nullptr;
}

template <class Self>
Self* Canvas::RootOf(Self& self) {
    Self* canvas = &self;
    while (Canvas* above = CanvasAbove(*canvas)) {
        canvas = above;
    }
    return canvas;
}

template <class Self>
Self* Canvas::SortingOf(Self& self) {
    Self* canvas = &self;
    while (!canvas->overrideSorting) {
        Canvas* above = CanvasAbove(*canvas);
        if (above == nullptr) {
            break;
        }
        canvas = above;
    }
    return canvas;
}

// The bodies live here while the header's inline accessors call them, so other translation units
// link only with these instantiations.
template Canvas* Canvas::RootOf(Canvas&);
template const Canvas* Canvas::RootOf(const Canvas&);
template Canvas* Canvas::SortingOf(Canvas&);
template const Canvas* Canvas::SortingOf(const Canvas&);

bool Canvas::isVisible() const {
    if (!isActiveAndEnabled()) {
        return false;
    }
    for (const Canvas* above = CanvasAbove(*this); above != nullptr; above = CanvasAbove(*above)) {
        if (!above->enabled()) {
            return false;
        }
    }
    return true;
}

} // namespace tolva
