/*
 * Drives the coroutine scheduler with a hand-stepped clock and checks on which frame, and in which
 * order, sequences and delayed calls run, stop and get destroyed. A step moves the clock, runs the
 * game code, then ticks the scheduler, and the expected frame numbers rest on that order.
 * Sequences write "label@frame" entries into their owner's log, and guards on the coroutine frames
 * add "~label" when a frame is destroyed, so one list shows both progress and teardown. Frames
 * refer to their owners and logs, so these must outlive whatever the scheduler still holds.
 */
#include "platform/core/sequence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/io/log.hpp"

namespace tolva {
namespace {

// At this step 0.1 s is 6 frames and 0.5 s is 30, the figures most expectations here are built
// from.
constexpr double kFrame = 1.0 / 60.0;

// The engine's frame as far as the scheduler sees it: the clock moves, game code runs, then the tick.
class FrameClock {
public:
    // Hands the clock over at once, so a sequence started before the first step sees frame 0.
    explicit FrameClock(Scheduler& scheduler) : m_scheduler(scheduler) { m_scheduler.SetClock(m_now); }

    // The update callback runs after the clock has moved and before the tick, so what it starts
    // belongs to the new frame and is already known to that frame's tick.
    void Step(double dt = kFrame, const std::function<void()>& update = {}) {
        ++m_now.frame;
        m_now.realTime += dt;
        // Only scaled time follows timeScale: at 0 it stands still while real time and the frame
        // number go on.
        m_now.scaledTime += dt * timeScale;
        m_scheduler.SetClock(m_now);
        if (update) {
            update();
        }
        m_scheduler.Tick();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Step();
        }
    }
    std::uint64_t frame() const { return m_now.frame; }

    double timeScale = 1.0;

private:
    Scheduler& m_scheduler;
    SchedulerClock m_now;
};

// Records what destroys it, so a test can see when and in which order frames went.
class Guard {
public:
    Guard(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // Writes through a reference, so the log must still exist when the coroutine frame is
    // destroyed.
    ~Guard() { m_log.push_back("~" + m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Labels are taken by value because the coroutine keeps its parameters in its own frame, while a
// reference to a caller's temporary would dangle after the first suspension.
class Owner : public SequenceOwner {
public:
    explicit Owner(FrameClock& clock) : m_clock(clock) {}

    Sequence Mark(std::string label, double seconds) {
        m_log.push_back(label + "@" + std::to_string(m_clock.frame()));
        co_await WaitForSeconds{seconds};
        m_log.push_back(label + "@" + std::to_string(m_clock.frame()));
    }
    Sequence MarkRealtime(std::string label, double seconds) {
        co_await WaitForSecondsRealtime{seconds};
        m_log.push_back(label + "@" + std::to_string(m_clock.frame()));
    }
    // The loop has no exit, so the guard's entry can only come from the scheduler destroying the
    // frame.
    Sequence Forever(std::string label) {
        Guard guard(m_log, label);
        for (;;) {
            co_await NextFrame{};
            m_log.push_back(label + "@" + std::to_string(m_clock.frame()));
        }
    }
    Sequence Child(std::string label) {
        Guard guard(m_log, label);
        co_await WaitForSeconds{10};
        m_log.push_back(label + " done");
    }
    // Waits a frame before throwing, so the exception leaves from a resume inside the tick and not
    // from Start.
    Sequence Thrower(std::string message) {
        co_await NextFrame{};
        throw std::runtime_error(message);
    }
    // Awaits a sequence that belongs to another owner, so the exception has to cross from one
    // owner's frame to the other's.
    Sequence Catcher(Owner& other) {
        try {
            co_await other.Thrower("boom");
        } catch (const std::runtime_error& e) {
            m_log.push_back(std::string("caught ") + e.what());
        }
        m_log.push_back("parent goes on");
    }
    // Counts on the way back up, once per level including level 0: Deep(3) runs levels 3, 2, 1 and
    // 0 and adds 4. It never waits, so the whole chain finishes inside Start.
    Sequence Deep(int levels) {
        if (levels > 0) {
            co_await Deep(levels - 1);
        }
        ++m_depthReached;
    }
    // Only the innermost frame waits on time; the ones above it stay suspended on their child.
    Sequence DeepThenWait(int levels) {
        if (levels > 0) {
            co_await DeepThenWait(levels - 1);
        } else {
            co_await WaitForSeconds{100};
        }
    }
    // Awaits the same stored object twice, and several sequences may do so at once, so a deadline
    // must belong to the waiting sequence and not to the wait object.
    Sequence Shared(std::string label) {
        co_await m_sharedDelay;
        m_log.push_back(label + "@" + std::to_string(m_clock.frame()));
        co_await m_sharedDelay;
        m_log.push_back(label + "@" + std::to_string(m_clock.frame()));
    }

    std::vector<std::string> m_log;
    int m_depthReached = 0;
    WaitForSecondsRealtime m_sharedDelay{0.5};

private:
    FrameClock& m_clock;
};

// Swaps in a log sink for its lifetime and puts the previous one back afterwards. The sink
// captures this, hence no copies.
class LogCapture {
public:
    LogCapture() {
        m_previous = Debug::SetSink([this](LogLevel level, std::string_view line) {
            // Lines below Error are dropped and nothing is passed on to the previous sink, so
            // expected errors stay out of the test output.
            if (level == LogLevel::Error) {
                errors.emplace_back(line);
            }
        });
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() { Debug::SetSink(std::move(m_previous)); }

    std::vector<std::string> errors;

private:
    Debug::LogSink m_previous;
};

class SequenceTest : public ::testing::Test {
protected:
    // Frames still waiting log into the owners, so they go first, as the engine forgets owners before deleting them.
    ~SequenceTest() override { scheduler.Clear(); }

    // The declaration order matters: the clock calls the scheduler in its constructor, and the
    // owners keep a reference to the clock.
    Scheduler scheduler;
    FrameClock clock{scheduler};
    Owner owner{clock};
    Owner other{clock};
};

using Log = std::vector<std::string>;

TEST_F(SequenceTest, StartRunsToTheFirstWaitAndReturnsZeroWhenNothingIsLeft) {
    // Start runs the body on the caller's stack up to the first wait, so "a@0" is logged before
    // any tick.
    const Scheduler::TaskId id = scheduler.Start(&owner, "mark", owner.Mark("a", 0.1));
    EXPECT_EQ(owner.m_log, Log{"a@0"});
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(scheduler.IsRunning(id));
    EXPECT_EQ(scheduler.Count(&owner), 1u);

    clock.Run(6);
    EXPECT_EQ(owner.m_log, (Log{"a@0", "a@6"}));
    EXPECT_FALSE(scheduler.IsRunning(id));
    EXPECT_EQ(scheduler.TaskCount(), 0u);

    EXPECT_EQ(scheduler.Start(&owner, "deep", owner.Deep(3)), 0u); // over before it waits
    EXPECT_EQ(owner.m_depthReached, 4);
    // A default-made Sequence has no coroutine to run, and gets the same 0 as one that finished at
    // once.
    EXPECT_EQ(scheduler.Start(&owner, "empty", Sequence{}), 0u);
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

// Each case starts one wait during the frame-0 update (before that frame's tick) and reports the frame it ends in.
struct WaitCase {
    const char* name;
    // A factory rather than a ready sequence, because each case needs its sequence tied to its own
    // clock and result list.
    std::function<Sequence(std::vector<std::uint64_t>&, FrameClock&)> make;
    double timeScale;
    // No value means the wait must not end at all during the run.
    std::optional<std::uint64_t> firesOn;
};

// The wait is passed by value and lives in the coroutine frame; out and clock are references and
// must outlive the sequence.
Sequence WaitThenRecord(WaitForSeconds wait, std::vector<std::uint64_t>& out, FrameClock& clock) {
    co_await wait;
    out.push_back(clock.frame());
}
Sequence RealtimeThenRecord(WaitForSecondsRealtime wait, std::vector<std::uint64_t>& out, FrameClock& clock) {
    co_await wait;
    out.push_back(clock.frame());
}
Sequence NextFrameThenRecord(std::vector<std::uint64_t>& out, FrameClock& clock) {
    co_await NextFrame{};
    out.push_back(clock.frame());
}

TEST(SequenceWaits, EachWaitEndsOnTheFirstFrameThatReachesIt) {
    using Out = std::vector<std::uint64_t>;
    auto scaled = [](double s) {
        // Captures s by value, since the factory is called long after scaled() has returned.
        return [s](Out& out, FrameClock& c) { return WaitThenRecord(WaitForSeconds{s}, out, c); };
    };
    auto realtime = [](double s) {
        return [s](Out& out, FrameClock& c) { return RealtimeThenRecord(WaitForSecondsRealtime{s}, out, c); };
    };
    // Half speed gains 1/120 s of scaled time per frame, so 0.5 s takes 60 frames. A wait of no
    // length needs a new frame but no time, which is why it ends on frame 1 even at scale 0.
    const WaitCase cases[] = {
        {"scaled 0.5 s", scaled(0.5), 1.0, 30},
        {"scaled 1 s", scaled(1.0), 1.0, 60},
        {"scaled 0.5 s at half speed", scaled(0.5), 0.5, 60},
        {"scaled 0.5 s at scale 0", scaled(0.5), 0.0, std::nullopt},
        {"realtime 0.5 s at scale 0", realtime(0.5), 0.0, 30},
        {"scaled 0 s still waits for the next frame", scaled(0.0), 1.0, 1},
        {"scaled 0 s at scale 0", scaled(0.0), 0.0, 1},
        {"negative waits no time", scaled(-3.0), 1.0, 1},
        {"NaN waits no time", scaled(std::nan("")), 1.0, 1},
        {"next frame", [](Out& out, FrameClock& c) { return NextFrameThenRecord(out, c); }, 0.0, 1},
    };
    for (const WaitCase& test : cases) {
        SCOPED_TRACE(test.name);
        Scheduler scheduler;
        FrameClock clock(scheduler);
        clock.timeScale = test.timeScale;
        Out fired;
        scheduler.Start(nullptr, test.name, test.make(fired, clock));
        // A wait that ended in the frame it began in would record 0 here.
        scheduler.Tick(); // frame 0's own tick
        // Twice the longest expected wait, so the case that should never fire gets a fair chance
        // to do so.
        clock.Run(120);
        if (test.firesOn) {
            // Comparing the whole list also shows that the sequence resumed exactly once.
            EXPECT_EQ(fired, Out{*test.firesOn});
        } else {
            EXPECT_TRUE(fired.empty());
        }
    }
}

TEST_F(SequenceTest, ScaledWaitStandsStillWhilePausedAndRealtimeWaitRunsOn) {
    scheduler.Start(&owner, "scaled", owner.Mark("scaled", 0.5));
    scheduler.Start(&owner, "real", owner.MarkRealtime("real", 0.5));
    clock.Run(15);            // 0.25 s of both
    clock.timeScale = 0.0;
    clock.Run(60);            // real time runs on, scaled time does not
    // Real time reaches 0.5 s on frame 30, fifteen frames into the pause. The scaled wait has half
    // its time left and ends on frame 15 + 60 + 15 = 90.
    EXPECT_EQ(owner.m_log, (Log{"scaled@0", "real@30"}));
    clock.timeScale = 1.0;
    clock.Run(15);            // the other 0.25 s of scaled time
    EXPECT_EQ(owner.m_log, (Log{"scaled@0", "real@30", "scaled@90"}));
}

// A loop of short waits, recording the frame of every iteration.
Sequence Loop(double period, int iterations, std::vector<std::uint64_t>& out, FrameClock& clock) {
    for (int i = 0; i < iterations; ++i) {
        co_await WaitForSeconds{period};
        out.push_back(clock.frame());
    }
}

// With a period of 7.5 frames the waits should end on frames 8, 15, 23, 30. Counting each from the
// frame that noticed the last would give 8, 16, 24, 32.
TEST(SequenceWaits, LoopsOfShortWaitsDoNotDrift) {
    struct Case {
        double period;
        int iterations;
    };
    // 0.125 s is 7.5 frames: counted from the frame that noticed each wait it would lose half a frame a turn.
    for (const Case test : {Case{0.1, 600}, Case{0.125, 480}, Case{0.07, 300}}) {
        SCOPED_TRACE(test.period);
        Scheduler scheduler;
        FrameClock clock(scheduler);
        std::vector<std::uint64_t> fired;
        scheduler.Start(nullptr, "loop", Loop(test.period, test.iterations, fired, clock));
        // Long enough for the last iteration plus one spare frame: 480 periods of 0.125 s make
        // 3600 frames, so 3601 are run.
        clock.Run(static_cast<int>(std::ceil(test.iterations * test.period * 60)) + 1);
        ASSERT_EQ(fired.size(), static_cast<std::size_t>(test.iterations));
        for (int i = 0; i < test.iterations; ++i) {
            // The first frame whose time reaches (i + 1) periods.
            const auto expected = static_cast<std::uint64_t>(std::ceil((i + 1) * test.period * 60 - 1e-6));
            // The small amount taken off in the expected value absorbs rounding: 3 * 0.1 * 60
            // comes out just above 18, and without it ceil would ask for frame 19.
            ASSERT_EQ(fired[i], expected) << "iteration " << i;
        }
    }
}

TEST(SequenceWaits, LoopDoesNotFireInABurstAfterAHitch) {
    Scheduler scheduler;
    FrameClock clock(scheduler);
    std::vector<std::uint64_t> fired;
    scheduler.Start(nullptr, "loop", Loop(0.1, 100, fired, clock));
    clock.Run(12);      // fires on 6 and 12
    clock.Step(1.0);    // frame 13 takes a whole second
    clock.Run(30);
    // Frame 13 is at 1.2 s, far past the wait due at 0.3 s. That wait ends once and the next is
    // counted from frame 13, giving 19, 25 and so on. Keeping the old schedule would have fired on
    // each of the following frames until it caught up.
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{6, 12, 13, 19, 25, 31, 37, 43}));
}

TEST_F(SequenceTest, OneStoredWaitServesSeveralSequencesEachWithItsOwnDeadline) {
    scheduler.Start(&owner, "first", owner.Shared("first"));
    clock.Run(12);
    // Started from the update of frame 13, so its 30 frames count from there and end on 43 and 73,
    // while the first keeps its own 30 and 60.
    clock.Step(kFrame, [&] { scheduler.Start(&owner, "second", owner.Shared("second")); }); // during frame 13
    clock.Run(70);
    EXPECT_EQ(owner.m_log, (Log{"first@30", "second@43", "first@60", "second@73"}));
}

TEST_F(SequenceTest, StoppingByNameIdOrOwnerDestroysTheFramesAtOnce) {
    const auto a = scheduler.Start(&owner, "tick", owner.Forever("a"));
    // Shares its name with the one above, so stopping by name has to take both.
    scheduler.Start(&owner, "tick", owner.Forever("b"));
    const auto c = scheduler.Start(&owner, "other", owner.Forever("c"));
    scheduler.Start(&other, "tick", other.Forever("d"));
    scheduler.Start(&owner, "", owner.Forever("unnamed"));

    scheduler.Stop(&owner, "");  // unnamed sequences cannot be stopped by name
    EXPECT_EQ(scheduler.Count(&owner), 4u);

    scheduler.Stop(&owner, "tick");
    // The guards have logged before Stop returns, without a tick in between, and in start order.
    EXPECT_EQ(owner.m_log, (Log{"~a", "~b"}));
    EXPECT_FALSE(scheduler.IsRunning(a));
    EXPECT_TRUE(scheduler.IsRunning(c));
    // Names are looked up per owner, so the other owner's "tick" is untouched.
    EXPECT_EQ(scheduler.Count(&other), 1u);

    scheduler.Stop(c);
    scheduler.Stop(c);           // stopping twice is harmless
    // This id went out with the stop by name; an id that is no longer running is ignored.
    scheduler.Stop(a);
    EXPECT_EQ(owner.m_log, (Log{"~a", "~b", "~c"}));

    scheduler.StopAll(&owner);
    EXPECT_EQ(owner.m_log, (Log{"~a", "~b", "~c", "~unnamed"}));
    EXPECT_EQ(scheduler.Count(&owner), 0u);

    // One more frame shows that the remaining sequence still runs after the stops around it.
    clock.Run(1);
    EXPECT_EQ(other.m_log, Log{"d@1"});
    EXPECT_EQ(scheduler.TaskCount(), 1u);
}

// Builds a chain whose outer frame belongs to one owner and whose inner frame belongs to another.
// Ending the inner owner must take the outer frame too, because it would otherwise wait for a
// child that no longer exists.
TEST_F(SequenceTest, EndingAChildFramesOwnerEndsTheWholeSequenceInnermostFirst) {
    struct Parent : SequenceOwner {
        std::vector<std::string>* log = nullptr;
        Sequence Work(Owner& child) {
            Guard guard(*log, "parent");
            co_await child.Child("child");
            log->push_back("parent resumed");
        }
    } parent;
    // Both frames log into the same list, so the order of their destruction can be compared.
    parent.log = &other.m_log;

    scheduler.Start(&parent, "work", parent.Work(other));
    // Started on behalf of nobody: the promise of the member sequence alone ties it to its object.
    scheduler.Start(nullptr, "loose", other.Forever("loose"));
    scheduler.Start(&owner, "bystander", owner.Forever("bystander"));
    scheduler.Invoke(&other, "call", 100, [] {});

    scheduler.StopWhere([&](const SequenceOwner* candidate) { return candidate == &other; });
    // "parent resumed" is missing: the outer frame is destroyed where it waits, not continued. The
    // child goes first because the parent's frame is what awaits it.
    EXPECT_EQ(other.m_log, (Log{"~child", "~parent", "~loose"}));
    EXPECT_TRUE(owner.m_log.empty());
    // Though the predicate matched only the inner owner, the task is gone for the owner it was
    // started for as well.
    EXPECT_EQ(scheduler.Count(&parent), 0u);
    EXPECT_TRUE(scheduler.IsInvoking(&other)); // delayed calls survive deactivation

    scheduler.ForgetOwner(&other);             // but not destruction
    EXPECT_FALSE(scheduler.IsInvoking(&other));
    EXPECT_EQ(scheduler.Count(&owner), 1u);
}

TEST_F(SequenceTest, WaitsBegunThisFrameNeverFireInThisFrame) {
    struct Spawner : SequenceOwner {
        Scheduler* scheduler = nullptr;
        Log log;
        FrameClock* clock = nullptr;
        std::string at(const char* label) const { return label + std::string("@") + std::to_string(clock->frame()); }
        Sequence Spawn() {
            co_await NextFrame{};
            // Starts a sequence from inside the tick. It runs to its first wait before Start
            // returns, hence "late start" ahead of "spawned".
            scheduler->Start(this, "late", Late());
            log.push_back(at("spawned"));
        }
        Sequence Late() {
            log.push_back(at("late start"));
            // The zero wait begins while frame 1's tick is still going through its work; it must
            // not be picked up by that same tick.
            co_await WaitForSeconds{0};
            log.push_back(at("late zero"));
            co_await NextFrame{};
            log.push_back(at("late next"));
        }
    } spawner;
    spawner.scheduler = &scheduler;
    spawner.clock = &clock;

    scheduler.Start(&spawner, "spawn", spawner.Spawn());
    clock.Run(3);
    EXPECT_EQ(spawner.log, (Log{"late start@1", "spawned@1", "late zero@2", "late next@3"}));

    // Started from a component's update, before this frame's tick.
    spawner.log.clear();
    clock.Step(kFrame, [&] { scheduler.Start(&spawner, "late", spawner.Late()); });
    clock.Run(2);
    // Here the tick of frame 4 comes after the start, and the zero wait still holds until frame 5.
    EXPECT_EQ(spawner.log, (Log{"late start@4", "late zero@5", "late next@6"}));
}

// Sequences and delayed calls share one start order. The two kinds are interleaved so that
// handling one kind before the other would show up in the result.
TEST_F(SequenceTest, DueSequencesAndDelayedCallsRunInStartOrder) {
    Log order;
    struct Step : SequenceOwner {
        Sequence After(double seconds, std::string label, Log& out) {
            co_await WaitForSeconds{seconds};
            out.push_back(label);
        }
    } steps;
    // All due on frame 30, started in a different order than their waits' lengths.
    scheduler.Start(&steps, "", steps.After(0.5, "seq 1", order));
    scheduler.Invoke(&steps, "", 0.5, [&] { order.push_back("call 2"); });
    clock.Run(10);
    // Ten frames have passed, so 0.5 s less those ten leaves 20 frames and the wait also falls due
    // on frame 30.
    scheduler.Start(&steps, "", steps.After(0.5 - 10 * kFrame, "seq 3", order));
    // The period of 100 s keeps the repeating call from running a second time in this test.
    scheduler.InvokeRepeating(&steps, "", 0.5 - 10 * kFrame, 100, [&] { order.push_back("call 4"); });
    scheduler.Start(&steps, "", steps.After(0.5 - 10 * kFrame, "seq 5", order));
    clock.Run(19);
    // Frame 29, one before the deadline: nothing may run early.
    EXPECT_TRUE(order.empty());
    clock.Run(1);
    EXPECT_EQ(order, (Log{"seq 1", "call 2", "seq 3", "call 4", "seq 5"}));
}

TEST_F(SequenceTest, ExceptionsReachTheParentOrEndOnlyTheirOwnSequence) {
    LogCapture capture;
    scheduler.Start(&owner, "catcher", owner.Catcher(other));
    scheduler.Start(&other, "countdownStart", other.Thrower("uncaught"));
    scheduler.Start(&owner, "survivor", owner.Forever("survivor"));
    clock.Run(2);

    // The catcher was started first, so on frame 1 its two entries come before the survivor's.
    EXPECT_EQ(owner.m_log, (Log{"caught boom", "parent goes on", "survivor@1", "survivor@2"}));
    // One error for two exceptions: the one the parent caught is not reported, the one nobody
    // caught is, with the sequence's name and the exception's text.
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_NE(capture.errors[0].find("countdownStart"), std::string::npos);
    EXPECT_NE(capture.errors[0].find("uncaught"), std::string::npos);
    EXPECT_EQ(scheduler.Count(&other), 0u);
    EXPECT_EQ(scheduler.Count(&owner), 1u);
}

// Resuming or destroying the chain by nested calls would use stack for each of its 100000 levels,
// enough to risk overflowing it.
TEST_F(SequenceTest, DeepChainsFinishAndTearDownWithoutRecursion) {
    constexpr int kLevels = 100000;
    EXPECT_EQ(scheduler.Start(&owner, "deep", owner.Deep(kLevels)), 0u);
    EXPECT_EQ(owner.m_depthReached, kLevels + 1);

    // Leaves 100001 suspended frames behind a single task, which ForgetOwner then has to take
    // down.
    const auto waiting = scheduler.Start(&owner, "deep wait", owner.DeepThenWait(kLevels));
    EXPECT_TRUE(scheduler.IsRunning(waiting));
    scheduler.ForgetOwner(&owner);
    EXPECT_FALSE(scheduler.IsRunning(waiting));
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

struct Gate : SequenceOwner {
    bool open = false;
    // Counts the calls of the predicate, so a test can tell in which ticks it was asked.
    int checks = 0;
    Log log;
    Sequence Await(std::string label) {
        // Captures by value, so it is named before the co_await.
        auto isOpen = [this, label] {
            ++checks;
            return open;
        };
        co_await WaitUntil{isOpen};
        log.push_back(label);
    }
    Sequence AwaitThrowing() {
        auto broken = [this]() -> bool { throw std::logic_error("predicate " + std::to_string(checks)); };
        try {
            // An exception from the predicate comes out at the co_await, where the sequence can
            // catch it like one from a child.
            co_await WaitUntil{broken};
        } catch (const std::logic_error& e) {
            log.push_back(e.what());
        }
    }
};

TEST_F(SequenceTest, WaitUntilChecksOncePerTickFromTheNextFrame) {
    Gate gate;
    scheduler.Start(&gate, "gate", gate.Await("through"));
    scheduler.Tick();                 // frame 0, the frame the wait began in
    EXPECT_EQ(gate.checks, 0);
    clock.Run(3);
    EXPECT_EQ(gate.checks, 3);
    gate.open = true;
    clock.Run(1);
    // The fourth check finds the gate open and the sequence goes on in that same tick.
    EXPECT_EQ(gate.log, Log{"through"});
    clock.Run(2);
    // Still 4 after two more frames: a finished wait is not polled again.
    EXPECT_EQ(gate.checks, 4);

    scheduler.Start(&gate, "broken", gate.AwaitThrowing());
    clock.Run(1);
    // The number in the message is the check count so far, which the throwing predicate leaves
    // unchanged.
    EXPECT_EQ(gate.log, (Log{"through", "predicate 4"}));
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST_F(SequenceTest, CodeAfterASelfStopRunsUntilTheNextSuspension) {
    struct Quitter : SequenceOwner {
        Scheduler* scheduler = nullptr;
        Log log;
        Sequence Run() {
            Guard guard(log, "frame");
            co_await NextFrame{};
            // The sequence stops itself while its own code is on the stack. Its frame cannot be
            // destroyed under it, so the stop is noted and takes effect at the next suspension.
            scheduler->StopAll(this);
            log.push_back("after stop");
            scheduler->StopAll(this);  // again, while still on the stack
            // The frame is destroyed here: the guard logs "~frame" and the line after is not
            // reached.
            co_await NextFrame{};
            log.push_back("never");
        }
    } quitter;
    quitter.scheduler = &scheduler;

    const auto id = scheduler.Start(&quitter, "run", quitter.Run());
    clock.Run(3);
    EXPECT_EQ(quitter.log, (Log{"after stop", "~frame"}));
    EXPECT_FALSE(scheduler.IsRunning(id));
}

TEST_F(SequenceTest, FrameDestructorsMayStartAndStopSequences) {
    // A frame whose teardown stops the next victim and starts a new sequence for the dying owner.
    struct Callback {
        explicit Callback(std::function<void()> f) : fn(std::move(f)) {}
        // A copy would run the function a second time when destroyed, so copying is ruled out.
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;
        ~Callback() { fn(); }
        std::function<void()> fn;
    };
    struct Dying : SequenceOwner {
        Scheduler* scheduler = nullptr;
        Scheduler::TaskId victim = 0;
        int starts = 0;
        Sequence Tearful() {
            Callback onTeardown{[this] {
                // Reads victim at teardown and not when the sequence starts, because the test
                // fills it in after starting this sequence.
                scheduler->Stop(victim);
                // Counts the teardowns; the new sequence is started by the first one only.
                if (starts++ == 0) {
                    scheduler->Start(this, "reborn", Plain());
                }
            }};
            co_await WaitForSeconds{100};
        }
        Sequence Plain() { co_await WaitForSeconds{100}; }
    } dying;
    dying.scheduler = &scheduler;

    scheduler.Start(&dying, "tearful", dying.Tearful());
    // Started between the dying owner's two sequences, so its removal changes the task list right
    // where ForgetOwner is working.
    dying.victim = scheduler.Start(&owner, "victim", owner.Forever("victim"));
    scheduler.Start(&dying, "plain", dying.Plain());

    scheduler.ForgetOwner(&dying);
    EXPECT_EQ(owner.m_log, Log{"~victim"});
    // The frame was destroyed once, although its teardown called back into the scheduler.
    EXPECT_EQ(dying.starts, 1);
    EXPECT_EQ(scheduler.Count(&dying), 0u);  // also the one started during the teardown
    EXPECT_EQ(scheduler.TaskCount(), 0u);

    // Clear tears down a running sequence too, once it suspends.
    struct Wiper : SequenceOwner {
        Scheduler* scheduler = nullptr;
        Log log;
        Sequence Wipe() {
            Guard guard(log, "wiper");
            co_await NextFrame{};
            // Clear is called by a sequence that is itself running. The waiting one goes at once,
            // while the caller's frame lasts until its next co_await, so "cleared" is still
            // logged.
            scheduler->Clear();
            log.push_back("cleared");
            co_await NextFrame{};
        }
    } wiper;
    wiper.scheduler = &scheduler;
    scheduler.Start(&wiper, "wipe", wiper.Wipe());
    scheduler.Start(&owner, "later", owner.Forever("later"));
    clock.Run(2);
    EXPECT_EQ(wiper.log, (Log{"cleared", "~wiper"}));
    // There is no "later@1": the wiper was started first, so on frame 1 it clears the other before
    // that one is resumed.
    EXPECT_EQ(owner.m_log, (Log{"~victim", "~later"}));
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST_F(SequenceTest, DelayedCallsRunInScaledTime) {
    Log calls;
    auto record = [&](std::string label) {
        // The label is copied into the returned function, which runs long after record() has
        // returned; calls and the fixture outlive it.
        return [&calls, label, this] { calls.push_back(label + "@" + std::to_string(clock.frame())); };
    };
    // A delayed call of zero seconds may run in the tick of the frame it was made in, unlike a
    // sequence's zero wait, which holds until the next frame.
    scheduler.Invoke(&owner, "zero", 0, record("zero"));
    EXPECT_TRUE(calls.empty());             // not from inside Invoke
    scheduler.Tick();                       // this frame's tick
    EXPECT_EQ(calls, Log{"zero@0"});

    scheduler.Invoke(&owner, "half", 0.5, record("half"));
    scheduler.Invoke(&owner, "cancelled", 0.2, record("cancelled"));
    scheduler.InvokeRepeating(&owner, "repeat", 0.1, 0.25, record("repeat"));
    EXPECT_TRUE(scheduler.IsInvoking(&owner));
    EXPECT_TRUE(scheduler.IsInvoking(&owner, "cancelled"));
    EXPECT_FALSE(scheduler.IsInvoking(&owner, "zero"));
    EXPECT_FALSE(scheduler.IsInvoking(&other));

    scheduler.CancelInvoke(&owner, "cancelled");
    EXPECT_FALSE(scheduler.IsInvoking(&owner, "cancelled"));
    scheduler.StopAll(&owner);              // sequences only
    EXPECT_TRUE(scheduler.IsInvoking(&owner, "half"));

    clock.Run(15);                          // 0.25 s
    clock.timeScale = 0.0;
    clock.Run(60);                          // paused: nothing comes due
    clock.timeScale = 1.0;
    clock.Run(30);
    // The pause takes up frames 16 to 75 and shifts what follows by 60. The repeating call is due
    // after 6, 21 and 36 scaled frames, so it runs on 6, 81 and 96; the 0.5 s call is due after 30
    // and runs on 90.
    EXPECT_EQ(calls, (Log{"zero@0", "repeat@6", "repeat@81", "half@90", "repeat@96"}));

    scheduler.CancelInvoke(&owner);
    EXPECT_FALSE(scheduler.IsInvoking(&owner));
    // Long enough for the repeating call to have come due again had it not been cancelled.
    clock.Run(60);
    EXPECT_EQ(calls.size(), 5u);
}

TEST_F(SequenceTest, RepeatingCallsWithoutAPeriodRunOncePerFrameOfScaledTime) {
    int calls = 0;
    // With no period the next call is due at once, so something other than its deadline must hold
    // it to one call per tick.
    scheduler.InvokeRepeating(&owner, "each", 0, 0, [&] { ++calls; });
    clock.Run(3);
    EXPECT_EQ(calls, 3);
    clock.timeScale = 0.0;
    clock.Run(3);
    // A paused frame adds no scaled time, so even a call without a period does not run in it.
    EXPECT_EQ(calls, 3);
    clock.timeScale = 1.0;
    clock.Run(2);
    EXPECT_EQ(calls, 5);
}

TEST_F(SequenceTest, DelayedCallsMayCancelThemselvesAndThrow) {
    LogCapture capture;
    int calls = 0;
    scheduler.InvokeRepeating(&owner, "self", 0, 0.1, [&] {
        if (++calls == 2) {
            // Cancels the call from inside itself, so the scheduler must keep the function alive
            // until it returns and must not schedule it again.
            scheduler.CancelInvoke(&owner, "self");
        }
    });
    scheduler.InvokeRepeating(&other, "faulty", 0.1, 0.1, [] { throw std::runtime_error("bad call"); });
    clock.Run(60);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(scheduler.IsInvoking(&other, "faulty")); // a throwing call is logged and kept
    // One throw every 6 frames over 60 frames gives ten, so the call keeps its schedule after each
    // failure.
    ASSERT_EQ(capture.errors.size(), 10u);
    EXPECT_NE(capture.errors[0].find("faulty"), std::string::npos);
}

TEST_F(SequenceTest, ClearDestroysEverythingInnermostFirst) {
    struct Nest : SequenceOwner {
        Log log;
        Sequence Outer() {
            Guard guard(log, "outer");
            // The outer frame stays suspended here with its guard alive while the inner one waits.
            co_await Inner();
        }
        Sequence Inner() {
            Guard guard(log, "inner");
            co_await WaitForSeconds{100};
        }
    } nest;
    scheduler.Start(&nest, "", nest.Outer());
    scheduler.Invoke(&nest, "", 1, [] {});
    scheduler.Clear();
    // The inner frame goes first, as it would when leaving nested scopes.
    EXPECT_EQ(nest.log, (Log{"~inner", "~outer"}));
    EXPECT_EQ(scheduler.TaskCount(), 0u);
    EXPECT_FALSE(scheduler.IsInvoking(&nest));
}

// A temporary lambda with captures inside `co_await WaitUntil{...}` is rejected; a named one, or one that captures
// only `this`, is fine.
using Capturing = decltype([label = std::string("x")] { return label.empty(); });
using Plain = decltype([gate = static_cast<Gate*>(nullptr)] { return gate->open; });
// Rejects a temporary lambda that holds a string, while the same lambda passed as a named object
// is accepted by the two checks that follow.
static_assert(!std::is_constructible_v<WaitUntil, Capturing>);
static_assert(std::is_constructible_v<WaitUntil, Capturing&>);
static_assert(std::is_constructible_v<WaitUntil, const Capturing&>);
// The closure here holds just a pointer, so even a temporary one is accepted.
static_assert(std::is_constructible_v<WaitUntil, Plain>);
static_assert(std::is_constructible_v<WaitUntil, std::function<bool()>>);
static_assert(std::is_copy_constructible_v<WaitUntil>);
// A Sequence can be moved but not copied, so one coroutine frame does not end up with two holders
// that would both destroy it.
static_assert(!std::is_copy_constructible_v<Sequence> && std::is_nothrow_move_constructible_v<Sequence>);

} // namespace
} // namespace tolva
