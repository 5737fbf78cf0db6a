#include "platform/kits/input/steering_wheel.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/ui/rect_transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

using test::TestWorld;

class SteeringWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        VirtualButtons::ResetForTests();
        world.BuildScene("Wheel", [this] {
            GameObject* root = GameObject::Create("Wheel");
            wheel = root->AddComponent<SteeringWheelControl>();
            wheel->centre = {100.0f, 100.0f};
            wheel->maximumSteeringAngle = 180.0f;
            wheel->releasedReturnSpeed = 360.0f;
            wheel->wheelGraphic = GameObject::Create("Graphic", root->transform())->transform();
        });
    }
    void TearDown() override { VirtualButtons::ResetForTests(); }

    static float Axis() { return VirtualButtons::GetAxis("SteeringWheel"); }

    TestWorld world;
    SteeringWheelControl* wheel = nullptr;
};

TEST_F(SteeringWheelTest, TurningThePointerClockwiseSteersRightUpToFullLock) {
    wheel->PointerDown({200.0f, 100.0f}); // three o'clock
    wheel->PointerMove({100.0f, 0.0f});   // six o'clock: a quarter turn clockwise
    EXPECT_NEAR(Axis(), 0.5f, 1e-5f);
    EXPECT_NEAR(wheel->wheelGraphic->localEulerAngles().z, 270.0f, 1e-3f) << "drawn turned clockwise";

    wheel->PointerMove({0.0f, 100.0f});   // nine o'clock: half a turn
    wheel->PointerMove({100.0f, 200.0f}); // twelve: past full lock
    EXPECT_NEAR(Axis(), 1.0f, 1e-5f);
    EXPECT_NEAR(wheel->wheelAngle(), 180.0f, 1e-4f);

    wheel->PointerMove({0.0f, 100.0f}); // back anticlockwise a quarter
    EXPECT_NEAR(Axis(), 0.5f, 1e-5f);

    // Held still, the wheel keeps its angle.
    world.Step(30);
    EXPECT_NEAR(Axis(), 0.5f, 1e-5f);
}

TEST_F(SteeringWheelTest, OnAUiObjectItTurnsAboutTheCentreOfItsRectangle) {
    // A top-level UI object with centred anchors sits in the middle of the 1920 x 1080 canvas.
    GameObject* ui = GameObject::Create<RectTransform>("UiWheel");
    auto* onScreen = ui->AddComponent<SteeringWheelControl>();
    onScreen->axisName = "UiWheel";
    onScreen->PointerDown({1060.0f, 540.0f});
    onScreen->PointerMove({960.0f, 440.0f});
    EXPECT_NEAR(VirtualButtons::GetAxis("UiWheel"), 0.5f, 1e-5f);
}

TEST_F(SteeringWheelTest, LetGoItTurnsBackToTheCentreAtItsSpeedAlsoWhilePaused) {
    wheel->PointerDown({100.0f, 200.0f});
    wheel->PointerMove({0.0f, 100.0f}); // a quarter turn anticlockwise: steer left
    EXPECT_NEAR(Axis(), -0.5f, 1e-5f);
    wheel->PointerUp();

    Time::SetTimeScale(0.0f);
    world.Step(6); // 0.1 s at 360 degrees per second
    EXPECT_NEAR(wheel->wheelAngle(), -54.0f, 1e-3f);
    EXPECT_NEAR(Axis(), -0.3f, 1e-5f);
    world.Step(9);
    EXPECT_EQ(wheel->wheelAngle(), 0.0f);
    EXPECT_EQ(Axis(), 0.0f);
    world.Step(5);
    EXPECT_EQ(Axis(), 0.0f) << "it stops at the centre";
}

TEST_F(SteeringWheelTest, KeyboardAndGamepadSteeringTurnThePictureButNotTheAxis) {
    Input::SetAxisOverride("Horizontal", 0.5f);
    world.Step();
    // Half right: drawn a quarter turn clockwise, while the axis it publishes stays the finger's.
    EXPECT_NEAR(wheel->wheelGraphic->localEulerAngles().z, 270.0f, 1e-3f);
    EXPECT_EQ(Axis(), 0.0f);
    // A finger on the wheel is what it shows.
    wheel->PointerDown({200.0f, 100.0f});
    world.Step();
    EXPECT_NEAR(wheel->wheelGraphic->localEulerAngles().z, 0.0f, 1e-3f);
    Input::ClearAxisOverride("Horizontal");
}

} // namespace
} // namespace tolva
