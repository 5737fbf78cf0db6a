/*
 * Checks how named buttons and axes driven from code appear to game code that polls them. Presses
 * and releases are queued and take effect at a frame boundary, so the tests alternate between
 * calling Press or Release, stepping the world, and reading down, held and up together as one
 * Frame. The button state is static and shared by all tests, which is why the fixture resets it on
 * both sides of each one.
 */
#include "platform/kits/input/virtual_buttons.hpp"

#include "platform/kits/input/on_screen_button.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// One reading of a button. The tests fill it by position, so the order down, held, up must stay as
// it is.
struct Frame {
    bool down, held, up;
    bool operator==(const Frame&) const = default;
};

Frame Read(const char* name) {
    return {VirtualButtons::GetButtonDown(name), VirtualButtons::GetButton(name), VirtualButtons::GetButtonUp(name)};
}

// Lets a failed EXPECT_EQ print the three flags by name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Frame& f) {
    return out << "{down " << f.down << ", held " << f.held << ", up " << f.up << "}";
}

// Runs `action` in its Update at the chosen frame, and records what it reads of button "A" every frame.
class ButtonProbe : public Component {
public:
    std::uint64_t actAtFrame = 0;
    std::function<void()> action;
    std::vector<Frame> seen;

    void Update() override {
        // A probe without an action only records; calling an empty std::function would throw.
        if (action && Time::frameCount() == actAtFrame) {
            action();
        }
        // Read after the action, so the presser's entry for its own frame shows that a press made
        // a moment earlier is not visible yet.
        seen.push_back(Read("A"));
    }
};

class VirtualButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualButtons::ResetForTests(); }
    void TearDown() override { VirtualButtons::ResetForTests(); }
    TestWorld world;
};

TEST_F(VirtualButtonsTest, PressAndReleaseBetweenFramesShowAsDownHeldAndUp) {
    world.BuildScene("Buttons", [] {});
    const Frame none{false, false, false};
    EXPECT_EQ(Read("A"), none);

    VirtualButtons::Press("A");
    EXPECT_EQ(Read("A"), none) << "a press shows from the next frame on";
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{true, true, false}));
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{false, true, false}));
    VirtualButtons::Press("A"); // pressing a held button again changes nothing
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{false, true, false}));
    VirtualButtons::Release("A");
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{false, false, true}));
    world.Step();
    EXPECT_EQ(Read("A"), none);
    EXPECT_EQ(Read("B"), none) << "other buttons are untouched";
}

TEST_F(VirtualButtonsTest, ATapBetweenTwoFramesIsDownInOneFrameAndUpInTheNext) {
    world.BuildScene("Buttons", [] {});
    VirtualButtons::Press("A");
    VirtualButtons::Release("A");
    VirtualButtons::Press("A");
    VirtualButtons::Release("A");
    // Four calls are waiting here, and each change gets a frame of its own: down, up, down, up
    // over the next four steps.
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{true, true, false}));
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{false, false, true}));
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{true, true, false})) << "the second tap follows, not lost";
    world.Step();
    EXPECT_EQ(Read("A"), (Frame{false, false, true}));
}

TEST_F(VirtualButtonsTest, APressDuringAFrameShowsInTheNextFrameWhoeverAsksFirst) {
    // The presser acts before anyone has asked in its frame, and asks itself right after pressing.
    ButtonProbe* presser = nullptr;
    ButtonProbe* reader = nullptr;
    world.BuildScene("Buttons", [&] {
        presser = GameObject::Create("presser")->AddComponent<ButtonProbe>();
        reader = GameObject::Create("reader")->AddComponent<ButtonProbe>();
    });
    presser->actAtFrame = 2;
    presser->action = [] { VirtualButtons::Press("A"); };
    reader->actAtFrame = 4;
    reader->action = [] { VirtualButtons::Release("A"); };
    world.Step(5);
    // One entry per frame, starting with frame 1. The press in frame 2 shows as down in the third
    // entry, and the release in frame 4 shows as up in the fifth. Both probes must agree,
    // whichever of them updates first.
    const std::vector<Frame> expected{
        {false, false, false}, {false, false, false}, {true, true, false}, {false, true, false}, {false, false, true}};
    EXPECT_EQ(presser->seen, expected);
    EXPECT_EQ(reader->seen, expected);
}

TEST_F(VirtualButtonsTest, BeginFrameSamplesWhereThereIsNoEngineFrame) {
    // No frames are stepped: the frame count stands still, so only BeginFrame moves the buttons on.
    VirtualButtons::Press("A");
    VirtualButtons::BeginFrame();
    EXPECT_EQ(Read("A"), (Frame{true, true, false}));
    VirtualButtons::Release("A");
    // The release is only queued: without another BeginFrame the reading stays the same, down flag
    // included.
    EXPECT_EQ(Read("A"), (Frame{true, true, false}));
    VirtualButtons::BeginFrame();
    EXPECT_EQ(Read("A"), (Frame{false, false, true}));
}

TEST_F(VirtualButtonsTest, AxesHoldTheLastValueSetAndAreZeroUntilSet) {
    EXPECT_EQ(VirtualButtons::GetAxis("SteeringWheel"), 0.0f);
    VirtualButtons::SetAxis("SteeringWheel", -0.5f);
    EXPECT_EQ(VirtualButtons::GetAxis("SteeringWheel"), -0.5f);
    VirtualButtons::SetAxis("SteeringWheel", 0.25f);
    EXPECT_EQ(VirtualButtons::GetAxis("SteeringWheel"), 0.25f);
}

TEST_F(VirtualButtonsTest, OnScreenButtonHoldsItsButtonAndLetsGoWhenHidden) {
    OnScreenButton* left = nullptr;
    world.BuildScene("Buttons", [&] {
        GameObject* element = GameObject::Create("LeftButton");
        left = element->AddComponent<OnScreenButton>();
        left->buttonName = "LEFT";
    });
    EXPECT_EQ(left->uiElement.get(), left->gameObject()) << "bound to its own element by default";

    left->PointerDown();
    // A second PointerDown without a PointerUp between them must not queue a second press, so the
    // button is down for one frame and then merely held.
    left->PointerDown();
    world.Step();
    EXPECT_EQ(Read("LEFT"), (Frame{true, true, false}));
    world.Step();
    EXPECT_EQ(Read("LEFT"), (Frame{false, true, false}));

    // Hidden under the finger: the button must not stay held for good.
    left->gameObject()->SetActive(false);
    // The component lets go during SetActive itself, while the up flag of the button still waits
    // for the next frame.
    EXPECT_FALSE(left->isPressed());
    world.Step();
    EXPECT_EQ(Read("LEFT"), (Frame{false, false, true}));

    left->PointerDown(); // an inactive button cannot be pressed
    world.Step();
    EXPECT_EQ(Read("LEFT"), (Frame{false, false, false}));
}

} // namespace
} // namespace tolva
