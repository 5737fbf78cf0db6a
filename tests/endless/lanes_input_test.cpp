/*
 * Checks how button presses become lane changes. The first test calls the LaneManager directly;
 * the others press VirtualButtons and read the left and right flags that InputManager sets frame
 * by frame. A held button repeats on a countdown shared by both directions, so the number of
 * stepped frames decides how many requests are seen.
 */
#include "endless_fixture.hpp"

#include "platform/kits/input/virtual_buttons.hpp"

namespace tolva::test {
namespace {

using LanesAndInput = EndlessTest;

TEST_F(LanesAndInput, SwitchesMoveOneLaneAndStopAtTheEdges) {
    Build();
    struct Case {
        int from;
        bool left;
        int to;
        float marker;
    };
    for (const Case c : {Case{2, false, 3, 3.5f}, Case{4, false, 4, 7.0f}, Case{0, true, 0, -7.0f},
                         Case{1, true, 0, -7.0f}}) {
        // Each case sets its own start lane, so none depends on the one before. At an edge the
        // index stays put and the edge marker is still returned, not null.
        lanes->currentLane = c.from;
        Transform* marker = c.left ? lanes->SwitchToLeftLane() : lanes->SwitchToRightLane();
        EXPECT_EQ(lanes->currentLane, c.to) << c.from << (c.left ? " left" : " right");
        ASSERT_NE(marker, nullptr);
        EXPECT_FLOAT_EQ(marker->position().x, c.marker);
    }
    lanes->currentLane = 2;
    lanes->SwitchToRightLane();
    lanes->SwitchToRightLane();
    lanes->SwitchToRightLane();
    EXPECT_EQ(lanes->currentLane, 4) << "two right requests from the middle reach the edge; a third changes nothing";
}

TEST_F(LanesAndInput, AHeldButtonRepeatsOnItsCountdownAndNotWhilePaused) {
    BuildAndStart();
    // A little under six frames, so float sums of 1/60 s cannot move a repeat by a frame.
    input->nextInputCheckDelay = input->inputCheckDelay = 0.09f;
    int requests = 0;
    VirtualButtons::Press("RIGHT");
    for (int frame = 0; frame < 31; ++frame) {
        world.Step();
        requests += input->right ? 1 : 0;
    }
    // The press, then one each six frames of the thirty held.
    EXPECT_EQ(requests, 1 + 5);
    VirtualButtons::Release("RIGHT");
    // Two frames without a button separate the two halves, so the LEFT press below counts as a new
    // one.
    world.Step(2);

    requests = 0;
    // Frames still run at scale 0 but take no game time, so the countdown cannot reach its next
    // repeat.
    Time::SetTimeScale(0.0f);
    VirtualButtons::Press("LEFT");
    for (int frame = 0; frame < 30; ++frame) {
        world.Step();
        requests += input->left ? 1 : 0;
    }
    EXPECT_EQ(requests, 1) << "paused, only the press itself";
}

TEST_F(LanesAndInput, BothButtonsShareOneCountdownAndLeftWins) {
    BuildAndStart();
    lanes->currentLane = 2;
    VirtualButtons::Press("LEFT");
    VirtualButtons::Press("RIGHT");
    world.Step();
    EXPECT_TRUE(input->left);
    EXPECT_TRUE(input->right);
    // Both flags are set on the press itself, yet the car moves from lane 2 to 1 and does not
    // cancel out.
    EXPECT_EQ(lanes->currentLane, 1) << "the car acts on the left request";
    int bothInOneFrame = 0;
    for (int frame = 0; frame < 12; ++frame) {
        world.Step();
        // Looks only at frames after the press, where requests come from the countdown.
        bothInOneFrame += input->left && input->right ? 1 : 0;
    }
    EXPECT_EQ(bothInOneFrame, 0) << "the left request takes the shared countdown; right waits for the next";
}

} // namespace
} // namespace tolva::test
