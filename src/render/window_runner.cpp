#include "render/window_runner.hpp"

#include "platform/audio/audio.hpp"
#include "platform/core/frame_stats.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"
#include "platform/io/player_prefs.hpp"
#include "render/frame_pacer.hpp"
#include "render/game_window.hpp"
#include "render/screen_compositor.hpp"
#include "render/screenshot.hpp"
#include "render/sdl_audio_backend.hpp"
#include "render/sdl_input.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>

namespace tolva {

namespace {

using Clock = std::chrono::steady_clock;

// The backend comes after the first scene has started: what already plays must reach the device too.
void ReplaySounding(AudioBackend& backend) {
    for (AudioSource* source : FindObjectsOfType<AudioSource>()) {
        if (source->isPlaying() && !source->isPaused() && source->clip) {
            backend.Play(*source, *source->clip, source->time());
        }
    }
}

class WindowedRun {
public:
    WindowedRun(Engine& engine, const WindowOptions& options, GameWindow& window)
        : m_engine(engine), m_options(options), m_window(window), m_compositor(options.renderScale) {}

    int Run() {
        std::string error;
        if (!m_compositor.Initialise(error)) {
            std::fprintf(stderr, "cannot draw: %s\n", error.c_str());
            return 1;
        }
        m_engine.AddSystem(&m_compositor);
        // Opening a sound device can take a tenth of a second (or longer, probing for one that is not
        // there): the game starts drawing meanwhile and is heard from the frame the device is ready.
        m_openingAudio = std::async(std::launch::async, [] { return SdlAudioBackend::Open(); });
        const int status = Loop();
        if (m_openingAudio.valid()) {
            m_openingAudio.get(); // opened too late to be heard: closed again
        }
        m_engine.RemoveSystem(&m_compositor);
        if (m_audio != nullptr) {
            // The engine outlives the window; it goes back to the silent device.
            AudioSystem::Get().SetBackend(nullptr);
            m_audio = nullptr;
        }
        if (m_options.stats) {
            std::printf("%s\n%s\n", m_timer.Summary().c_str(), m_timer.SlowFramesLine().c_str());
            std::printf("stats: first frame presented %.3f s after the program started\n", m_firstPresented);
            std::printf("render: draw calls per frame mean %.1f max %d\n",
                        m_frames > 0 ? static_cast<double>(m_drawCallSum) / static_cast<double>(m_frames) : 0.0,
                        m_drawCallMax);
        }
        return status;
    }

private:
    // Once the device has opened (or failed to), at the start of a frame.
    void InstallAudio() {
        std::unique_ptr<SdlAudioBackend> audio = m_openingAudio.get();
        if (!audio) {
            return;
        }
        m_audio = audio.get();
        m_audio->SetSuspended(m_suspended);
        AudioSystem& system = AudioSystem::Get();
        system.SetBackend(std::move(audio));
        ReplaySounding(system.backend());
    }

    void Suspend(bool suspended) {
        if (suspended == m_suspended) {
            return;
        }
        m_suspended = suspended;
        if (m_audio != nullptr) {
            m_audio->SetSuspended(suspended);
        }
        if (suspended) {
            // Keys held when the window went away would otherwise stay held for good.
            m_input.ReleaseAll();
            Debug::Log("window: put away, the game waits");
        } else {
            m_resumed = true;
            Debug::Log("window: back, the game goes on");
        }
    }

    // False when the run should end.
    bool HandleEvent(const SDL_Event& event) {
        if (event.type == SDL_QUIT) {
            return false;
        }
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                m_focused = false;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                m_focused = true;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                m_visible = false;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
                m_visible = true;
                break;
            default:
                break;
            }
            Suspend(!m_focused || !m_visible);
            return true;
        }
        m_input.Handle(event, m_window.windowSize(), m_window.drawableSize());
        return true;
    }

    void TakeScreenshot(const std::filesystem::path& path, WindowSize size) {
        const Texture2D picture = ReadWindowPixels(size.width, size.height);
        if (auto saved = SaveScreenshot(picture, path)) {
            Debug::Log("screenshot: " + saved->string());
        }
    }

    void NoteScreenshot(const std::filesystem::path& dir, const std::string& name, const std::string& note) {
        if (!m_notes.is_open()) {
            m_notes.open(dir / "shots.tsv", std::ios::trunc);
            if (!m_notes) {
                Debug::LogWarning("screenshot: cannot write " + (dir / "shots.tsv").string());
                m_options.screenshotNote = nullptr;
                return;
            }
        }
        m_notes << name << '\t' << note << '\n' << std::flush;
    }

    int Loop() {
        auto last = Clock::now();
        // What a player feels is the time from one presented frame to the next: input, the frame, the
        // swap and any wait for it or for the pacing sleep all count.
        std::optional<Clock::time_point> lastPresented;
        bool first = true;
        double gameTime = 0.0;
        double nextShot = m_options.screenshotEvery;
        int shotIndex = 0;
        while (true) {
            SDL_Event event;
            if (m_suspended) {
                // Nothing runs while the window is away; wake now and then to see whether it is back.
                if (SDL_WaitEventTimeout(&event, 250) != 0 && !HandleEvent(event)) {
                    return 0;
                }
            }
            while (SDL_PollEvent(&event) != 0) {
                if (!HandleEvent(event)) {
                    return 0;
                }
            }
            if (m_suspended) {
                continue;
            }
            const auto frameStart = Clock::now();
            double delta = std::chrono::duration<double>(frameStart - last).count();
            if (first || m_resumed) {
                // The first frame, and the first after the window came back, count as one ordinary frame:
                // the time away is not game time, nor a frame a player waited for.
                delta = 1.0 / 60.0;
                lastPresented = frameStart;
                first = m_resumed = false;
                m_pacer.Restart();
            }
            last = frameStart;

            if (m_openingAudio.valid() &&
                m_openingAudio.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                InstallAudio();
            }
            const WindowSize drawable = m_window.drawableSize();
            Screen::SetSize(drawable.width, drawable.height);
            m_compositor.SetWindowSize(drawable);
            m_input.BeginFrame();
            m_engine.Frame(delta);
            gameTime += delta;
            ++m_frames;
            m_drawCallSum += m_compositor.drawCallsLastFrame();
            m_drawCallMax = std::max(m_drawCallMax, m_compositor.drawCallsLastFrame());

            if (m_input.TakeScreenshotRequest()) {
                TakeScreenshot(Application::persistentDataPath() / TimestampedScreenshotName(), drawable);
            }
            if (m_options.screenshotEvery > 0.0 && gameTime + 1e-9 >= nextShot) {
                const std::filesystem::path dir = m_options.screenshotDir.empty()
                                                      ? Application::persistentDataPath()
                                                      : std::filesystem::path(m_options.screenshotDir);
                const std::string name = NumberedScreenshotName(++shotIndex);
                TakeScreenshot(dir / name, drawable);
                if (m_options.screenshotNote) {
                    NoteScreenshot(dir, name, m_options.screenshotNote());
                }
                while (nextShot <= gameTime + 1e-9) {
                    nextShot += m_options.screenshotEvery;
                }
            }
            m_window.Swap();
            const auto presented = Clock::now();
            if (m_frames == 1) {
                m_firstPresented = FrameStats::SecondsSinceProcessStart();
                if (m_options.afterFirstFrame) {
                    m_options.afterFirstFrame();
                }
            }
            m_timer.Add(std::chrono::duration<double, std::milli>(presented - lastPresented.value_or(frameStart)).count());
            lastPresented = presented;

            if (Application::quitRequested()) {
                return 0;
            }
            if (m_options.frames >= 0 && m_frames >= m_options.frames) {
                return 0;
            }
            if (m_options.seconds >= 0.0 && gameTime + 1e-9 >= m_options.seconds) {
                return 0;
            }
            const int rate = PacingRate(Application::targetFrameRate());
            if (rate > 0) {
                std::this_thread::sleep_until(m_pacer.Deadline(frameStart, rate));
            }
        }
    }

    // Frames per second to hold the loop to by sleeping, 0 to let the swap pace it. With vsync a
    // target at the display's rate needs no sleep (sleeping on top of the wait would halve the rate);
    // without vsync the loop keeps to the target, else to 60.
    int PacingRate(int target) const {
        if (m_window.vsync()) {
            const int refresh = m_window.refreshRate();
            return target > 0 && refresh > 0 && target < refresh - 1 ? target : 0;
        }
        return target > 0 ? target : 60;
    }

    Engine& m_engine;
    WindowOptions m_options;
    std::ofstream m_notes;
    GameWindow& m_window;
    ScreenCompositor m_compositor;
    SdlInput m_input;
    SdlAudioBackend* m_audio = nullptr;
    std::future<std::unique_ptr<SdlAudioBackend>> m_openingAudio;
    FrameStats m_timer;
    FramePacer m_pacer;
    long m_frames = 0;
    double m_firstPresented = 0.0;
    long m_drawCallSum = 0;
    int m_drawCallMax = 0;
    bool m_focused = true;
    bool m_visible = true;
    bool m_suspended = false;
    bool m_resumed = false;
};

} // namespace

int RunWindowed(Engine& engine, const WindowOptions& options) {
    const auto size = ParseWindowSize(options.size);
    if (!size) {
        std::fprintf(stderr, "--window takes WIDTHxHEIGHT, for example 1280x720, not '%s'\n", options.size.c_str());
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    int status = 1;
    {
        GameWindow::Settings settings;
        settings.size = *size;
        settings.fullscreen = options.fullscreen;
        // A preference, so a slow machine can trade the smoothed edges for frames.
        settings.antialiasing = PlayerPrefs::GetInt(kAntialiasingKey, kAutoAntialiasing);
        std::string error;
        std::unique_ptr<GameWindow> window = GameWindow::Open(settings, error);
        if (!window) {
            std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
        } else {
            WindowedRun run(engine, options, *window);
            status = run.Run();
        }
    }
    SDL_Quit();
    return status;
}

} // namespace tolva
