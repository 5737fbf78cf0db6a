/*
 * Runs the real window loop for short spells and checks when it produces frames, what ends it and
 * what it saves. A FrameLog component in the scene records the clocks on each update and calls a
 * hook with the frame number; the hooks push SDL events or quit at a chosen frame, and the test
 * reads the log after RunWindowed returns. Tests on the fixture are skipped where no window can be
 * opened.
 */
#include "render/window_runner.hpp"

#include "platform/graphics/png.hpp"
#include "platform/io/application.hpp"

#include "support/test_world.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

namespace tolva {
namespace {

using Clock = std::chrono::steady_clock;

// Whether this machine can open a GL window at all; the runner tests need one.
bool CanOpenWindow() {
    // Init and quit are counted by SDL, so this pair leaves the video state as it was. Every path
    // after a successful init has to reach the quit call.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    const bool ok = window != nullptr;
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

// The event is a union, so only the member belonging to the type may be filled in. SDL copies the
// event into its queue, which is why a local variable will do.
void Push(Uint32 type, Uint8 windowEvent = 0, SDL_Keycode key = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_WINDOWEVENT) {
        event.window.event = windowEvent;
    } else {
        event.key.keysym.sym = key;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&event);
}

// Notes each frame's wall time and game time, and does something on chosen frames.
class FrameLog : public Component {
public:
    struct Entry {
        Clock::time_point wall;
        double realtime;
    };
    // Borrowed from the fixture and has to be set before the first Update, which writes through it
    // without a check.
    std::vector<Entry>* log = nullptr;
    std::function<void(std::size_t)> onFrame;

    void Update() override {
        // The entry goes in before the hook runs, so the size handed over is the frame's number
        // counted from one.
        log->push_back({Clock::now(), Time::realtimeAsDouble()});
        if (onFrame) {
            onFrame(log->size());
        }
    }
};

class WindowRunnerTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. The audio hint has to be set before the
    // runner starts up sound.
    void SetUp() override {
        if (!CanOpenWindow()) {
            GTEST_SKIP() << "no window can be opened here";
        }
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }

    // The hook is copied into the scene lambda and from there into the component, so it does not
    // depend on the caller's argument staying alive.
    void Build(std::function<void(std::size_t)> onFrame) {
        world.BuildScene("Runner", [this, onFrame] {
            FrameLog* frames = GameObject::Create("Log")->AddComponent<FrameLog>();
            frames->log = &log;
            frames->onFrame = onFrame;
        });
    }

    test::TestWorld world;
    std::vector<FrameLog::Entry> log;
};

TEST_F(WindowRunnerTest, APutAwayWindowRunsNoFramesAndItsTimeIsNotGameTime) {
    Build([](std::size_t frame) {
        if (frame == 5) {
            Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
            // Back in 400 ms, from another thread, as the desktop would do it.
            SDL_AddTimer(
                400,
                [](Uint32, void*) -> Uint32 {
                    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
                    // Returning zero stops the timer after one shot; any other value would be the
                    // next interval.
                    return 0;
                },
                nullptr);
        }
    });
    WindowOptions options;
    options.size = "320x180";
    options.frames = 12;
    ASSERT_EQ(RunWindowed(world.engine(), options), 0);
    // One frame ran before the window opened (the scene's first), then the twelve of the run.
    ASSERT_GE(log.size(), 12u);
    // Stays 0 if no long pause is found, which fails the last check. The threshold of 0.3 s lies
    // under the 400 ms away but well over an ordinary frame. Index 5 is the sixth entry, the first
    // one after the pause.
    std::size_t gap = 0;
    for (std::size_t i = 1; i < log.size(); ++i) {
        const double wall = std::chrono::duration<double>(log[i].wall - log[i - 1].wall).count();
        const double game = log[i].realtime - log[i - 1].realtime;
        if (wall > 0.3) {
            gap = i;
            EXPECT_LT(game, 0.05) << "the time away counted as game time";
        }
    }
    EXPECT_EQ(gap, 5u) << "the frames stopped after the fifth and went on after the focus came back";
}

TEST_F(WindowRunnerTest, TheRunEndsAfterItsGameTimeOrWhenTheGameQuits) {
    // An empty hook, which FrameLog tests for before calling.
    Build({});
    WindowOptions options;
    options.size = "320x180";
    options.seconds = 0.5;
    ASSERT_EQ(RunWindowed(world.engine(), options), 0);
    EXPECT_NEAR(Time::realtimeAsDouble(), 0.5, 0.1);

    // Frame numbers come from the log's size, so without clearing it the hook would never see
    // frame 3.
    log.clear();
    Build([](std::size_t frame) {
        if (frame == 3) {
            Application::Quit();
        }
    });
    // Takes the half-second limit away, so the quit in frame three is what ends the run; no fourth
    // frame may follow.
    options.seconds = -1.0;
    ASSERT_EQ(RunWindowed(world.engine(), options), 0);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(WindowRunnerTest, F12SavesAPictureOfTheWindowInTheDataFolder) {
    Build([](std::size_t frame) {
        if (frame == 2) {
            // Pushed in frame two of six, so that later frames are left to handle the key and save
            // the picture.
            Push(SDL_KEYDOWN, 0, SDLK_F12);
            Push(SDL_KEYUP, 0, SDLK_F12);
        }
    });
    WindowOptions options;
    options.size = "320x180";
    options.frames = 6;
    ASSERT_EQ(RunWindowed(world.engine(), options), 0);
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(world.dataDir())) {
        if (entry.path().extension() == ".png") {
            pictures.push_back(entry.path());
        }
    }
    ASSERT_EQ(pictures.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(pictures[0].filename().string().rfind("screenshot-", 0), 0u);
    std::ifstream in(pictures[0], std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto picture = DecodePNG(bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), 320);
    EXPECT_EQ(picture->height(), 180);
}

// Stands outside the fixture, so it runs on machines without a display too.
TEST(WindowRunner, ABadSizeIsABadArgument) {
    test::TestWorld world;
    WindowOptions options;
    options.size = "big";
    EXPECT_EQ(RunWindowed(world.engine(), options), 2);
}

} // namespace
} // namespace tolva
