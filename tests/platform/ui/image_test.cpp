/*
 * Checks the polygon an Image draws: its vertices under horizontal, vertical and radial fills, the
 * clamping of the fill amount, and the fit to a sprite's aspect. The fill table and the radial
 * sweep call the static FillPolygon, which gets the rectangle, method, origin, direction and
 * amount as arguments and so needs no world. The component tests build an Image in a TestWorld,
 * change its state and read the result back through its own FillPolygon and drawingRect. Table
 * polygons are compared vertex by vertex, so the winding and the starting vertex are pinned down
 * along with the shape.
 */
#include "platform/ui/image.hpp"

#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Lists the points in order for failure messages, so a wrong starting vertex or winding can be
// read off directly. An empty polygon gives an empty string.
std::string Describe(const std::vector<Vector2>& polygon) {
    std::ostringstream out;
    for (const Vector2& p : polygon) {
        out << "(" << p.x << ", " << p.y << ") ";
    }
    return out.str();
}

// Twice the signed area: positive for a counter-clockwise polygon.
float SignedArea(const std::vector<Vector2>& polygon) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vector2& a = polygon[i];
        // The modulo closes the outline by pairing the last vertex with the first. With an empty
        // polygon the loop body does not run, so there is no modulo by zero.
        const Vector2& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum * 0.5f;
}

// One row of the fill table. The origin is a plain int because its meaning depends on the method:
// the constants below are cast from a different enum for each kind of fill.
struct FillCase {
    const char* label;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Rect rect;
    std::vector<Vector2> expected;
};

// Unequal sides make a mix-up of width and height show in the result, while the square puts the
// ends of quarter sweeps on round numbers.
constexpr Rect kWide{0, 0, 200, 100};
constexpr Rect kSquare{0, 0, 100, 100};
constexpr int kLeft = static_cast<int>(OriginHorizontal::Left);
constexpr int kRight = static_cast<int>(OriginHorizontal::Right);
constexpr int kBottom = static_cast<int>(OriginVertical::Bottom);
constexpr int kTop = static_cast<int>(OriginVertical::Top);
constexpr int kRadialBottom = static_cast<int>(Origin360::Bottom);
constexpr int kRadialTop = static_cast<int>(Origin360::Top);

TEST(ImageFill, PolygonOfEachFillMethod) {
    const std::vector<Vector2> wideQuad{{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    const std::vector<Vector2> squareQuad{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Expected points run counter-clockwise whichever way the fill turns. A quarter from the left
    // of the 200 wide rect ends at x = 50; half from the right starts at x = 100. A radial polygon
    // starts at the centre: clockwise from the bottom, a quarter sweeps from (50, 0) past the
    // corner (0, 0) to (0, 50), so the end of the sweep is listed before its start. Anticlockwise,
    // the start (50, 0) comes first. An amount of 0 gives no points, and 1 gives the plain quad
    // without a centre vertex.
    const FillCase cases[] = {
        {"horizontal empty", FillMethod::Horizontal, kLeft, true, 0.0f, kWide, {}},
        {"horizontal quarter from left",
         FillMethod::Horizontal,
         kLeft,
         true,
         0.25f,
         kWide,
         {{0, 0}, {50, 0}, {50, 100}, {0, 100}}},
        {"horizontal half from right",
         FillMethod::Horizontal,
         kRight,
         true,
         0.5f,
         kWide,
         {{100, 0}, {200, 0}, {200, 100}, {100, 100}}},
        {"horizontal full", FillMethod::Horizontal, kLeft, true, 1.0f, kWide, wideQuad},
        {"vertical empty", FillMethod::Vertical, kBottom, true, 0.0f, kWide, {}},
        {"vertical quarter from bottom",
         FillMethod::Vertical,
         kBottom,
         true,
         0.25f,
         kWide,
         {{0, 0}, {200, 0}, {200, 25}, {0, 25}}},
        {"vertical half from top",
         FillMethod::Vertical,
         kTop,
         true,
         0.5f,
         kWide,
         {{0, 50}, {200, 50}, {200, 100}, {0, 100}}},
        {"vertical full", FillMethod::Vertical, kTop, true, 1.0f, kWide, wideQuad},
        {"radial empty", FillMethod::Radial360, kRadialBottom, true, 0.0f, kSquare, {}},
        // Clockwise from the bottom sweeps towards the left.
        {"radial quarter clockwise from bottom",
         FillMethod::Radial360,
         kRadialBottom,
         true,
         0.25f,
         kSquare,
         {{50, 50}, {0, 50}, {0, 0}, {50, 0}}},
        {"radial quarter anticlockwise from bottom",
         FillMethod::Radial360,
         kRadialBottom,
         false,
         0.25f,
         kSquare,
         {{50, 50}, {50, 0}, {100, 0}, {100, 50}}},
        {"radial quarter clockwise from top",
         FillMethod::Radial360,
         kRadialTop,
         true,
         0.25f,
         kSquare,
         {{50, 50}, {100, 50}, {100, 100}, {50, 100}}},
        {"radial half clockwise from bottom",
         FillMethod::Radial360,
         kRadialBottom,
         true,
         0.5f,
         kSquare,
         {{50, 50}, {50, 100}, {0, 100}, {0, 0}, {50, 0}}},
        // The angle is swept in the rectangle mapped to a square: an eighth ends on a corner.
        {"radial eighth of a wide rect",
         FillMethod::Radial360,
         kRadialBottom,
         true,
         0.125f,
         kWide,
         {{100, 50}, {0, 0}, {100, 0}}},
        {"radial full", FillMethod::Radial360, kRadialBottom, true, 1.0f, kSquare, squareQuad},
    };
    for (const FillCase& c : cases) {
        const std::vector<Vector2> polygon = Image::FillPolygon(c.rect, c.method, c.origin, c.clockwise, c.amount);
        // The loop below indexes both lists with one counter, so a wrong count has to stop the
        // test here. That also skips the remaining cases.
        ASSERT_EQ(polygon.size(), c.expected.size()) << c.label << ": " << Describe(polygon);
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            EXPECT_NEAR(polygon[i].x, c.expected[i].x, 1e-3f)
                << c.label << " vertex " << i << ": " << Describe(polygon);
            EXPECT_NEAR(polygon[i].y, c.expected[i].y, 1e-3f)
                << c.label << " vertex " << i << ": " << Describe(polygon);
        }
    }
}

// Amounts run from 1/40 to 39/40, leaving out the empty and full fills, which have shapes of their
// own. Because previous starts at 0, the first step already demands a positive area, and every
// later one must beat the step before it. A polygon wound clockwise would have a negative area and
// fail.
TEST(ImageFill, RadialFillsGrowCounterClockwiseWoundForEveryOriginAndDirection) {
    for (int origin = 0; origin < 4; ++origin) {
        for (const bool clockwise : {true, false}) {
            float previous = 0.0f;
            for (int step = 1; step < 40; ++step) {
                const float amount = static_cast<float>(step) / 40.0f;
                const auto polygon = Image::FillPolygon(kWide, FillMethod::Radial360, origin, clockwise, amount);
                const float area = SignedArea(polygon);
                EXPECT_GT(area, previous) << "origin " << origin << " clockwise " << clockwise << " amount " << amount
                                          << ": " << Describe(polygon);
                previous = area;
            }
            // At 39/40 a sliver must still be missing, so the area stays below the full 200 x 100
            // = 20000.
            EXPECT_LT(previous, kWide.width * kWide.height);
        }
    }
}

TEST(Image, FillAmountStaysWithinZeroAndOne) {
    TestWorld world;
    Image* image = GameObject::Create<RectTransform>("Bar")->AddComponent<Image>();
    // Pairs of written and expected values. Ordinary clamping covers the overshoots and infinity,
    // but NaN fails every ordered comparison, so a clamp must be written with it in mind to end at
    // 0.
    const std::pair<float, float> writes[] = {{0.3f, 0.3f},
                                              {-0.5f, 0.0f},
                                              {1.5f, 1.0f},
                                              {std::numeric_limits<float>::infinity(), 1.0f},
                                              {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& [written, read] : writes) {
        image->SetFillAmount(written);
        EXPECT_EQ(image->fillAmount(), read) << written;
    }
    // The static helper clamps too, so an overshooting timer never draws past the rectangle.
    EXPECT_EQ(Image::FillPolygon(kWide, FillMethod::Horizontal, kLeft, true, 7.0f),
              Image::FillPolygon(kWide, FillMethod::Horizontal, kLeft, true, 1.0f));
}

TEST(Image, ShowsItsWholeRectUnlessFilledAndNarrowsItToTheSpriteAspect) {
    TestWorld world;
    GameObject* canvas = GameObject::Create<RectTransform>("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* go = GameObject::Create<RectTransform>("Icon", canvas->transform());
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->sizeDelta = {200, 100};
    Image* image = go->AddComponent<Image>();
    image->SetFillAmount(0.5f);
    // The amount is already 0.5, yet the whole rect comes back because the type is not Filled.
    // Coordinates are local to the centred pivot, hence -100..100 by -50..50.
    EXPECT_EQ(image->FillPolygon(), (std::vector<Vector2>{{-100, -50}, {100, -50}, {100, 50}, {-100, 50}}));

    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Horizontal;
    // Half of the 200 px width, filled from the left: -100..0.
    EXPECT_EQ(image->FillPolygon(), (std::vector<Vector2>{{-100, -50}, {0, -50}, {0, 50}, {-100, 50}}));

    image->sprite = std::make_shared<Texture2D>(64, 64);
    image->preserveAspect = true;
    // A 64 x 64 sprite has aspect 1, so the 200 x 100 rect shrinks to 100 x 100 about its centre.
    // The fill then applies to this narrowed rect: half of 100 px gives -50..0 below.
    const Rect drawn = image->drawingRect();
    EXPECT_EQ(drawn, (Rect{-50, -50, 100, 100}));
    EXPECT_EQ(image->FillPolygon(), (std::vector<Vector2>{{-50, -50}, {0, -50}, {0, 50}, {-50, 50}}));
}

} // namespace
} // namespace tolva
