#include "render/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tolva {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;

constexpr int kRate = 60;
const Clock::duration kPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kRate));

// How late each frame starts after the deadline before it, and where the next deadline falls relative to
// the one before it (0: one period on, as scheduled) or to the frame's own start (a fresh schedule).
struct LateStart {
    const char* what;
    microseconds late;
    bool afresh;
};

TEST(FramePacer, AFrameThatStartsLateKeepsTheScheduleUnlessItMissedAWholePeriod) {
    const std::vector<LateStart> cases = {
        {"on time", microseconds(0), false},
        {"woken 3 ms late", microseconds(3000), false},
        {"just under a period late", microseconds(16600), false},
        {"a hitch of a period and a half", microseconds(25000), true},
        {"a hitch of a second", microseconds(1000000), true},
    };
    for (const LateStart& c : cases) {
        FramePacer pacer;
        const Clock::time_point start{std::chrono::seconds(10)};
        const Clock::time_point first = pacer.Deadline(start, kRate);
        EXPECT_EQ(first, start + kPeriod) << c.what;
        const Clock::time_point lateStart = first + c.late;
        const Clock::time_point next = pacer.Deadline(lateStart, kRate);
        EXPECT_EQ(next, c.afresh ? lateStart + kPeriod : first + kPeriod) << c.what;
    }
}

// A busy machine wakes the loop up to 4 ms late and the frame's work takes 9 ms: over ten seconds the
// frames still come 60 a second. Sleeping one period from each frame's start would lose every oversleep.
TEST(FramePacer, OversleepingDoesNotLowerTheRate) {
    FramePacer pacer;
    Clock::time_point now{std::chrono::seconds(1)};
    const Clock::time_point begin = now;
    const int frames = 600;
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point frameStart = now;
        now += microseconds(9000);
        const Clock::time_point deadline = pacer.Deadline(frameStart, kRate);
        ASSERT_GE(deadline, frameStart);
        if (deadline > now) {
            now = deadline;
        }
        now += microseconds((i % 5) * 1000); // woken 0..4 ms late
    }
    const double seconds = std::chrono::duration<double>(now - begin).count();
    EXPECT_NEAR(frames / seconds, 60.0, 0.05);
}

TEST(FramePacer, ARestartOrANewRateStartsTheScheduleFromTheFrame) {
    FramePacer pacer;
    const Clock::time_point start{std::chrono::seconds(5)};
    const Clock::time_point first = pacer.Deadline(start, kRate);

    pacer.Restart();
    const Clock::time_point back = first + microseconds(2000);
    EXPECT_EQ(pacer.Deadline(back, kRate), back + kPeriod);

    const Clock::time_point slower = back + kPeriod;
    const auto thirtieth = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
    EXPECT_EQ(pacer.Deadline(slower, 30), slower + thirtieth);
}

} // namespace
} // namespace tolva
