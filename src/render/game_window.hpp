#pragma once

// The SDL window and its OpenGL 3.3 core context.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;

namespace tolva {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// "1280x720" (also "1280X720"); nothing for anything else or a side outside 1..16384.
std::optional<WindowSize> ParseWindowSize(std::string_view text);

inline constexpr int kAutoAntialiasing = -1;

// Mesa's and other CPU rasterisers, asked of the context that is current.
bool IsSoftwareRenderer();

class GameWindow {
public:
    struct Settings {
        std::string title = "Tolva Stunts";
        WindowSize size{1280, 720};
        bool fullscreen = false;
        bool hidden = false; // tests draw into a window nobody sees
        bool vsync = true;
        // Samples per pixel of the window's framebuffer; 0 or 1 draws without anti-aliasing. A driver
        // that refuses the samples gets a window without them. kAutoAntialiasing: 4 on a graphics card,
        // none on a software renderer, where the samples would cost more than the frame budget.
        int antialiasing = kAutoAntialiasing;
    };

    // Opens the window with a current GL context; nothing (and `error` says why) when SDL or the
    // driver cannot give us a 3.3 core context.
    static std::unique_ptr<GameWindow> Open(const Settings& settings, std::string& error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    SDL_Window* handle() const { return m_window; }
    // Pixels of the default framebuffer (differs from the window size on high-density screens).
    WindowSize drawableSize() const;
    WindowSize windowSize() const;
    bool vsync() const { return m_vsync; }
    // Samples per pixel the window really got (0: none).
    int antialiasing() const { return m_samples; }
    // The display's refresh rate in Hz, 0 when it does not say.
    int refreshRate() const;
    void Swap();

private:
    GameWindow() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_vsync = false;
    int m_samples = 0;
};

} // namespace tolva
