/*
 * Opens an SDL window with an OpenGL 3.3 core context and answers questions about its size and
 * refresh rate. Open sets the context attributes, then tries a list of sample counts until a
 * window and context come up together, checks the version and sets the swap interval. A failed
 * Open returns null with the reason in the error string. The window object owns both SDL handles
 * and releases them in its destructor.
 */
#include "render/game_window.hpp"

#include "platform/io/log.hpp"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace tolva {

namespace {

std::optional<int> ParseSide(std::string_view text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12a" stops before the end, an overflowing value sets ec,
    // and "-5" parses but falls below 1.
    if (ec != std::errc{} || ptr != end || text.empty() || value < 1 || value > 16384) {
        return std::nullopt;
    }
    return value;
}

constexpr int kAutoSamples = 4;

} // namespace

// Needs a current context. When the driver gives no name, the empty string matches nothing and the
// renderer counts as hardware.
bool IsSoftwareRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name != nullptr ? name : "";
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "SwiftShader"}) {
        if (renderer.find(soft) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
    // "1280x720" splits into 1280 and 720. Only the first x splits, so "1x2x3" leaves "2x3" for
    // the height, which ParseSide refuses.
    const auto split = text.find_first_of("xX");
    if (split == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = ParseSide(text.substr(0, split));
    const auto height = ParseSide(text.substr(split + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return WindowSize{*width, *height};
}

std::unique_ptr<GameWindow> GameWindow::Open(const Settings& settings, std::string& error) {
    if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (settings.hidden) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    // Owned from here on, so each early return below also frees whatever window and context exist
    // by then.
    std::unique_ptr<GameWindow> window(new GameWindow());
    // With the samples asked for first; a driver that cannot give them gets a plain framebuffer. The
    // automatic choice opens a plain window first: a software renderer keeps it (it would drop the
    // samples anyway, and a second window costs it a tenth of a second of start-up), a graphics card
    // then gets the multisampled one.
    const bool automatic = settings.antialiasing == kAutoAntialiasing;
    // A request for 8 samples gives the attempts 8, 0; the automatic choice gives 0, 4, 0, where
    // the last is the fallback if multisampling fails. A request for 1 is treated as none, since
    // the tests below ask for more than 1.
    const int wanted = automatic ? kAutoSamples : std::clamp(settings.antialiasing, 0, 16);
    const std::vector<int> attempts = automatic ? std::vector<int>{0, wanted, 0} : std::vector<int>{wanted, 0};
    for (std::size_t attempt = 0; attempt < attempts.size(); ++attempt) {
        const int samples = attempts[attempt];
        // Ends the loop once an attempt has succeeded; the failing paths all leave the context
        // null.
        if (window->m_context != nullptr) {
            break;
        }
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
        window->m_window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            settings.size.width, settings.size.height, flags);
        if (window->m_window == nullptr) {
            error = std::string("SDL window: ") + SDL_GetError();
            continue;
        }
        window->m_context = SDL_GL_CreateContext(window->m_window);
        // Creating the context also makes it current, which IsSoftwareRenderer relies on.
        if (window->m_context != nullptr && automatic && attempt == 0 && !IsSoftwareRenderer()) {
            // Multisampling in software costs about half the frame rate; on a graphics card it is cheap.
            SDL_GL_DeleteContext(window->m_context);
            window->m_context = nullptr;
            // The sample count belongs to the window's pixel format, so a new context alone would
            // not change it and the window has to be made again.
            SDL_DestroyWindow(window->m_window);
            window->m_window = nullptr;
            continue;
        }
        if (window->m_context == nullptr) {
            // A message already set is kept, so the later fallback does not hide the first cause.
            if (error.empty()) {
                error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
            }
            SDL_DestroyWindow(window->m_window);
            window->m_window = nullptr;
            continue;
        }
        // Records the count that was asked for, with 0 for a plain framebuffer; it is not read
        // back from the driver.
        window->m_samples = samples > 1 ? samples : 0;
        error.clear();
    }
    if (window->m_context == nullptr) {
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->m_window, window->m_context);
    // epoxy reports the version as ten times the major number plus the minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available (driver offers " + std::to_string(epoxy_gl_version()) + ")";
        return nullptr;
    }
    // m_vsync becomes true if either interval is accepted; the plain interval of 1 is tried only
    // when -1 is refused.
    if (settings.vsync) {
        // Adaptive sync first: a late frame tears instead of waiting a whole refresh.
        window->m_vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    if (window->m_samples > 1) {
        glEnable(GL_MULTISAMPLE);
    }
    Debug::Log(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
               reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", anti-aliasing " +
               (window->m_samples > 1 ? std::to_string(window->m_samples) + "x" : std::string("off")));
    return window;
}

GameWindow::~GameWindow() {
    // Either handle may be null after a failed Open. The context goes before the window it was
    // created for.
    if (m_context != nullptr) {
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
}

// The size in framebuffer pixels, which can exceed windowSize on a high-density display: an 800 x
// 600 window at scale 2 has 1600 x 1200 of them.
WindowSize GameWindow::drawableSize() const {
    WindowSize size;
    SDL_GL_GetDrawableSize(m_window, &size.width, &size.height);
    return size;
}

WindowSize GameWindow::windowSize() const {
    WindowSize size;
    SDL_GetWindowSize(m_window, &size.width, &size.height);
    return size;
}

int GameWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        // 0 means the rate is unknown; SDL uses the same value for a mode without a stated rate,
        // so callers must not divide by it unchecked.
        return 0;
    }
    return mode.refresh_rate;
}

void GameWindow::Swap() {
    SDL_GL_SwapWindow(m_window);
}

} // namespace tolva
