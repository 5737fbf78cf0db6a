#pragma once

// The windowed run of the game: the window, the renderer, the sound device and real input around the
// engine's frame loop.

#include "platform/core/engine.hpp"

#include <functional>
#include <string>

namespace tolva {

// The preference (prefs.json) that sets the window's anti-aliasing samples: 0 off, 2..16 samples, -1 (or
// absent) the automatic choice.
inline constexpr const char* kAntialiasingKey = "Antialiasing";

struct WindowOptions {
    std::string size = "1280x720";
    bool fullscreen = false;
    float renderScale = 1.0f;
    std::string screenshotDir;
    double screenshotEvery = 0.0;
    long frames = -1;
    double seconds = -1.0;
    bool stats = false;
    // What the game knows of the frame a numbered screenshot shows, one line written beside the picture
    // in shots.tsv ("shot-0001.png<TAB>note"), so a check over the pictures knows what each should show.
    std::function<std::string()> screenshotNote;
    // Runs once the first frame is on the screen: start-up work that must not delay it (making sounds).
    std::function<void()> afterFirstFrame;
};

// Opens the window, installs the SDL audio backend and input, runs engine.Frame(wallDelta) until the
// window closes, Application::Quit(), or frames/seconds of game time pass; prints the --stats line like
// the headless runner ("stats: frames F, frame ms mean A p50 B p99 C max D, peak rss M MB"). While the
// window is put away (focus lost, minimised) no frame runs, the game's clock stands still and the sound
// pauses. Returns the exit status: 0 for a normal end, 1 when no window can be opened, 2 for a bad size.
int RunWindowed(Engine& engine, const WindowOptions& options);

} // namespace tolva
