/*
 * Checks how a DragSurface turns pointer movement into a delta per frame and a pressed state.
 * Input reaches the surface by two routes, events queued on Input and direct calls to its pointer
 * handlers, and both are read back only after world.Step has run a frame.
 */
#include "platform/kits/input/drag_surface.hpp"

#include "platform/core/input.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

using test::TestWorld;

class DragSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.BuildScene("Drag", [this] {
            surface = GameObject::Create("Surface")->AddComponent<DragSurface>();
            surface->area = Rect(0, 0, 960, 1080); // the left half of the screen
        });
    }
    TestWorld world;
    DragSurface* surface = nullptr;
};

TEST_F(DragSurfaceTest, PointerDragsThatStartOnTheSurfaceGiveOneDeltaPerFrame) {
    Input::QueuePointer({100, 100});
    Input::QueueMouseButton(0, true);
    world.Step();
    EXPECT_TRUE(surface->isPressed());
    EXPECT_EQ(surface->dragDelta(), Vector2::zero());

    Input::QueuePointer({130, 90});
    world.Step();
    EXPECT_EQ(surface->dragDelta(), (Vector2{30, -10}));
    world.Step();
    EXPECT_EQ(surface->dragDelta(), Vector2::zero()) << "a still pointer does not drag";

    Input::QueuePointer({1500, 90}); // leaving the area keeps the drag going
    world.Step();
    // The delta is measured from the last pointer position, not from the press: 1500 - 130 = 1370,
    // although 1500 lies beyond the area's right edge at 960.
    EXPECT_EQ(surface->dragDelta(), (Vector2{1370, 0}));

    Input::QueueMouseButton(0, false);
    world.Step();
    EXPECT_FALSE(surface->isPressed());

    // A press outside the area is not a drag of this surface.
    Input::QueueMouseButton(0, true);
    world.Step();
    Input::QueuePointer({1600, 300});
    world.Step();
    EXPECT_FALSE(surface->isPressed());
    EXPECT_EQ(surface->dragDelta(), Vector2::zero());
}

TEST_F(DragSurfaceTest, DragsHandedInByTheUiShowInTheNextFrameOnly) {
    surface->sensitivity = 0.5f;
    surface->OnPointerDown();
    surface->OnDrag({10, 4});
    surface->OnDrag({10, 0});
    world.Step();
    // The two drags of one frame add up to (20, 4), and the sensitivity of 0.5 makes that (10, 2).
    EXPECT_EQ(surface->dragDelta(), (Vector2{10, 2}));
    EXPECT_TRUE(surface->isPressed());
    world.Step();
    EXPECT_EQ(surface->dragDelta(), Vector2::zero());
    EXPECT_TRUE(surface->isPressed());
    surface->OnPointerUp();
    world.Step();
    EXPECT_FALSE(surface->isPressed());
}

} // namespace
} // namespace tolva
