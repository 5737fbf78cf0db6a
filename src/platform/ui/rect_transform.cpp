/*
 * Works out where a UI rectangle lies on the canvas from its anchors, pivot, size, rotation and
 * scale. ComputeLayout climbs the chain of parent RectTransforms to a root canvas or the reference
 * rectangle and composes the maps on the way back; rect, the corner queries and the point
 * conversions go through it. Nothing is cached, so a changed field shows in the next query, and
 * each query costs a walk up the tree. The setters only rewrite anchors, pivot, position and size.
 */
#include "platform/ui/rect_transform.hpp"

#include "platform/ui/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tolva {

namespace {

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The product applies o first, then this map.
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    static Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    // Scale comes first, then the turn: at 90 degrees with scale (2, 1), (1, 0) goes to (0, 2).
    static Affine2 RotateScale(float degrees, Vector2 scale) {
        const float r = degrees * Mathf::Deg2Rad;
        const float cs = std::cos(r);
        const float sn = std::sin(r);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, 0, 0};
    }
};

struct Layout {
    Affine2 toCanvas; // from the rectangle's own space (pivot at the origin) to canvas pixels
    Rect local;       // the rectangle in its own space
};

constexpr Rect kReferenceRect{0.0f, 0.0f, Canvas::referenceResolution.x, Canvas::referenceResolution.y};

bool CoversReferenceCanvas(const RectTransform& rt) {
    const Canvas* canvas = rt.gameObject() != nullptr ? rt.gameObject()->GetComponent<Canvas>() : nullptr;
    return canvas != nullptr && canvas->isRootCanvas();
}

Rect RectAroundPivot(Vector2 size, Vector2 pivot) {
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Layout ComputeLayout(const RectTransform& rt) {
    if (CoversReferenceCanvas(rt)) {
        // A root canvas fills the reference size whatever its own anchors, size, position, turn or
        // scale say; only its pivot counts.
        const Vector2 size = Canvas::referenceResolution;
        const Vector2 pivotAt{rt.pivot.x * size.x, rt.pivot.y * size.y};
        return {Affine2::Translate(pivotAt), RectAroundPivot(size, rt.pivot)};
    }
    Affine2 parentToCanvas;
    Rect parent = kReferenceRect;
    // A parent of another transform type ends the climb, and its own position and scale are not
    // applied.
    if (const auto* parentRect = dynamic_cast<const RectTransform*>(rt.parent())) {
        const Layout outer = ComputeLayout(*parentRect);
        parentToCanvas = outer.toCanvas;
        parent = outer.local;
    }
    // Anchors are fractions of the parent's rectangle in the parent's space. With x at -960 and
    // width 1920, anchors 0.25 and 0.75 give -480 and 480; a sizeDelta of -20 makes the width 940,
    // and at pivot 0.5 the pivot lands at 0 plus anchoredPosition.
    const Vector2 anchorLow{parent.x + rt.anchorMin.x * parent.width, parent.y + rt.anchorMin.y * parent.height};
    const Vector2 anchorHigh{parent.x + rt.anchorMax.x * parent.width, parent.y + rt.anchorMax.y * parent.height};
    const Vector2 anchorSpan = anchorHigh - anchorLow;
    const Vector2 size = anchorSpan + rt.sizeDelta;
    const Vector2 pivotAt =
        anchorLow + Vector2{anchorSpan.x * rt.pivot.x, anchorSpan.y * rt.pivot.y} + rt.anchoredPosition;
    const Vector3 scale = rt.localScale();
    const float turn = rt.localEulerAngles().z;
    // Turning and scaling happen about the pivot because the move to pivotAt comes after them.
    const Affine2 local = Affine2::Translate(pivotAt) * Affine2::RotateScale(turn, {scale.x, scale.y});
    return {parentToCanvas * local, RectAroundPivot(size, rt.pivot)};
}

} // namespace

// Distance from the lower-left anchor corner to the rectangle's lower-left corner; the anchor span
// cancels out.
Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - Vector2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

void RectTransform::SetOffsetMin(Vector2 value) {
    // The opposite corner stays put. With sizeDelta 100, position 0 and pivot 0.5, moving
    // offsetMin from -50 to -30 gives sizeDelta 80 and position 10, so offsetMax is still 50.
    const Vector2 change = value - offsetMin();
    sizeDelta -= change;
    anchoredPosition += Vector2{change.x * (1.0f - pivot.x), change.y * (1.0f - pivot.y)};
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Vector2{sizeDelta.x * (1.0f - pivot.x), sizeDelta.y * (1.0f - pivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 value) {
    // Mirrors SetOffsetMin: the position moves by the pivot's share, which leaves offsetMin
    // unchanged.
    const Vector2 change = value - offsetMax();
    sizeDelta += change;
    anchoredPosition += Vector2{change.x * pivot.x, change.y * pivot.y};
}

Rect RectTransform::rect() const {
    return ComputeLayout(*this).local;
}

Rect RectTransform::parentRect() const {
    if (const auto* parentRectTransform = dynamic_cast<const RectTransform*>(parent())) {
        return parentRectTransform->rect();
    }
    return kReferenceRect;
}

std::array<Vector2, 4> RectTransform::GetWorldCorners() const {
    const Layout layout = ComputeLayout(*this);
    const Rect& r = layout.local;
    return {layout.toCanvas.Apply({r.xMin(), r.yMin()}), layout.toCanvas.Apply({r.xMin(), r.yMax()}),
            layout.toCanvas.Apply({r.xMax(), r.yMax()}), layout.toCanvas.Apply({r.xMax(), r.yMin()})};
}

// Axis-aligned bounds: a 100 x 100 rectangle turned by 45 degrees reports about 141 x 141.
Rect RectTransform::GetWorldRect() const {
    const std::array<Vector2, 4> corners = GetWorldCorners();
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    for (const Vector2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Vector2 RectTransform::LocalToCanvas(Vector2 local) const {
    return ComputeLayout(*this).toCanvas.Apply(local);
}

bool RectTransform::CanvasToLocal(Vector2 canvasPoint, Vector2& local) const {
    const Affine2 m = ComputeLayout(*this).toCanvas;
    const float det = m.a * m.d - m.b * m.c;
    // A scale of 0 on either axis, here or in a parent rectangle, flattens the map, so there is no
    // inverse and local stays unwritten.
    if (std::fabs(det) < 1e-12f) {
        return false;
    }
    const float x = canvasPoint.x - m.tx;
    const float y = canvasPoint.y - m.ty;
    local = {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
    return true;
}

bool RectTransform::ContainsCanvasPoint(Vector2 canvasPoint) const {
    const Layout layout = ComputeLayout(*this);
    Vector2 local;
    // Testing in the rectangle's own space makes turned rectangles hit by their true shape; the &&
    // keeps local from being read unless it was written.
    return CanvasToLocal(canvasPoint, local) && layout.local.Contains(local);
}

void RectTransform::Stretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

void RectTransform::SetAnchor(AnchorPreset preset, bool setPivot) {
    // Each preset is a horizontal and a vertical choice: a point (0, 0.5, 1) or a stretch (-1), in
    // the order of AnchorPreset.
    constexpr float kStretch = -1.0f;
    constexpr Vector2 kPresets[] = {
        {0.0f, 1.0f},     {0.5f, 1.0f},     {1.0f, 1.0f},     {0.0f, 0.5f},         {0.5f, 0.5f},     {1.0f, 0.5f},
        {0.0f, 0.0f},     {0.5f, 0.0f},     {1.0f, 0.0f},     {kStretch, 1.0f},     {kStretch, 0.5f}, {kStretch, 0.0f},
        {0.0f, kStretch}, {0.5f, kStretch}, {1.0f, kStretch}, {kStretch, kStretch},
    };
    // The table is indexed by the enum, so StretchAll has to stay last.
    static_assert(std::size(kPresets) == static_cast<std::size_t>(AnchorPreset::StretchAll) + 1);
    const Vector2 choice = kPresets[static_cast<std::size_t>(preset)];
    const float h = choice.x;
    const float v = choice.y;
    // A stretched axis keeps its pivot even when setPivot is true.
    if (h == kStretch) {
        anchorMin.x = 0.0f;
        anchorMax.x = 1.0f;
    } else {
        anchorMin.x = anchorMax.x = h;
        if (setPivot) {
            pivot.x = h;
        }
    }
    if (v == kStretch) {
        anchorMin.y = 0.0f;
        anchorMax.y = 1.0f;
    } else {
        anchorMin.y = anchorMax.y = v;
        if (setPivot) {
            pivot.y = v;
        }
    }
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    const Rect parent = parentRect();
    if (axis == RectAxis::Horizontal) {
        // Solves size = anchor span + sizeDelta: anchors 0 and 1 in a parent 1920 wide need -1420
        // for a size of 500.
        sizeDelta.x = size - parent.width * (anchorMax.x - anchorMin.x);
    } else {
        sizeDelta.y = size - parent.height * (anchorMax.y - anchorMin.y);
    }
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    const bool horizontal = edge == RectEdge::Left || edge == RectEdge::Right;
    const bool farEdge = edge == RectEdge::Right || edge == RectEdge::Top;
    const float anchor = farEdge ? 1.0f : 0.0f;
    if (horizontal) {
        anchorMin.x = anchorMax.x = anchor;
        sizeDelta.x = size;
        // For the right edge, inset 10, size 100 and pivot 0.5 give -60, which puts that edge at
        // -10 from the anchor.
        anchoredPosition.x = farEdge ? -inset - size * (1.0f - pivot.x) : inset + size * pivot.x;
    } else {
        anchorMin.y = anchorMax.y = anchor;
        sizeDelta.y = size;
        anchoredPosition.y = farEdge ? -inset - size * (1.0f - pivot.y) : inset + size * pivot.y;
    }
}

} // namespace tolva
