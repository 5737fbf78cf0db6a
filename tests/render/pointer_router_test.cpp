/*
 * Feeds a PointerRouter made-up fingers over a small canvas and checks what reaches the driving
 * buttons, the click button and the steering wheel. SetUp lays the widgets out apart from one
 * another, so a touch point lands on one of them or on none. Each call passes a pointer id, a
 * position in reference pixels and whether that pointer is the primary one. Button names are read
 * back through VirtualButtons after a world step, while clicks, the pressed state and the wheel
 * are read straight after the call.
 */
#include "render/pointer_router.hpp"

#include "platform/kits/input/on_screen_button.hpp"
#include "platform/kits/input/steering_wheel.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

// An image on the canvas, `size` pixels square, centred at `at` (reference pixels).
GameObject* MakeImage(Transform* canvas, const std::string& name, Vector2 at, float size) {
    GameObject* go = GameObject::Create<RectTransform>(name, canvas);
    auto* rt = static_cast<RectTransform*>(go->transform());
    // With both anchors on the same corner, the position counts from that corner and sizeDelta is
    // the full size instead of a margin around a stretched rectangle.
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    rt->anchoredPosition = at;
    rt->sizeDelta = {size, size};
    go->AddComponent<Image>();
    return go;
}

class PointerRouterTest : public ::testing::Test {
protected:
    // VirtualButtons is static state shared between tests, so it is cleared before the scene
    // exists and once more in TearDown. A name left held by one test would otherwise show up in
    // the next.
    void SetUp() override {
        VirtualButtons::ResetForTests();
        world.BuildScene("Controls", [this] {
            GameObject* root = GameObject::Create<RectTransform>("Canvas");
            root->AddComponent<Canvas>();
            GameObject* left = MakeImage(root->transform(), "Left", {200, 200}, 150);
            left->AddComponent<OnScreenButton>()->buttonName = "LEFT";
            GameObject* gas = MakeImage(root->transform(), "Gas", {1700, 200}, 150);
            gas->AddComponent<OnScreenButton>()->buttonName = "GAS";
            GameObject* play = MakeImage(root->transform(), "Play", {960, 540}, 200);
            button = play->AddComponent<Button>();
            button->targetGraphic = play->GetComponent<Image>();
            button->onClick.AddListener([this] { ++clicks; });
            GameObject* wheelObject = MakeImage(root->transform(), "Wheel", {500, 500}, 300);
            wheel = wheelObject->AddComponent<SteeringWheelControl>();
            // Matches the centre of the image, so the angles in the wheel test are measured about
            // the middle of the square that takes the touch.
            wheel->centre = {500, 500};
        });
    }
    void TearDown() override { VirtualButtons::ResetForTests(); }

    test::TestWorld world;
    PointerRouter router;
    // Borrowed from the scene that the world holds: SetUp fills both pointers, and nothing here
    // deletes them.
    Button* button = nullptr;
    SteeringWheelControl* wheel = nullptr;
    int clicks = 0;
};

TEST_F(PointerRouterTest, EachFingerHoldsTheDrivingButtonUnderIt) {
    router.Down(1, {200, 200}, true);
    // Ten pixels off the middle of Gas, which covers 125 to 275 upwards. This finger is not the
    // primary one and must hold its button all the same.
    router.Down(2, {1700, 210}, false);
    world.Step();
    EXPECT_TRUE(VirtualButtons::GetButton("LEFT"));
    EXPECT_TRUE(VirtualButtons::GetButton("GAS"));

    router.Up(1, {200, 200}, true);
    world.Step();
    EXPECT_FALSE(VirtualButtons::GetButton("LEFT"));
    EXPECT_TRUE(VirtualButtons::GetButton("GAS"));

    // A finger that lands on nothing holds nothing.
    router.Down(3, {960, 1000}, true);
    world.Step();
    EXPECT_FALSE(VirtualButtons::GetButton("LEFT"));
}

TEST_F(PointerRouterTest, AButtonUnderTwoFingersStaysDownUntilTheLastLifts) {
    router.Down(1, {190, 190}, true);
    router.Down(2, {210, 210}, false);
    // Both fingers are inside Left, which spans 125 to 275 each way. Lifting the primary one first
    // shows that the hold depends on the fingers left, not on which of them is primary.
    router.Up(1, {190, 190}, true);
    world.Step();
    EXPECT_TRUE(VirtualButtons::GetButton("LEFT"));
    router.Up(2, {210, 210}, false);
    world.Step();
    EXPECT_FALSE(VirtualButtons::GetButton("LEFT"));
}

TEST_F(PointerRouterTest, OnlyThePrimaryPointerClicksButtons) {
    router.Down(7, {960, 540}, false);
    router.Up(7, {960, 540}, false);
    EXPECT_EQ(clicks, 0);

    router.Down(1, {960, 540}, true);
    EXPECT_EQ(button->state(), SelectionState::Pressed);
    // The finger has drifted by five pixels but is still inside Play (860 to 1060 across, 440 to
    // 640 up), so the release counts as a click.
    router.Up(1, {965, 545}, true);
    EXPECT_EQ(clicks, 1);

    // Pressed on the button but let go elsewhere is no click.
    router.Down(1, {960, 540}, true);
    router.Up(1, {200, 900}, true);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRouterTest, TheSteeringWheelTurnsWithTheFingerThatHoldsIt) {
    // Not the primary pointer either: the wheel, like the driving buttons, takes whichever finger
    // lands on it.
    router.Down(4, {600, 500}, false); // right of the centre
    router.Move(4, {500, 400}, false); // a quarter turn clockwise, to below the centre
    EXPECT_TRUE(wheel->isHeld());
    // The finger goes from 0 to -90 degrees about the centre with y pointing up, and the wheel
    // reports that clockwise turn as a positive angle.
    EXPECT_NEAR(wheel->wheelAngle(), 90.0f, 1e-3f);
    router.Up(4, {500, 400}, false);
    EXPECT_FALSE(wheel->isHeld());
}

TEST_F(PointerRouterTest, CancellingLetsGoOfEverythingWithoutClicking) {
    router.Down(1, {960, 540}, true);
    // One finger on each kind of widget, with no step before CancelAll, so the press and release
    // of LEFT fall in the same frame.
    router.Down(2, {200, 200}, false);
    router.Down(3, {600, 500}, false);
    router.CancelAll();
    // A press and its release in the same frame still show as one tap: down, then up a frame later.
    world.Step();
    EXPECT_TRUE(VirtualButtons::GetButtonDown("LEFT"));
    world.Step();
    EXPECT_FALSE(VirtualButtons::GetButton("LEFT"));
    EXPECT_FALSE(wheel->isHeld());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), SelectionState::Normal);
    EXPECT_FALSE(router.isDown(2));
}

} // namespace
} // namespace tolva
