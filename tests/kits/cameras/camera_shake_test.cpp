/*
 * Runs a camera shaker inside a small test scene, one frame at a time, and checks how its offsets
 * grow, fade and leave the camera. Each test builds the scene first, since the shaker pointer is
 * null until then, and then starts shakes through handles whose state and magnitude it reads after
 * stepping. Checks made during a shake bound the offset from where the camera would otherwise be,
 * while those after it ask for the exact resting pose, so any leftover offset shows up.
 */
#include "platform/kits/cameras/camera_shake.hpp"

#include "platform/core/engine.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolva {
namespace {

using test::TestWorld;

// Puts the camera somewhere new every frame, as a follow camera would, before the shaker runs.
class Dolly : public Component {
public:
    // Sets an absolute position and leaves the rotation alone, so only the shaker can bring the
    // rotation back to identity.
    void LateUpdate() override { transform()->SetLocalPosition({static_cast<float>(Time::frameCount()), 1, 0}); }
};

class CameraShakeTest : public ::testing::Test {
protected:
    void Build(bool moving = false) {
        world.BuildScene("Shake", [&] {
            GameObject* camera = GameObject::Create("Camera");
            camera->transform()->SetLocalPosition(base);
            if (moving) {
                camera->AddComponent<Dolly>();
            }
            shaker = camera->AddComponent<CameraShaker>();
        });
    }
    Vector3 Position() const { return shaker->transform()->localPosition(); }
    Quaternion Rotation() const { return shaker->transform()->localRotation(); }

    // The offset may never exceed strength x influence on any axis (the noise stays within -1..1).
    static void ExpectWithin(const Vector3& offset, const Vector3& influence, float magnitude) {
        // The small slack covers float rounding. With influence 0.5 and magnitude 2 the offset may
        // reach 1 on that axis.
        EXPECT_LE(std::fabs(offset.x), influence.x * magnitude + 1e-5f);
        EXPECT_LE(std::fabs(offset.y), influence.y * magnitude + 1e-5f);
        EXPECT_LE(std::fabs(offset.z), influence.z * magnitude + 1e-5f);
    }

    TestWorld world;
    CameraShaker* shaker = nullptr;
    // Away from the origin, so a shaker that reset the camera to zero instead of to its resting
    // place would fail.
    const Vector3 base{0, 5, -10};
};

TEST_F(CameraShakeTest, AOneShotFadesInThenOutOverItsFadeTimesAndTheCameraComesBackToRest) {
    Build();
    const Vector3 influence{0.5f, 0.5f, 0.5f};
    CameraShakeHandle shake = shaker->ShakeOnce(2.0f, 10.0f, 0.1f, 0.5f, influence, {3, 3, 3});
    EXPECT_EQ(shake->state(), CameraShakeInstance::State::FadingIn);

    // Fade in over 0.1 s (6 frames), then out over 0.5 s (30 frames), in straight lines.
    bool moved = false;
    for (int frame = 1; frame <= 35; ++frame) {
        world.Step();
        // Frame 3 gives 2 x 3/6 = 1 and frame 21 gives 2 x (1 - 15/30) = 1. The loop ends at 35
        // because the fade reaches zero on frame 36, which is stepped separately below.
        const float expected = frame <= 6 ? 2.0f * static_cast<float>(frame) / 6.0f
                                          : 2.0f * (1.0f - static_cast<float>(frame - 6) / 30.0f);
        ASSERT_NEAR(shake->currentMagnitude(), expected, 1e-3f) << "frame " << frame;
        // The offsets are taken off every frame, so they never pile up on the camera.
        ExpectWithin(Position() - base, influence, shake->currentMagnitude());
        ExpectWithin(shaker->rotationOffset(), {3, 3, 3}, shake->currentMagnitude());
        moved = moved || Vector3::Distance(Position(), base) > 0.01f;
    }
    // The checks in the loop are upper limits, which a camera that never moved would also meet.
    EXPECT_TRUE(moved);
    EXPECT_EQ(shake->state(), CameraShakeInstance::State::FadingOut);
    world.Step();
    EXPECT_EQ(shake->state(), CameraShakeInstance::State::Inactive);
    EXPECT_TRUE(shaker->shakes().empty()) << "a finished one-shot is forgotten";
    EXPECT_EQ(Position(), base);
    EXPECT_EQ(Rotation(), Quaternion::identity());
}

TEST_F(CameraShakeTest, ASustainedShakeHoldsUntilStoppedAndIsKeptOrRemovedAsAsked) {
    Build();
    CameraShakeHandle shake =
        shaker->Shake({ShakeType::Sustained, 1.0f, 20.0f, 0.1f, 0.1f, {1, 1, 1}, {0.3f, 0.3f, 0}});
    world.Step(10);
    EXPECT_EQ(shake->state(), CameraShakeInstance::State::Inactive) << "added, but not started";
    EXPECT_EQ(Position(), base);

    // The half second passed here sets the fade, not the 0.1 s given when the shake was added: 30
    // frames bring it to full.
    shake->Start(0.5f);
    world.Step(30);
    EXPECT_NEAR(shake->fade(), 1.0f, 1e-4f);
    world.Step(120);
    EXPECT_EQ(shake->state(), CameraShakeInstance::State::Sustained);
    EXPECT_EQ(shake->currentMagnitude(), 1.0f);

    shake->Stop(0.5f, false);
    world.Step(15);
    EXPECT_NEAR(shake->fade(), 0.5f, 1e-3f);
    shake->Stop(0.5f, false); // stopping again keeps the fade going, it does not restart it
    // 15 + 16 frames is one more than the 30 the fade needs. Had the second Stop begun a new
    // half-second fade, the shake would still be running here.
    world.Step(16);
    EXPECT_EQ(shake->state(), CameraShakeInstance::State::Inactive);
    EXPECT_EQ(shaker->shakes().size(), 1u) << "kept for a later start";
    EXPECT_EQ(Position(), base);

    shake->Start(0.0f);
    world.Step();
    EXPECT_EQ(shake->currentMagnitude(), 1.0f);
    // With true the shaker drops the shake once it has ended, where false above kept it in the
    // list.
    shake->Stop(0.0f, true);
    world.Step();
    EXPECT_TRUE(shaker->shakes().empty());
    EXPECT_EQ(Position(), base);
}

TEST_F(CameraShakeTest, TheShakeRidesOnTopOfACameraThatIsMovedEveryFrame) {
    Build(true);
    CameraShakeHandle shake = shaker->StartShake(1.0f, 15.0f, 0.0f, {0.2f, 0.2f, 0.2f}, {1, 1, 1});
    for (int i = 0; i < 60; ++i) {
        world.Step();
        // The frame count read after the step is the one Dolly used during it, so subtracting this
        // position leaves only the shake.
        const Vector3 dolly{static_cast<float>(Time::frameCount()), 1, 0};
        ExpectWithin(Position() - dolly, {0.2f, 0.2f, 0.2f}, 1.0f);
    }
    shake->Stop(0.0f, true);
    world.Step();
    EXPECT_EQ(Position(), (Vector3{static_cast<float>(Time::frameCount()), 1, 0}));
    EXPECT_EQ(Rotation(), Quaternion::identity());
}

TEST_F(CameraShakeTest, DisablingTheShakerPutsTheCameraBack) {
    Build();
    shaker->StartShake(1.0f, 10.0f, 0.0f);
    world.Step(5);
    EXPECT_NE(Position(), base);
    shaker->SetEnabled(false);
    // No frame is stepped in between, so the camera has to be put back by the disabling itself.
    EXPECT_EQ(Position(), base);
    EXPECT_EQ(Rotation(), Quaternion::identity());
}

} // namespace
} // namespace tolva
