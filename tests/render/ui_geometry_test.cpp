/*
 * Checks the maths that carries UI rects from local units to window pixels, and the triangles
 * built from them. The mapping tests build a canvas in a TestWorld and compare LocalToWindow and
 * WindowToReference with the canvas's own CanvasToWindow, so the two routes must agree. The
 * triangle tests need no scene: they feed hand-made rects and maps to AppendFan and AppendRect,
 * then measure the area, texture coordinates and colours of the vertices. InnerPixels is checked
 * against pixel rects counted by hand.
 */
#include "render/ui_geometry.hpp"

#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolva {
namespace {

// A hundredth of a pixel: far below what shows, well above float rounding at 2000 px.
constexpr float kTolerance = 1e-2f;

// The label goes into the failure message, since the checks run inside loops where the line alone
// would not tell which case broke.
void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

// A canvas with a 200 x 100 panel held 20 px inside its top-right corner.
struct PanelScene {
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;

    // Construct it after a TestWorld, as the tests here do. The pointers are borrowed and nothing
    // here deletes the objects.
    PanelScene() {
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        canvas = root->AddComponent<Canvas>();
        GameObject* go = GameObject::Create<RectTransform>("Panel", root->transform());
        panel = static_cast<RectTransform*>(go->transform());
        panel->anchorMin = panel->anchorMax = {1.0f, 1.0f};
        panel->pivot = {1.0f, 1.0f};
        // Anchor and pivot are both the top-right corner, so on the 1920 x 1080 reference that
        // corner lies at (1900, 1060) and the opposite one at (1700, 960).
        panel->anchoredPosition = {-20.0f, -20.0f};
        panel->sizeDelta = {200.0f, 100.0f};
    }
};

TEST(UiGeometry, PanelsLandWhereTheCanvasPutsThemInWindowsOfAnyShape) {
    test::TestWorld world;
    PanelScene scene;
    // Wider, narrower and upright shapes matter because the match value only makes a difference
    // when the window's aspect is not the reference's.
    const Vector2 windows[] = {{1920, 1080}, {1280, 720}, {2560, 1080}, {1280, 1024}, {800, 1280}};
    for (float match : {0.0f, 0.5f, 1.0f}) {
        scene.canvas->matchWidthOrHeight = match;
        for (const Vector2 window : windows) {
            const Affine2D map = LocalToWindow(*scene.panel, *scene.canvas, window);
            const Rect local = scene.panel->rect();
            const auto corners = scene.panel->GetWorldCorners(); // bottom left, top left, top right, bottom right
            const std::string what =
                std::to_string(window.x) + "x" + std::to_string(window.y) + " match " + std::to_string(match);
            // Opposite corners are enough to catch a wrong offset or scale on either axis. The
            // left side starts from the local rect, the right side from the world corners, so an
            // error in one route is not hidden by the other.
            ExpectNear(map.Apply({local.xMin(), local.yMin()}), scene.canvas->CanvasToWindow(corners[0], window), what);
            ExpectNear(map.Apply({local.xMax(), local.yMax()}), scene.canvas->CanvasToWindow(corners[2], window), what);
        }
    }
    // At the reference aspect the canvas fills the window: two thirds of every length at 1280 x 720.
    scene.canvas->matchWidthOrHeight = 0.5f;
    // The low corner goes from (1700, 960) to about (1133.3, 640) in the window.
    const Affine2D map = LocalToWindow(*scene.panel, *scene.canvas, {1280, 720});
    const Rect local = scene.panel->rect();
    ExpectNear(map.Apply({local.xMin(), local.yMin()}), {1700.0f * 2 / 3, 960.0f * 2 / 3}, "1280x720 low corner");
    ExpectNear(map.Apply({local.xMax(), local.yMax()}), {1900.0f * 2 / 3, 1060.0f * 2 / 3}, "1280x720 high corner");
    EXPECT_NEAR(map.scaleY(), 2.0f / 3.0f, kTolerance);
}

TEST(UiGeometry, TurnedAndScaledRectsCarryTheirTurnAndScaleIntoTheWindow) {
    test::TestWorld world;
    PanelScene scene;
    scene.panel->SetLocalScale({2.0f, 2.0f, 1.0f});
    scene.panel->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    // A window of the reference size scales by one, leaving only the panel's own turn and scale in
    // the map.
    const Affine2D map = LocalToWindow(*scene.panel, *scene.canvas, {1920, 1080});
    // Local x now runs up the window, twice as long.
    EXPECT_NEAR(map.ex.x, 0.0f, kTolerance);
    EXPECT_NEAR(map.ex.y, 2.0f, kTolerance);
    // Local y points to the window's left after a quarter turn counter-clockwise: (0, 1) becomes
    // (-2, 0).
    EXPECT_NEAR(map.ey.x, -2.0f, kTolerance);
    EXPECT_NEAR(map.scaleX(), 2.0f, kTolerance);
}

TEST(UiGeometry, WindowPixelsMapBackToTheReferenceCanvas) {
    test::TestWorld world;
    GameObject* root = GameObject::Create<RectTransform>("Canvas");
    Canvas* canvas = root->AddComponent<Canvas>();
    const Vector2 windows[] = {{1280, 720}, {2560, 1080}, {720, 1280}};
    const Vector2 points[] = {{0, 0}, {960, 540}, {1920, 1080}, {37.5f, 1010}};
    for (float match : {0.0f, 0.3f, 1.0f}) {
        canvas->matchWidthOrHeight = match;
        for (const Vector2 window : windows) {
            for (const Vector2 p : points) {
                // The same window and match have to go into both directions, or the scales would
                // not cancel out.
                ExpectNear(WindowToReference(canvas->CanvasToWindow(p, window), window, match), p, "round trip");
            }
        }
    }
}

// Sums signed triangle areas: counter-clockwise triangles count as positive, clockwise ones as
// negative, so mixed winding would cancel out. Writing the bound as i + 2 < size keeps an empty
// list from wrapping below zero, and leftover vertices that make no full triangle are ignored.
float Area(const std::vector<UiVertex>& vertices) {
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const UiVertex &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2];
        area += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

TEST(UiGeometry, FillsCoverTheirShareOfTheRectWithTheMatchingPartOfTheSprite) {
    const Rect rect{-50.0f, -25.0f, 100.0f, 50.0f};
    // Twice the size in the window, so areas scale by four.
    const Affine2D toWindow{{300.0f, 200.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}};
    // 100 x 50 x 4 = 20000 square pixels, so the tolerance below comes to 2.
    const float full = rect.width * rect.height * 4.0f;
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        float share;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, static_cast<int>(OriginHorizontal::Left), 0.5f, 0.5f},
        {FillMethod::Horizontal, static_cast<int>(OriginHorizontal::Right), 0.25f, 0.25f},
        {FillMethod::Vertical, static_cast<int>(OriginVertical::Top), 0.8f, 0.8f},
        // A radial sweep covers exact eighths at each corner and edge of the (square-mapped) rect.
        {FillMethod::Radial360, static_cast<int>(Origin360::Bottom), 0.125f, 0.125f},
        {FillMethod::Radial360, static_cast<int>(Origin360::Top), 0.625f, 0.625f},
        {FillMethod::Radial360, static_cast<int>(Origin360::Left), 1.0f, 1.0f},
        {FillMethod::Radial360, static_cast<int>(Origin360::Bottom), 0.0f, 0.0f},
    };
    // An eighth of a turn from the middle of the bottom edge ends at a corner. That triangle has
    // half of 50 x 25 = 625 of the rect's 5000 square units, exactly an eighth; between such stops
    // the share of area would differ from the share of the angle.
    for (const Case& c : cases) {
        for (bool clockwise : {true, false}) {
            std::vector<UiVertex> vertices;
            AppendFan(vertices, Image::FillPolygon(rect, c.method, c.origin, clockwise, c.amount), rect, toWindow,
                      Color::white());
            // The sign is dropped because only coverage matters here, whichever way the fan winds.
            // An amount of zero must give no area, and then an empty vertex list passes the loop
            // below without a check.
            EXPECT_NEAR(std::fabs(Area(vertices)), full * c.share, full * 1e-4f)
                << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
            // The expected values undo toWindow first: window x 400 is (400 - 300) / 2 = 50 in
            // local units, and (50 + 50) / 100 = 1, the sprite's right edge.
            for (const UiVertex& v : vertices) {
                // The sprite is pinned to the rect: each corner's uv says where in the rect it is.
                EXPECT_NEAR(v.u, ((v.x - 300.0f) / 2.0f - rect.x) / rect.width, 1e-4f);
                EXPECT_NEAR(v.v, ((v.y - 200.0f) / 2.0f - rect.y) / rect.height, 1e-4f);
            }
        }
    }
}

TEST(UiGeometry, AFullRectIsTwoTrianglesWithTheWholeSprite) {
    std::vector<UiVertex> vertices;
    // The default map leaves points where they are, so the area is simply 10 x 20.
    AppendRect(vertices, {0.0f, 0.0f, 10.0f, 20.0f}, Affine2D{}, Color(1.0f, 0.5f, 0.0f, 0.25f));
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_FLOAT_EQ(Area(vertices), 200.0f); // counter-clockwise
    float maxU = 0.0f, maxV = 0.0f;
    for (const UiVertex& v : vertices) {
        maxU = std::max(maxU, v.u), maxV = std::max(maxV, v.v);
        // Channels are rounded, not cut off: 0.5 x 255 = 127.5 becomes 128, and 0.25 x 255 = 63.75
        // becomes 64.
        EXPECT_EQ(v.rgba[1], 128);
        EXPECT_EQ(v.rgba[3], 64);
    }
    EXPECT_FLOAT_EQ(maxU, 1.0f);
    EXPECT_FLOAT_EQ(maxV, 1.0f);
}

TEST(UiGeometry, InnerPixelsKeepAWholePixelInsideEveryEdgeAndNoneOfATurnedRect) {
    const Affine2D upright{{100.0f, 50.0f}}; // local 0 at window (100, 50), one pixel a unit
    struct Case {
        const char* what;
        Rect local;
        Affine2D map;
        std::optional<PixelRect> inner;
    };
    // Whole pixels inside the rect are counted first, then one is dropped at each side. The second
    // case spans x 100.4 to 110.6: pixels 101 to 109 are whole, and 102 to 108 remain, 7 wide. Its
    // y span, 50.6 to 61.1, leaves 52 to 59, 8 tall. Even a quarter turn, which keeps edges
    // straight, gives no result.
    const Case cases[] = {
        {"edges on pixel boundaries", {0, 0, 40, 20}, upright, PixelRect{101, 51, 38, 18}},
        {"edges inside pixels", {0.4f, 0.6f, 10.2f, 10.5f}, upright, PixelRect{102, 52, 7, 8}},
        {"a negative size counts from the other corner", {40, 20, -40, -20}, upright, PixelRect{101, 51, 38, 18}},
        {"three pixels wide: one sure pixel", {0, 0, 3, 10}, upright, PixelRect{101, 51, 1, 8}},
        {"two pixels wide: no sure pixel", {0, 0, 2, 10}, upright, std::nullopt},
        {"turned a quarter", {0, 0, 40, 20}, Affine2D{{100, 50}, {0, 1}, {-1, 0}}, std::nullopt},
        {"slightly turned", {0, 0, 40, 20}, Affine2D{{100, 50}, {1, 0.01f}, {-0.01f, 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Comparing optionals checks presence and value at once, so an unexpected rect fails just
        // as a missing one does.
        EXPECT_EQ(InnerPixels(c.local, c.map), c.inner) << c.what;
    }
}

} // namespace
} // namespace tolva
