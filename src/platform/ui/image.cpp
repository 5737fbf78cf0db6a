/*
 * Computes the rectangle an image draws in and the polygon its fill covers. The member FillPolygon
 * takes drawingRect, which may shrink to the sprite's aspect, and for filled images passes it with
 * the fill settings to the static overload. That one cuts a rectangle for straight fills and
 * builds a fan for radial ones, working on a square from -1 to 1 and stretching the result to the
 * rectangle.
 */
#include "platform/ui/image.hpp"

#include "platform/ui/rect_transform.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

std::vector<Vector2> Quad(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The point where a ray from the centre at `degrees` leaves the square -1..1.
Vector2 SquareEdgePoint(double degrees) {
    const double r = degrees * static_cast<double>(Mathf::Deg2Rad);
    const double dx = std::cos(r);
    const double dy = std::sin(r);
    // Dividing by the larger component puts it at 1 or -1: 45 degrees gives (1, 1), 30 degrees
    // gives (1, 0.577).
    const double reach = std::max(std::fabs(dx), std::fabs(dy));
    return {static_cast<float>(dx / reach), static_cast<float>(dy / reach)};
}

std::vector<Vector2> RadialPolygon(const Rect& rect, int origin, bool clockwise, float amount) {
    // Bottom's angle is also the fallback for an origin outside the enum.
    double start = -90.0;
    switch (static_cast<Origin360>(origin)) {
    case Origin360::Right:
        start = 0.0;
        break;
    case Origin360::Top:
        start = 90.0;
        break;
    case Origin360::Left:
        start = 180.0;
        break;
    case Origin360::Bottom:
        break;
    }
    const double sweep = static_cast<double>(amount) * 360.0;
    const double turn = clockwise ? -1.0 : 1.0;

    // The boundary from the start angle to the end angle, in the order the fill sweeps it.
    std::vector<std::pair<double, Vector2>> boundary;
    boundary.emplace_back(0.0, SquareEdgePoint(start));
    for (double corner = 45.0; corner < 360.0; corner += 90.0) {
        // Degrees swept before this corner is reached; 720 keeps the fmod operand positive. From
        // Top clockwise, corner 45 gives 765 and so 45, corner 135 gives 675 and so 315.
        const double along = std::fmod(turn * (corner - start) + 720.0, 360.0);
        // The strict upper bound avoids a duplicate point when the sweep ends on a corner, as at
        // an amount of 0.125.
        if (along > 0.0 && along < sweep) {
            boundary.emplace_back(along, SquareEdgePoint(corner));
        }
    }
    boundary.emplace_back(sweep, SquareEdgePoint(start + turn * sweep));
    std::sort(boundary.begin(), boundary.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A clockwise sweep is reversed to keep the polygon counter-clockwise.
    if (clockwise) {
        std::reverse(boundary.begin(), boundary.end());
    }

    const Vector2 centre = rect.center();
    const Vector2 half{rect.width * 0.5f, rect.height * 0.5f};
    std::vector<Vector2> polygon{centre};
    for (const auto& [along, p] : boundary) {
        polygon.push_back({centre.x + p.x * half.x, centre.y + p.y * half.y});
    }
    return polygon;
}

} // namespace

void Image::SetFillAmount(float amount) {
    // NaN is not within 0..1 either; it reads as empty.
    m_fillAmount = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
}

Rect Image::drawingRect() const {
    const RectTransform* rt = rectTransform();
    const Rect r = rt != nullptr ? rt->rect() : Rect{};
    // These cases also keep zero out of the divisions below.
    if (!preserveAspect || sprite == nullptr || sprite->width() <= 0 || sprite->height() <= 0 || r.width <= 0.0f ||
        r.height <= 0.0f) {
        return r;
    }
    const float spriteAspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    const Vector2 pivot = rt->pivot;
    // The pivot shares out the spare room: a 200 x 100 rect with a square sprite and pivot 0.5
    // gives width 100, moved right by 50.
    if (r.width / r.height > spriteAspect) {
        const float width = r.height * spriteAspect;
        return {r.x + (r.width - width) * pivot.x, r.y, width, r.height};
    }
    const float height = r.width / spriteAspect;
    return {r.x, r.y + (r.height - height) * pivot.y, r.width, height};
}

std::vector<Vector2> Image::FillPolygon() const {
    const Rect r = drawingRect();
    if (type != ImageType::Filled) {
        return Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax());
    }
    return FillPolygon(r, fillMethod, fillOrigin, fillClockwise, m_fillAmount);
}

std::vector<Vector2> Image::FillPolygon(const Rect& rect, FillMethod method, int origin, bool clockwise, float amount) {
    // Callers can reach this overload directly, without the clamping in SetFillAmount.
    amount = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
    if (amount <= 0.0f) {
        return {};
    }
    switch (method) {
    case FillMethod::Horizontal: {
        const float width = rect.width * amount;
        return origin == static_cast<int>(OriginHorizontal::Right)
                   ? Quad(rect.xMax() - width, rect.yMin(), rect.xMax(), rect.yMax())
                   : Quad(rect.xMin(), rect.yMin(), rect.xMin() + width, rect.yMax());
    }
    case FillMethod::Vertical: {
        const float height = rect.height * amount;
        return origin == static_cast<int>(OriginVertical::Top)
                   ? Quad(rect.xMin(), rect.yMax() - height, rect.xMax(), rect.yMax())
                   : Quad(rect.xMin(), rect.yMin(), rect.xMax(), rect.yMin() + height);
    }
    case FillMethod::Radial360:
        // A full turn would put the start and end points in the same place, so the plain rectangle
        // is returned, without a centre vertex.
        if (amount >= 1.0f) {
            return Quad(rect.xMin(), rect.yMin(), rect.xMax(), rect.yMax());
        }
        return RadialPolygon(rect, origin, clockwise, amount);
    }
    return {};
}

} // namespace tolva
