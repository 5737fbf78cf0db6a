#pragma once

// The placement of user-interface objects: a rectangle held by anchors in its parent's rectangle.
//
// Canvas pixels are those of the 1920 x 1080 reference canvas, origin bottom left, y up. A top-level
// UI object (one whose parent is not a RectTransform) is laid out in the reference canvas; the object
// that carries the outermost Canvas always covers the whole reference canvas. UI objects are placed by
// their anchors and anchoredPosition: the Transform's local position plays no part in the layout, while
// its local scale (x, y) and its rotation about z do.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <array>

namespace tolva {

// The usual anchor presets: a point of the parent, or a stretch along one or both axes.
enum class AnchorPreset {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
    TopStretch,
    MiddleStretch,
    BottomStretch,
    StretchLeft,
    StretchCenter,
    StretchRight,
    StretchAll,
};

enum class RectEdge { Left, Right, Top, Bottom };
enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Transform {
public:
    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    // Corners of the anchor rectangle, as fractions of the parent's rectangle.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    // The point of this rectangle that anchoredPosition places, and that scale and rotation turn about.
    Vector2 pivot{0.5f, 0.5f};
    // Offset of the pivot from the anchor point that the pivot picks inside the anchor rectangle.
    Vector2 anchoredPosition;
    // Size beyond the anchor rectangle (the size itself when both anchors are one point).
    Vector2 sizeDelta{100.0f, 100.0f};

    // Offsets of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 value);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 value);

    // The rectangle in its own space, relative to the pivot.
    Rect rect() const;
    // The rectangle of the parent in the parent's own space (the reference canvas for a top-level object).
    Rect parentRect() const;
    // The axis-aligned bounds of the rectangle in canvas pixels.
    Rect GetWorldRect() const;
    // Corners in canvas pixels: bottom left, top left, top right, bottom right.
    std::array<Vector2, 4> GetWorldCorners() const;
    Vector2 LocalToCanvas(Vector2 local) const;
    // False when the rectangle is squashed flat (a scale of 0), so no point maps back.
    bool CanvasToLocal(Vector2 canvasPoint, Vector2& local) const;
    bool ContainsCanvasPoint(Vector2 canvasPoint) const;

    // Fills the parent: anchors at its corners, no offsets.
    void Stretch();
    // Moves the anchors to a preset; the pivot follows for the axes that do not stretch.
    void SetAnchor(AnchorPreset preset, bool setPivot = true);
    // Sets the size along one axis, keeping the anchors (a stretched axis gets it through sizeDelta).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors to one edge of the parent and places the rectangle `inset` pixels inside it, `size` wide.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
};

} // namespace tolva
