#pragma once

// The root of a user-interface tree. The UI is laid out on a 1920 x 1080 reference canvas; the window
// shows that canvas scaled uniformly, so every screen keeps the reference aspect.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace tolva {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
public:
    static constexpr Vector2 referenceResolution{1920.0f, 1080.0f};

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher orders draw on top and take the pointer first.
    int sortingOrder = 0;
    // A nested canvas normally draws within its parent's order; with this it sorts by its own order.
    bool overrideSorting = false;
    // 0 fits the reference width to the window, 1 the height, in between a blend of the two.
    float matchWidthOrHeight = 0.5f;

    // How many window pixels one canvas pixel takes in a window of this size.
    float scaleFactor(Vector2 windowSize) const;
    // Where the reference canvas lands in the window, centred (window pixels, origin bottom left).
    Rect WindowViewport(Vector2 windowSize) const;
    // A window pixel (origin bottom left) as a canvas point, and back.
    Vector2 WindowToCanvas(Vector2 windowPoint, Vector2 windowSize) const;
    Vector2 CanvasToWindow(Vector2 canvasPoint, Vector2 windowSize) const;

    // No Canvas above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas() { return RootOf(*this); }
    const Canvas* rootCanvas() const { return RootOf(*this); }
    // The canvas whose sorting order this one draws in: itself when it is a root or overrides sorting.
    Canvas* sortingCanvas() { return SortingOf(*this); }
    const Canvas* sortingCanvas() const { return SortingOf(*this); }
    // Enabled and on an active object, with every canvas above it enabled too.
    bool isVisible() const;

private:
    // Written once for const and non-const canvases: `Self` is Canvas or const Canvas.
    template <class Self>
    static Self* RootOf(Self& self);
    template <class Self>
    static Self* SortingOf(Self& self);
};

} // namespace tolva
