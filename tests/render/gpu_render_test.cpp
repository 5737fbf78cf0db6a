// The renderer on a real GL context. Skipped where SDL cannot open a window (no display).

#include "platform/graphics/camera.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/graphics/png.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/io/application.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "render/game_window.hpp"
#include "render/screen_compositor.hpp"
#include "render/screenshot.hpp"

#include "support/test_world.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tolva {
namespace {

// One sixth of the 1920 x 1080 reference canvas each way, so a length in canvas units is divided
// by six to get window pixels. The pixel positions in the tests below are worked out for this
// size.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

struct Rgb {
    int r, g, b;
};

// Turns the float channels into whole 0..255 levels, rounding to the nearest: 0.5 becomes 127.5 +
// 0.5 = 128. Rows count upwards from the bottom of the picture, as the layout anchors do, so y = 0
// is the lowest row.
Rgb PixelOf(const Texture2D& texture, int x, int y) {
    const Color c = texture.GetPixel(x, y);
    return {static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
            static_cast<int>(c.b * 255.0f + 0.5f)};
}

// Compares each channel on its own, by default within 3 levels of 255, which leaves room for
// rounding in blending and filtering. The checks do not stop the test, so one run reports every
// pixel that is off.
void ExpectColor(const Texture2D& texture, int x, int y, Rgb expected, const char* what, int tolerance = 3) {
    const Rgb got = PixelOf(texture, x, y);
    EXPECT_NEAR(got.r, expected.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.g, expected.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.b, expected.b, tolerance) << what << " at " << x << "," << y;
}

// A square sheet facing -z, towards a camera at the origin: clockwise as seen from its front, as every
// mesh of the game is wound.
MeshPtr Quad(float half) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Seen from -z with x to the right, 0, 2, 1 runs bottom left, top right, bottom right, which
    // is clockwise, and 0, 3, 2 does the same for the other half. Swapping two indices would turn
    // that triangle's front away and have it culled. The normals are computed from this list, so
    // it has to be filled in first.
    mesh->triangles() = {0, 2, 1, 0, 3, 2};
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// The mesh is shared, not copied, so many objects can show the same one. The tests call this from
// inside the BuildScene callback, as they do for every object they make.
GameObject* MakeQuad(const std::string& name, const MeshPtr& mesh, const Material& material, Vector3 at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    go->AddComponent<MeshRenderer>()->materials = {material};
    return go;
}

// The camera keeps its default place at the origin and looks along +z, so things at positive z are
// in view. The pixel sums in the tests take its vertical field of view as 60 degrees: at distance
// d the view reaches d * tan(30°), about 0.577 d, above and below the centre.
Camera* MakeCamera(Color background, ClearFlags flags = ClearFlags::SolidColor) {
    GameObject* go = GameObject::Create("Camera");
    go->tag = "MainCamera";
    Camera* camera = go->AddComponent<Camera>();
    camera->backgroundColor = background;
    camera->clearFlags = flags;
    return camera;
}

// No light touches this material, so a pixel can be compared with the exact colour given here.
Material Unlit(Color color) {
    Material m("unlit", color);
    m.shader = "Unlit";
    return m;
}

// A green scene and, over the left half of the reference canvas, a blue panel; returns the canvas.
Transform* GreenSceneUnderABlueLeftHalf() {
    MakeCamera(Color::FromBytes(0, 200, 0));
    GameObject* root = GameObject::Create<RectTransform>("Canvas");
    root->AddComponent<Canvas>();
    GameObject* panel = GameObject::Create<RectTransform>("Panel", root->transform());
    auto* rt = static_cast<RectTransform*>(panel->transform());
    // With a zero sizeDelta the rectangle is exactly the area between its anchors: half of 320
    // columns, so 0..159 are blue and column 160 is the first green one.
    rt->anchorMin = {0.0f, 0.0f};
    rt->anchorMax = {0.5f, 1.0f};
    rt->sizeDelta = {0.0f, 0.0f};
    panel->AddComponent<Image>()->color = Color::FromBytes(0, 0, 255);
    return root->transform();
}

// Each test gets its own hidden window, world and, once it calls Compositor(), a compositor
// registered with the engine as a system. The usual order is Compositor(), BuildScene, Step, then
// Shot(), because Shot() reads whatever the last frame left in the window.
class GpuRenderTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here at once and the test body is not run, but TearDown still is.
    // The members may therefore be null when TearDown starts.
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            GTEST_SKIP() << "no video: " << SDL_GetError();
        }
        GameWindow::Settings settings;
        settings.size = {kWidth, kHeight};
        settings.hidden = true;
        settings.vsync = false;
        std::string error;
        window = GameWindow::Open(settings, error);
        if (!window) {
            GTEST_SKIP() << "no window: " << error;
        }
        world = std::make_unique<test::TestWorld>();
        // Layout works from this size, so it has to match the window for the pixel positions in
        // the tests to hold.
        Screen::SetSize(kWidth, kHeight);
    }

    // The compositor draws at `scale` of the window's pixels.
    ScreenCompositor& Compositor(float scale = 1.0f) {
        // Assigning destroys the compositor of an earlier call, while the engine knows it only by
        // raw pointer. A test that calls this twice must take the old one out of the engine first.
        compositor = std::make_unique<ScreenCompositor>(scale);
        std::string error;
        EXPECT_TRUE(compositor->Initialise(error)) << error;
        compositor->SetWindowSize(window->drawableSize());
        world->engine().AddSystem(compositor.get());
        return *compositor;
    }

    // Uses the drawable size, the same one the compositor was given, since it can differ from the
    // requested window size on a high-density display.
    Texture2D Shot() {
        const WindowSize size = window->drawableSize();
        return ReadWindowPixels(size.width, size.height);
    }

    // The order matters: the engine drops its raw pointer before the compositor dies, and the
    // compositor goes while the window with its GL context is still open. SDL's video is shut down
    // last, after the window.
    void TearDown() override {
        if (compositor) {
            world->engine().RemoveSystem(compositor.get());
        }
        compositor.reset();
        world.reset();
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::unique_ptr<GameWindow> window;
    std::unique_ptr<test::TestWorld> world;
    std::unique_ptr<ScreenCompositor> compositor;
};

TEST_F(GpuRenderTest, ACameraDrawsIntoItsRenderTextureWhichTheUiShowsAndAPngRoundTripKeeps) {
    Compositor();
    auto target = std::make_shared<RenderTexture>(64, 48, 16);
    world->BuildScene("Capture", [&] {
        Camera* camera = MakeCamera(Color::FromBytes(40, 80, 160));
        // MakeCamera tags its camera as the main one. This one draws into a texture, so the tag
        // comes off, and what the window shows has to come from the image below.
        camera->gameObject()->tag = "Untagged";
        camera->targetTexture = target;
        // A red square two metres ahead, about half the view high.
        MakeQuad("Red", Quad(0.6f), Unlit(Color::red()), {0.0f, 0.0f, 2.0f});
        // The snapshot shown on a full-screen image, as the render-capture screen does.
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        GameObject* shown = GameObject::Create<RectTransform>("Snapshot", root->transform());
        static_cast<RectTransform*>(shown->transform())->Stretch();
        shown->AddComponent<Image>()->sprite = target->texture();
    });
    // The image shows the very texture the camera fills, so the window can match only once the
    // camera has drawn. Two frames leave time for that.
    world->Step(2);
    const Texture2D& pixels = *target->texture();
    ExpectColor(pixels, 32, 24, {255, 0, 0}, "the square");
    ExpectColor(pixels, 2, 2, {40, 80, 160}, "the background");
    const Texture2D shot = Shot();
    ExpectColor(shot, kWidth / 2, kHeight / 2, {255, 0, 0}, "the square on screen");
    ExpectColor(shot, 3, 3, {40, 80, 160}, "the background on screen");

    const auto png = EncodePNG(pixels);
    ASSERT_TRUE(png.has_value());
    const auto decoded = DecodePNG(*png);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width(), 64);
    ASSERT_EQ(decoded->height(), 48);
    // PNG is lossless, so the bytes must be equal, with no tolerance.
    EXPECT_EQ(decoded->pixels(), pixels.pixels());
}

TEST_F(GpuRenderTest, TheUiDrawsOverTheSceneWhereItsLayoutSaysAndAtTheRenderScaleTheSceneStillFills) {
    for (float scale : {1.0f, 0.5f}) {
        Compositor(scale);
        world->BuildScene("Panel", [] {
            GreenSceneUnderABlueLeftHalf();
        });
        world->Step();
        const Texture2D shot = Shot();
        ExpectColor(shot, kWidth / 4, kHeight / 2, {0, 0, 255}, "the panel");
        ExpectColor(shot, kWidth * 3 / 4, kHeight / 2, {0, 200, 0}, "the scene");
        // At scale 0.5 the scene is drawn at 160 x 90 and stretched. If it were not stretched over
        // the whole window, this last pixel would show it first.
        ExpectColor(shot, kWidth - 1, kHeight - 1, {0, 200, 0}, "the scene's far corner");
        // The next pass replaces the compositor, so the engine must let go of this one before
        // then.
        world->engine().RemoveSystem(compositor.get());
    }
}

// The light frost (at most a pixel) is drawn in four filtered taps instead of twenty-five; both must weigh
// a pixel and its neighbours alike: at half a pixel, 70 % the pixel itself and 15 % each side.
TEST_F(GpuRenderTest, AHalfPixelFrostSpreadsASharpEdgeFifteenPercentEachWay) {
    Compositor();
    world->BuildScene("Frost", [] {
        // The helper runs as an argument, before the frost is created, so the blue panel comes
        // earlier under the canvas and is already in the picture that the frost blurs.
        GameObject* frost = GameObject::Create<RectTransform>("Frost", GreenSceneUnderABlueLeftHalf());
        static_cast<RectTransform*>(frost->transform())->Stretch();
        auto* blur = frost->AddComponent<Image>();
        blur->hasMaterial = true;
        blur->material = Material("Frost");
        blur->material.shader = "Blur";
        blur->material.SetFloat("_Size", 0.5f);
    });
    world->Step();
    const Texture2D shot = Shot();
    const int edge = kWidth / 2; // the first green column
    ExpectColor(shot, edge - 3, kHeight / 2, {0, 0, 255}, "inside the panel");
    // 85 % of the weight falls on blue and 15 % on green: 0.85 * 255 is about 217 and 0.15 * 200
    // is 30. The column across the edge mirrors it, with 0.85 * 200 = 170 and 0.15 * 255, about
    // 38.
    ExpectColor(shot, edge - 1, kHeight / 2, {0, 30, 217}, "the panel's last column");
    ExpectColor(shot, edge, kHeight / 2, {0, 170, 38}, "the scene's first column");
    ExpectColor(shot, edge + 3, kHeight / 2, {0, 200, 0}, "inside the scene");
}

// A plain panel over a part of the window given in fractions of it.
Image* Panel(Transform* canvas, const char* name, Vector2 from, Vector2 to, Color color) {
    GameObject* go = GameObject::Create<RectTransform>(name, canvas);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->anchorMin = from;
    rt->anchorMax = to;
    rt->sizeDelta = {0.0f, 0.0f};
    Image* image = go->AddComponent<Image>();
    image->color = color;
    return image;
}

// The scene is left unshaded under opaque plain panels only: see-through ones, and any drawn after a frost
// that reads the picture, show the scene as they would over a fully drawn one.
TEST_F(GpuRenderTest, TheSceneIsLeftUnshadedOnlyWhereAnOpaquePanelDrawnBeforeAnyFrostHidesIt) {
    Compositor();
    world->BuildScene("Hud", [] {
        MakeCamera(Color::FromBytes(0, 200, 0));
        // Two metres ahead the view reaches about 1.15 up and 2.05 sideways, so a half size of 4
        // fills it. Every scene pixel is then red, and the green background would show only where
        // the scene was not drawn.
        MakeQuad("Red", Quad(4.0f), Unlit(Color::red()), {0.0f, 0.0f, 2.0f});
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        Transform* canvas = root->transform();
        Panel(canvas, "Opaque", {0.0f, 0.5f}, {0.25f, 1.0f}, Color::FromBytes(0, 0, 255));
        // Half white over red gives 255 in red and about 128 in green and blue. The panel spans
        // columns 80..159 and touches the opaque one, so a cover reaching one column too far would
        // spoil its first column.
        Panel(canvas, "Glass", {0.25f, 0.5f}, {0.5f, 1.0f}, Color(1.0f, 1.0f, 1.0f, 0.5f));
        Image* frost = Panel(canvas, "Frost", {0.5f, 0.0f}, {1.0f, 0.5f}, Color::white());
        frost->hasMaterial = true;
        frost->material = Material("Frost");
        frost->material.shader = "Blur";
        frost->material.SetFloat("_Size", 4.0f);
        // Lies inside the frosted area, on columns 200..279. It is opaque and plain, but the frost
        // before it has already read the scene there, so it must not add to the cover.
        Panel(canvas, "After the frost", {0.625f, 0.125f}, {0.875f, 0.375f}, Color::FromBytes(255, 255, 0));
    });
    world->Step();
    const Texture2D shot = Shot();
    // The opaque panel spans window columns 0..79 and rows 90..179; the cover stays a pixel inside that.
    const std::vector<PixelRect> cover = compositor->ui().Prepare(kWidth, kHeight);
    ASSERT_EQ(cover.size(), 1u);
    const PixelRect& hidden = cover.front();
    EXPECT_TRUE(hidden.x >= 1 && hidden.y >= 91 && hidden.x + hidden.width <= 79 && hidden.y + hidden.height <= 179);
    // The inset allows at most 78 x 88 pixels. These lower limits stop a cover that has shrunk to
    // almost nothing from passing.
    EXPECT_GE(hidden.width, 76);
    EXPECT_GE(hidden.height, 86);
    ExpectColor(shot, 40, 135, {0, 0, 255}, "the opaque panel");
    ExpectColor(shot, 40, 89, {255, 0, 0}, "the scene just below the opaque panel", 1);
    ExpectColor(shot, 80, 135, {255, 128, 128}, "half white over the scene, beside the opaque panel");
    ExpectColor(shot, 120, 135, {255, 128, 128}, "half white over the scene");
    ExpectColor(shot, 240, 45, {255, 255, 0}, "the panel after the frost");
    // The frost reads four pixels each way; the scene under the later panel was drawn, not left out.
    ExpectColor(shot, 198, 45, {255, 0, 0}, "the frost beside the later panel", 1);
}

TEST_F(GpuRenderTest, TextIsDrawnInsideItsRectangle) {
    Compositor();
    world->BuildScene("Label", [] {
        MakeCamera(Color::black());
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        GameObject* label = GameObject::Create<RectTransform>("Label", root->transform());
        auto* rt = static_cast<RectTransform*>(label->transform());
        // Both anchors sit on one point, so here sizeDelta is the full size of the box and not a
        // change to an anchored area.
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->sizeDelta = {800.0f, 200.0f};
        Text* text = label->AddComponent<Text>();
        text->text = "GO!";
        text->fontSize = 120;
        text->fontStyle = FontStyle::Bold;
        text->alignment = TextAnchor::MiddleCenter;
        text->color = Color::white();
    });
    world->Step();
    const Texture2D shot = Shot();
    // The label's box is the middle 800 x 200 of 1920 x 1080: x 93..227, y 73..107 at this size.
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // White text on black makes one channel enough, and the threshold counts a smoothed
            // edge pixel only when it is more than half lit.
            const bool lit = PixelOf(shot, x, y).r > 128;
            const bool inBox = x >= 93 && x <= 227 && y >= 73 && y <= 107;
            (inBox ? inside : outside) += lit ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
}

TEST_F(GpuRenderTest, FogHidesFarThingsInTheFogColourAndTheSkyShowsItsGradient) {
    Compositor();
    RenderSettings::skybox = RenderSettings::MakeSky("Day", Color::FromBytes(20, 60, 230),
                                                     Color::FromBytes(200, 220, 240), Color::FromBytes(120, 80, 40));
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogStartDistance = 1.0f;
    RenderSettings::fogEndDistance = 10.0f;
    RenderSettings::fogColor = Color::FromBytes(250, 0, 250);
    world->BuildScene("Far", [] {
        MakeCamera(Color::black(), ClearFlags::Skybox);
        // At distance 1, where the fog begins, x = -0.4 lands at 160 - 0.4 / 0.577 * 90, about
        // column 97. The wider tolerance of 8 leaves room for a trace of fog.
        MakeQuad("Near", Quad(0.2f), Unlit(Color::red()), {-0.4f, 0.0f, 1.0f});
        // At 50 metres the sheet is far past the fog's end at 10, so nothing of its red may
        // remain. It spans x 10..50, about columns 191..316, which holds the sampled column 260
        // and leaves column 5 free for the sky.
        MakeQuad("Far", Quad(20.0f), Unlit(Color::red()), {30.0f, 0.0f, 50.0f});
    });
    world->Step();
    const Texture2D shot = Shot();
    ExpectColor(shot, 97, kHeight / 2, {255, 0, 0}, "the near square is clear", 8);
    ExpectColor(shot, 260, kHeight / 2, {250, 0, 250}, "the far square is all fog");
    const Rgb top = PixelOf(shot, 5, kHeight - 2);
    const Rgb bottom = PixelOf(shot, 5, 1);
    // The sky's middle colour alone has blue only 40 above red, so asking for 60 demands some of
    // the upper colour. Likewise, red exceeds blue near the bottom only if the ground colour is
    // mixed in.
    EXPECT_GT(top.b, top.r + 60) << "the sky overhead is blue";
    EXPECT_GT(bottom.r, bottom.b + 30) << "the ground colour is below the horizon";
}

TEST_F(GpuRenderTest, BackFacesAreNotDrawnUnlessTheMaterialIsTwoSided) {
    Compositor();
    Material twoSided = Unlit(Color::green());
    twoSided.SetFloat("_Cull", 0.0f);
    world->BuildScene("Sides", [&] {
        MakeCamera(Color::black());
        MakeQuad("Front", Quad(0.3f), Unlit(Color::red()), {-0.6f, 0.0f, 2.0f});
        GameObject* back = MakeQuad("Back", Quad(0.3f), Unlit(Color::red()), {0.0f, 0.0f, 2.0f});
        // Half a turn about y points the front away from the camera, leaving only the back to be
        // seen.
        back->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
        GameObject* sheet = MakeQuad("Sheet", Quad(0.3f), twoSided, {0.6f, 0.0f, 2.0f});
        sheet->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
    });
    world->Step();
    const Texture2D shot = Shot();
    // The column of the left square's centre: 0.6 / 2 / 0.577 * 90 is about 46.8, cut to 46, which
    // gives 160 - 46 = 114. The right square mirrors it at 320 - 114 = 206.
    const int third = kWidth / 2 - static_cast<int>(0.6f / 2.0f / std::tan(30.0f * Mathf::Deg2Rad) * kHeight / 2);
    ExpectColor(shot, third, kHeight / 2, {255, 0, 0}, "a face towards the camera");
    ExpectColor(shot, kWidth / 2, kHeight / 2, {0, 0, 0}, "a face turned away is culled");
    ExpectColor(shot, kWidth - third, kHeight / 2, {0, 255, 0}, "a two-sided sheet shows its back");
}

TEST_F(GpuRenderTest, ParticlesShowAsCameraFacingBlobs) {
    Compositor();
    world->BuildScene("Sparks", [] {
        MakeCamera(Color::black());
        GameObject* go = GameObject::Create("Sparks");
        go->transform()->SetPosition({0.0f, 0.0f, 4.0f});
        ParticleSystem* sparks = go->AddComponent<ParticleSystem>();
        sparks->startColor = Color::FromBytes(255, 160, 0);
        sparks->startSpeed = 0.0f;
        sparks->startSize = 1.5f;
        sparks->emissionRate = 0.0f;
        // One burst of five at time zero, with no steady emission, speed or radius, keeps all the
        // particles on one point in the middle of the view. A size of 1.5 at four metres reaches
        // about 29 pixels from the centre, far from the corner sampled below.
        sparks->bursts = {{0.0f, 5}};
        sparks->shape.radius = 0.0f;
    });
    world->Step(3);
    const Texture2D shot = Shot();
    const Rgb centre = PixelOf(shot, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, 150);
    EXPECT_GT(centre.g, 80);
    ExpectColor(shot, 5, 5, {0, 0, 0}, "nothing far from the effect");
}

TEST_F(GpuRenderTest, AStaticLevelDrawsInAFewCallsPerMaterial) {
    ScreenCompositor& level = Compositor();
    world->BuildScene("Level", [] {
        Camera* camera = MakeCamera(Color::black());
        camera->transform()->SetPosition({40.0f, 30.0f, -60.0f});
        camera->transform()->LookAt({40.0f, 0.0f, 30.0f});
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({50.0f, 30.0f, 0.0f});
        sun->AddComponent<Light>()->type = LightType::Directional;
        const MeshPtr piece = Quad(1.5f);
        const Color colours[3] = {Color::red(), Color::green(), Color::blue()};
        for (int i = 0; i < 300; ++i) {
            // Every piece gets a material object of its own, but only three different names and
            // colours occur. Merging therefore has to recognise equal materials, 100 pieces to
            // each.
            Material m("track" + std::to_string(i % 3), colours[i % 3]);
            MakeQuad("Piece", piece, m,
                     {static_cast<float>(i % 20) * 4.0f + 2.0f, 0.0f, static_cast<float>(i / 20) * 4.0f});
        }
    });
    // The count read below is that of the last frame alone, so the batcher must have had its
    // settling frames and merged the pieces by then.
    world->Step(static_cast<int>(StaticBatcher::kSettleFrames) + 2);
    EXPECT_LE(level.drawCallsLastFrame(), 4) << "three merged materials, and nothing else to draw";
    // A low call count would also come from drawing nothing, so this makes sure that the pieces
    // really were merged, one batch per material.
    EXPECT_EQ(level.scene().batcher().batches().size(), 3u);
}

} // namespace
} // namespace tolva
