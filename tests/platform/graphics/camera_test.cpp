/*
 * Drives cameras through a test world and checks which one counts as main, the order they are
 * listed in, what a headless frame writes into a target texture, and how points convert between
 * world, screen and viewport. Each test builds its scene in a callback, keeps the camera pointers,
 * then changes public fields and steps frames. Choosing the main camera needs no step after a
 * change, while a texture changes only when a frame runs or Render is called.
 */
#include "platform/graphics/camera.hpp"

#include "platform/io/application.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// The default tag makes the new camera a candidate for main, so tests that want it out of that
// choice pass another tag.
Camera* MakeCamera(const std::string& name, const std::string& tag = "MainCamera") {
    GameObject* go = GameObject::Create(name);
    go->tag = tag;
    return go->AddComponent<Camera>();
}

// Compares for exact equality and gives up at the first pixel that differs. A texture with no
// pixels would pass.
bool AllPixels(const Texture2D& texture, const Color& expected) {
    for (int y = 0; y < texture.height(); ++y) {
        for (int x = 0; x < texture.width(); ++x) {
            if (!(texture.GetPixel(x, y) == expected)) {
                return false;
            }
        }
    }
    return true;
}

// The first three cameras each fail exactly one condition and are created before the chosen one,
// so dropping any of the tag, enabled or active checks would return the wrong camera.
TEST(Camera, MainIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    TestWorld world;
    Camera* chosen = nullptr;
    Camera* later = nullptr;
    world.BuildScene("Cameras", [&] {
        MakeCamera("untagged", "Untagged");
        MakeCamera("disabled")->SetEnabled(false);
        MakeCamera("inactive")->gameObject()->SetActive(false);
        chosen = MakeCamera("chosen");
        later = MakeCamera("later");
    });
    EXPECT_EQ(Camera::main(), chosen);

    chosen->SetEnabled(false);
    EXPECT_EQ(Camera::main(), later);
    chosen->SetEnabled(true);
    EXPECT_EQ(Camera::main(), chosen) << "creation order decides, not the order of enabling";

    // The camera component itself stays enabled here; only its object goes inactive, and that
    // alone must rule it out.
    chosen->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), later);

    // Destroyed counts at once, before the end of the frame.
    Destroy(later->gameObject());
    // The chosen camera is still inactive from above, so with the later one destroyed no candidate
    // is left and the answer is null.
    EXPECT_EQ(Camera::main(), nullptr);
    world.Step();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, AllCamerasAreTheEnabledOnesInDepthThenCreationOrder) {
    TestWorld world;
    std::vector<Camera*> made;
    world.BuildScene("Cameras", [&] {
        // Two cameras share depth 1 so that the tie is tested as well as the sorting.
        for (float depth : {1.0f, -1.0f, 1.0f, 0.0f}) {
            made.push_back(MakeCamera("c", "Untagged"));
            made.back()->depth = depth;
        }
        MakeCamera("off")->SetEnabled(false);
    });
    // Depths 1, -1, 1, 0 sort to -1 (made[1]), 0 (made[3]), then the two at 1 in creation order,
    // made[0] before made[2]. The disabled camera must be missing from the list.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{made[1], made[3], made[0], made[2]}));
    world.Step();
    // Scene replaced: nothing of the old one is left in the list.
    world.BuildScene("Empty", [] {});
    EXPECT_TRUE(Camera::allCameras().empty());
}

TEST(Camera, HeadlessRenderFillsItsTargetTextureWithTheBackgroundColourEachFrame) {
    TestWorld world;
    Camera* camera = nullptr;
    world.BuildScene("Capture", [&] {
        camera = MakeCamera("capture", "Untagged");
        camera->clearFlags = ClearFlags::SolidColor;
        camera->backgroundColor = Color::FromBytes(10, 200, 30, 255);
        camera->targetTexture = std::make_shared<RenderTexture>(64, 32, 16);
    });
    // The reference is taken once and read after every step, so the frames must draw into this
    // same texture object.
    const Texture2D& pixels = *camera->targetTexture->texture();
    EXPECT_TRUE(AllPixels(pixels, Color::clear())) << "nothing drawn before the first frame";
    world.Step();
    EXPECT_TRUE(AllPixels(pixels, Color::FromBytes(10, 200, 30, 255)));

    // The next frame shows the new colour; a camera that keeps its colour leaves the texture alone.
    camera->backgroundColor = Color::FromBytes(90, 0, 0, 255);
    world.Step();
    EXPECT_TRUE(AllPixels(pixels, Color::FromBytes(90, 0, 0, 255)));
    // With the Depth flag the colour is not cleared, so the white set next must not show and the
    // pixels keep 90, 0, 0.
    camera->clearFlags = ClearFlags::Depth;
    camera->backgroundColor = Color::white();
    world.Step();
    EXPECT_TRUE(AllPixels(pixels, Color::FromBytes(90, 0, 0, 255)));

    // A disabled camera does not render by itself, but an explicit Render still draws.
    camera->clearFlags = ClearFlags::Skybox;
    camera->SetEnabled(false);
    world.Step();
    EXPECT_TRUE(AllPixels(pixels, Color::FromBytes(90, 0, 0, 255)));
    // The background has been white since the Depth step. Under the Skybox flag the headless fill
    // uses that colour too, so this call turns the whole texture white.
    camera->Render();
    EXPECT_TRUE(AllPixels(pixels, Color::white()));
}

TEST(Camera, HeadlessRenderClearsOnlyItsViewportAndTheHookReplacesIt) {
    TestWorld world;
    Camera* left = nullptr;
    world.BuildScene("Split", [&] {
        left = MakeCamera("left", "Untagged");
        left->clearFlags = ClearFlags::SolidColor;
        left->backgroundColor = Color::red();
        // Half of the 8 pixel width gives columns 0 to 3 over the full height of 4. Column 4 is
        // the first one outside and must keep its clear colour.
        left->rect = Rect(0.0f, 0.0f, 0.5f, 1.0f);
        left->targetTexture = std::make_shared<RenderTexture>(8, 4);
    });
    world.Step();
    const Texture2D& pixels = *left->targetTexture->texture();
    EXPECT_TRUE(pixels.GetPixel(0, 0) == Color::red());
    EXPECT_TRUE(pixels.GetPixel(3, 3) == Color::red());
    EXPECT_TRUE(pixels.GetPixel(4, 0) == Color::clear());
    EXPECT_EQ(left->pixelWidth(), 4);
    EXPECT_EQ(left->pixelHeight(), 4);

    std::vector<Camera*> drawn;
    Camera::SetRenderHook([&](Camera& c) { drawn.push_back(&c); });
    left->backgroundColor = Color::blue();
    world.Step();
    // The hook is set on the class rather than on one camera, and it holds a reference to the
    // local vector, so it has to be removed before that vector goes out of scope.
    Camera::SetRenderHook({});
    EXPECT_EQ(drawn, std::vector<Camera*>{left});
    EXPECT_TRUE(pixels.GetPixel(0, 0) == Color::red()) << "the hook draws instead of the headless fill";
}

TEST(Camera, PointConversionsAgreeWithTheMatricesTheRendererUses) {
    TestWorld world;
    Camera* camera = nullptr;
    world.BuildScene("Projection", [&] {
        camera = MakeCamera("camera");
        // Half of 90 degrees is 45, whose tangent is 1, so the view reaches as far up as it does
        // ahead: 10 units up at a distance of 10.
        camera->fieldOfView = 90.0f;
    });
    // The numbers below rest on this size: the centre is 1920 / 2 = 960 and 1080 / 2 = 540, so the
    // test stops if it differs.
    ASSERT_EQ(Screen::width(), 1920);
    ASSERT_EQ(Screen::height(), 1080);

    // Looking along +z from the origin: right is right and up is up on the screen.
    const Vector3 ahead = camera->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(ahead.x, 960.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 540.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    const Vector3 topEdge = camera->WorldToScreenPoint({0, 10, 10}); // 45 degrees up: the top of a 90 degree view
    EXPECT_NEAR(topEdge.y, 1080.0f, 1e-2f);
    EXPECT_GT(camera->WorldToScreenPoint({1, 0, 10}).x, 960.0f);
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -10}).z, 0.0f) << "behind the camera";

    // Moved and turned: screen and world points convert both ways, and the matrices give the same answer.
    camera->transform()->SetPosition({3, 2, -5});
    camera->transform()->SetEulerAngles({20, 130, 10});
    const Vector3 world0 = camera->transform()->TransformPoint({1.5f, -0.8f, 8.0f}); // ahead, off to one side
    const Vector3 screen = camera->WorldToScreenPoint(world0);
    ASSERT_GT(screen.z, 0.0f);
    const Vector3 back = camera->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, world0.x, 1e-3f);
    EXPECT_NEAR(back.y, world0.y, 1e-3f);
    EXPECT_NEAR(back.z, world0.z, 1e-3f);

    // The camera matrix sits on the right so that it applies first, taking the point from world to
    // camera space before projection.
    const Matrix4x4 clip = camera->projectionMatrix(camera->aspect()) * camera->worldToCameraMatrix();
    const Vector3 ndc = clip.MultiplyPoint(world0);
    const Vector3 viewport = camera->WorldToViewportPoint(world0);
    // Clip results run from -1 to 1 and viewport ones from 0 to 1, so halving and adding 0.5 lines
    // them up: 0 becomes 0.5, the middle.
    EXPECT_NEAR(ndc.x * 0.5f + 0.5f, viewport.x, 1e-4f);
    EXPECT_NEAR(ndc.y * 0.5f + 0.5f, viewport.y, 1e-4f);
    // The dot product is the distance along the view direction, about 8 here, the local z the
    // point was built with.
    EXPECT_NEAR(-camera->worldToCameraMatrix().MultiplyPoint(world0).z,
                Vector3::Dot(world0 - camera->transform()->position(), camera->transform()->forward()), 1e-4f)
        << "camera space looks down -z";
}

} // namespace
} // namespace tolva
