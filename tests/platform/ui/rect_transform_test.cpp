/*
 * Checks how RectTransform turns anchors, pivot, position and size into rectangles on the 1920 x
 * 1080 reference canvas, and how Canvas maps that canvas into a window. Each test builds a small
 * hierarchy in its own TestWorld, sets layout fields and reads the result through GetWorldRect,
 * rect or the point conversions. Parents resolve before children: a child's anchors are fractions
 * of its parent's rectangle, and scale carries down to it. The root canvas is the exception, since
 * its own position, size and scale are ignored. Coordinates have their origin at the bottom left,
 * with y pointing up.
 */
#include "platform/ui/rect_transform.hpp"

#include "platform/ui/canvas.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace tolva {
namespace {

using test::TestWorld;

// Compares with a tolerance because anchors, scale and rotation go through float arithmetic, where
// an exact match cannot be relied on.
void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

RectTransform* CreateCanvas(const char* name = "Canvas") {
    GameObject* go = GameObject::Create<RectTransform>(name);
    go->AddComponent<Canvas>();
    // The cast is unchecked; it holds because the object was created with RectTransform as its
    // transform type.
    return static_cast<RectTransform*>(go->transform());
}

RectTransform* CreateUI(const char* name, Transform* parent) {
    return static_cast<RectTransform*>(GameObject::Create<RectTransform>(name, parent)->transform());
}

// Inputs and expected rectangle of one layout. The size is the anchors' span plus sizeDelta, and
// the pivot sits at its own fraction of that span plus anchoredPosition. For "stretched with
// margins" the width is 1920 - 40 = 1880 and the pivot lies at 960 - 10 = 950, so the left edge is
// 950 - 940 = 10.
struct LayoutCase {
    const char* label;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected; // canvas pixels
};

class RectTransformLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RectTransformLayout, PlacesTheRectangleOnTheReferenceCanvas) {
    TestWorld world;
    const LayoutCase& c = GetParam();
    RectTransform* rt = CreateUI("Element", CreateCanvas());
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    ExpectRect(rt->GetWorldRect(), c.expected);
    // The local rect is the same rectangle relative to the pivot.
    const Rect local = rt->rect();
    // Measured from the pivot, the lower left corner lies a pivot's share of the size to the left
    // and below. A pivot of (1, 1) on 100 x 50 gives (-100, -50).
    EXPECT_NEAR(local.x, -c.pivot.x * c.expected.width, 1e-3f);
    EXPECT_NEAR(local.y, -c.pivot.y * c.expected.height, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectTransformLayout,
    ::testing::Values(
        LayoutCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
        LayoutCase{"top right corner, inset", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 50}, {1800, 1000, 100, 50}},
        LayoutCase{
            "pivot at a corner", {0.25f, 0.5f}, {0.25f, 0.5f}, {0, 0}, {10, -40}, {100, 80}, {490, 500, 100, 80}},
        LayoutCase{
            "stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60}, {10, 20, 1880, 1020}},
        LayoutCase{"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-100, 80}, {50, 10, 1820, 80}},
        LayoutCase{"right column", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {300, -200}, {1620, 100, 300, 880}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) {
        // Googletest accepts only letters, digits and underscores in a parameterised test name, so
        // "bottom bar" becomes "bottom_bar". The names must also stay unique after this
        // replacement.
        std::string name = param.param.label;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                // The cast in the test above matters because isalnum is undefined for a negative
                // char.
                ch = '_';
            }
        }
        return name;
    });

TEST(RectTransform, NestedRectanglesResolveThroughEveryParentWithScale) {
    TestWorld world;
    RectTransform* panel = CreateUI("Panel", CreateCanvas());
    panel->Stretch();
    panel->SetOffsetMin({100, 50});
    panel->SetOffsetMax({-100, -50}); // panel covers 100..1820 x 50..1030
    ExpectRect(panel->GetWorldRect(), {100, 50, 1720, 980});

    RectTransform* badge = CreateUI("Badge", panel);
    // Moves the pivot to the top left along with the anchors. That is why anchoredPosition places
    // the badge's top-left corner, at (120, 1010), and its bottom edge lies 40 lower at 970.
    badge->SetAnchor(AnchorPreset::TopLeft);
    badge->anchoredPosition = {20, -20};
    badge->sizeDelta = {60, 40};
    ExpectRect(badge->GetWorldRect(), {120, 970, 60, 40});

    // Scale turns about the pivot (the badge's top-left corner here), and children scale along.
    badge->SetLocalScale({2, 2, 1});
    ExpectRect(badge->GetWorldRect(), {120, 930, 120, 80});
    RectTransform* dot = CreateUI("Dot", badge);
    dot->sizeDelta = {10, 10};
    // The dot sits at the centre of the scaled badge, (120 + 60, 930 + 40) = (180, 970), and its
    // 10 px double to 20, so it starts at (170, 960).
    ExpectRect(dot->GetWorldRect(), {170, 960, 20, 20});
}

TEST(RectTransform, OffsetsAndSizeHelpersAgreeWithAnchoredPositionAndSizeDelta) {
    TestWorld world;
    RectTransform* parent = CreateUI("Parent", CreateCanvas());
    parent->sizeDelta = {400, 200};
    RectTransform* rt = CreateUI("Child", parent);
    rt->pivot = {0.25f, 0.75f};
    // Passing false keeps the pivot set just above; the rect check below depends on it staying at
    // (0.25, 0.75).
    rt->SetAnchor(AnchorPreset::MiddleStretch, false);
    rt->SetOffsetMin({10, -30});
    rt->SetOffsetMax({-20, 50});
    EXPECT_NEAR(rt->offsetMin().x, 10, 1e-4f);
    EXPECT_NEAR(rt->offsetMin().y, -30, 1e-4f);
    EXPECT_NEAR(rt->offsetMax().x, -20, 1e-4f);
    EXPECT_NEAR(rt->offsetMax().y, 50, 1e-4f);
    // The width is the parent's 400 less the margins of 10 and 20, so 370. Vertically the anchors
    // meet in the middle, so the height is simply 50 - (-30) = 80.
    ExpectRect(rt->rect(), {-0.25f * 370, -0.75f * 80, 370, 80});

    // The horizontal anchors still span the parent's 400 px, so a final width of 100 needs a
    // sizeDelta.x of -300, not 100.
    rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 100);
    EXPECT_NEAR(rt->rect().width, 100, 1e-3f);

    rt->pivot = {0.5f, 0.5f};
    rt->SetInsetAndSizeFromParentEdge(RectEdge::Right, 15, 50);
    // The parent spans 760..1160 on the canvas; 15 px in from its right edge, 50 px wide.
    EXPECT_NEAR(rt->GetWorldRect().xMax(), 1145, 1e-3f);
    EXPECT_NEAR(rt->GetWorldRect().width, 50, 1e-3f);
    rt->SetInsetAndSizeFromParentEdge(RectEdge::Bottom, 5, 30);
    // The parent is 200 high and centred on 540, so its bottom edge is at 440.
    EXPECT_NEAR(rt->GetWorldRect().yMin(), 440 + 5, 1e-3f);
    EXPECT_NEAR(rt->GetWorldRect().height, 30, 1e-3f);
}

TEST(RectTransform, TheCanvasAlwaysCoversTheReferenceCanvasAndLooseUIUsesItToo) {
    TestWorld world;
    RectTransform* canvas = CreateCanvas();
    canvas->anchoredPosition = {500, 500};
    canvas->sizeDelta = {10, 10};
    canvas->SetLocalScale({3, 3, 3});
    ExpectRect(canvas->GetWorldRect(), {0, 0, 1920, 1080});

    RectTransform* loose = static_cast<RectTransform*>(GameObject::Create<RectTransform>("Loose")->transform());
    loose->SetAnchor(AnchorPreset::BottomLeft);
    loose->sizeDelta = {30, 20};
    ExpectRect(loose->GetWorldRect(), {0, 0, 30, 20});

    // A canvas inside another is laid out like any element.
    RectTransform* nested = CreateUI("Nested", canvas);
    nested->gameObject()->AddComponent<Canvas>();
    nested->sizeDelta = {100, 100};
    // Centred at (960, 540) and 100 px wide: the scale of 3 set on the root canvas does not reach
    // its children.
    ExpectRect(nested->GetWorldRect(), {910, 490, 100, 100});
}

TEST(RectTransform, RotationTurnsTheCornersAboutThePivot) {
    TestWorld world;
    RectTransform* bar = CreateUI("Bar", CreateCanvas());
    bar->sizeDelta = {200, 20};
    bar->SetLocalEulerAngles({0, 0, 90});
    // GetWorldRect is the upright box around the turned corners: the 200 x 20 bar becomes 20 wide
    // and 200 high, still centred on (960, 540).
    ExpectRect(bar->GetWorldRect(), {950, 440, 20, 200});
    EXPECT_TRUE(bar->ContainsCanvasPoint({960, 620}));
    EXPECT_FALSE(bar->ContainsCanvasPoint({1040, 540})); // inside the unrotated bar only

    Vector2 local;
    // The point is 100 px above the pivot. After a quarter turn the bar's own x axis points up, so
    // it maps to local (100, 0).
    ASSERT_TRUE(bar->CanvasToLocal({960, 640}, local));
    EXPECT_NEAR(local.x, 100, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    const Vector2 back = bar->LocalToCanvas(local);
    EXPECT_NEAR(back.x, 960, 1e-3f);
    EXPECT_NEAR(back.y, 640, 1e-3f);

    // A zero scale flattens the bar to a line, and no inverse mapping exists. The conversion must
    // report failure instead of dividing by zero, and the hit test must miss even at the pivot.
    bar->SetLocalScale({0, 1, 1});
    EXPECT_FALSE(bar->CanvasToLocal({960, 540}, local));
    EXPECT_FALSE(bar->ContainsCanvasPoint({960, 540}));
}

struct ScaleCase {
    Vector2 window;
    float match;
    float scale;
};

// With match 0 the width ratio decides, 2400 / 1920 = 1.25; with match 1 the height ratio, 1080 /
// 1080 = 1. In between, the two blend as powers, so 0.5 gives sqrt(1.25 * 1). A window of zero
// size falls back to a scale of 1.
TEST(Canvas, ScaleFactorKeepsTheReferenceAspectInAnyWindow) {
    TestWorld world;
    Canvas* canvas = CreateCanvas()->gameObject()->GetComponent<Canvas>();
    const ScaleCase cases[] = {
        {{1920, 1080}, 0.5f, 1.0f},  {{3840, 2160}, 0.5f, 2.0f}, {{1280, 720}, 0.5f, 2.0f / 3},
        {{2400, 1080}, 0.0f, 1.25f}, {{2400, 1080}, 1.0f, 1.0f}, {{2400, 1080}, 0.5f, std::sqrt(1.25f)},
        {{0, 0}, 0.5f, 1.0f},
    };
    for (const ScaleCase& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(c.window), c.scale, 1e-4f) << c.window.x << "x" << c.window.y;
    }

    // A wider window puts the scaled canvas in its middle; points map both ways.
    canvas->matchWidthOrHeight = 1.0f;
    const Vector2 window{2400, 1080};
    // At scale 1 the canvas takes 1920 of the 2400 px, and the spare 480 are split into 240 on
    // each side. Window x 1200 is therefore canvas x 960, and the canvas's right edge lands at 240
    // + 1920 = 2160.
    ExpectRect(canvas->WindowViewport(window), {240, 0, 1920, 1080});
    const Vector2 centre = canvas->WindowToCanvas({1200, 540}, window);
    EXPECT_NEAR(centre.x, 960, 1e-3f);
    EXPECT_NEAR(centre.y, 540, 1e-3f);
    const Vector2 corner = canvas->CanvasToWindow({1920, 1080}, window);
    EXPECT_NEAR(corner.x, 2160, 1e-3f);
    EXPECT_NEAR(corner.y, 1080, 1e-3f);
}

} // namespace
} // namespace tolva
