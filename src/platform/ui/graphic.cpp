/*
 * Decides whether a graphic shows, how opaque it is and whether it takes the pointer, by combining
 * its own state with the canvas and canvas groups above it.
 */
#include "platform/ui/graphic.hpp"

#include "platform/ui/canvas.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/rect_transform.hpp"

namespace tolva {

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
    // The canvas is another object's component, not part of this graphic.
    return gameObject()->GetComponentInParent<Canvas>();
}

float Graphic::effectiveAlpha() const {
    return gameObject() != nullptr ? color.a * CanvasGroup::AlphaAt(*gameObject()) : color.a;
}

bool Graphic::isDrawn() const {
    const Canvas* owner = canvas();
    return isActiveAndEnabled() && owner != nullptr && owner->isVisible();
}

bool Graphic::Raycast(Vector2 canvasPoint) const {
    const RectTransform* rt = rectTransform();
    // The checks short-circuit: rt is known to be non-null before its rectangle, tested last, is
    // asked about the point.
    return raycastTarget && rt != nullptr && isDrawn() && CanvasGroup::BlocksRaycastsAt(*gameObject()) &&
           rt->ContainsCanvasPoint(canvasPoint);
}

} // namespace tolva
