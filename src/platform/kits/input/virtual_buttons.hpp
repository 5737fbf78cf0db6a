#pragma once

// On-screen buttons and axes by name ("LEFT", "RIGHT", "SteeringWheel"), read like the keyboard: went
// down this frame, went up this frame, held. The on-screen controls (or autoplay, or a test) press and
// release them at any time; a frame sees the presses made before it began.

#include <string_view>

namespace tolva {

class VirtualButtons {
public:
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    // The axis value last set under this name, 0 for an axis nobody has set.
    static float GetAxis(std::string_view name);

    // Queue a press or a release; it shows from the next frame's sampling on.
    static void Press(std::string_view name);
    static void Release(std::string_view name);
    // Axes are plain values: a change is seen at once.
    static void SetAxis(std::string_view name, float value);

    // Samples the queued presses for a new frame. The first query of each engine frame samples on its
    // own, so calling this is only needed where there is no engine frame (tools, tests of plain code).
    static void BeginFrame();
    static void ResetForTests();
};

} // namespace tolva
