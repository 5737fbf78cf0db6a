#pragma once

// A UI picture: a sprite tinted by a colour, drawn whole, nine-sliced, or partly filled (bars, timers).

#include "platform/core/math.hpp"
#include "platform/graphics/material.hpp"
#include "platform/ui/graphic.hpp"

#include <string>
#include <vector>

namespace tolva {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// Values of Image::fillOrigin for each fill method.
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };
enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image : public Graphic {
public:
    // The picture; null draws the colour alone. The name lets content resolve or report it.
    TexturePtr sprite;
    std::string spriteName;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts: an OriginHorizontal, OriginVertical or Origin360 value.
    int fillOrigin = 0;
    // Which way a radial fill turns from its origin.
    bool fillClockwise = true;
    // Fits the sprite's aspect inside the rectangle instead of stretching it.
    bool preserveAspect = false;
    // A material of its own (a blur with a float "_Size"), used only when hasMaterial is set.
    Material material;
    bool hasMaterial = false;

    float fillAmount() const { return m_fillAmount; }
    // Kept within 0..1, whatever is written.
    void SetFillAmount(float amount);

    // The rectangle the sprite is drawn in (the local rect, narrowed when preserving the aspect).
    Rect drawingRect() const;
    // What the image shows, as a polygon in its local rect: the whole rectangle unless it is filled.
    std::vector<Vector2> FillPolygon() const;

    // The part of `rect` that a fill shows, counter-clockwise. Horizontal and vertical fills are
    // rectangles; a radial fill starts with the centre, so a triangle fan from vertex 0 draws it, and
    // sweeps its angle in the rectangle mapped to a square, so an eighth always reaches a corner.
    // Empty for an amount of 0.
    static std::vector<Vector2> FillPolygon(const Rect& rect, FillMethod method, int origin, bool clockwise,
                                            float amount);

private:
    float m_fillAmount = 1.0f;
};

} // namespace tolva
