#pragma once

// What Image and Text share: a colour, a rectangle to draw in, and whether the pointer can hit it.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace tolva {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::white();
    // Takes pointer hits (and so keeps them from whatever lies below).
    bool raycastTarget = true;

    // Null when the object was not created as a UI object.
    RectTransform* rectTransform() const;
    // The nearest canvas at or above the object; a graphic draws only under a visible one.
    Canvas* canvas() const;
    // The colour's alpha times the alpha of the canvas groups above.
    float effectiveAlpha() const;
    // Drawn: enabled, on an active object, under a visible canvas.
    bool isDrawn() const;
    // Takes the pointer at this canvas point: drawn, a raycast target that no canvas group lets
    // through, and the point inside its rectangle.
    bool Raycast(Vector2 canvasPoint) const;
};

} // namespace tolva
