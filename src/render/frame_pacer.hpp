#pragma once

// Holds a windowed loop without vsync to its frame rate by sleeping to deadlines on a fixed schedule.

#include <chrono>

namespace tolva {

// Each frame's deadline is the previous one plus a period, not the frame's own start plus a period: a
// thread that wakes late from its sleep (a busy machine can wake it milliseconds after the deadline)
// starts the next frame that much sooner, so the rate holds instead of losing every oversleep. A frame
// that starts more than a whole period late (a hitch) starts the schedule afresh, so the frames after it
// do not rush to make up the lost time.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // When the frame after the one that started at `frameStart` should start, at `rate` frames a second.
    Clock::time_point Deadline(Clock::time_point frameStart, int rate);
    // The next frame starts the schedule afresh (the window was away, so no deadline since then counts).
    void Restart() { m_scheduled = false; }

private:
    Clock::time_point m_deadline{};
    int m_rate = 0;
    bool m_scheduled = false;
};

} // namespace tolva
