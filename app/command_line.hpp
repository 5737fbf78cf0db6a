#pragma once

// The program's command line: every option, its checks, and the refusals a person can read. Kept apart
// from main() so that tests and the fuzzer drive the same parser the program uses.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace tolva {

struct RunOptions {
    bool headless = false;
    bool autoplay = false;
    std::string scene;
    std::optional<int> mode;
    std::optional<int> level;
    std::optional<int> vehicle;
    std::optional<int> sky;
    std::string dataDir;
    std::optional<long> frames;
    std::optional<double> seconds;
    bool offline = false;
    std::optional<int> memoryMb;
    std::string remoteConfig;
    std::string window = "1280x720";
    bool fullscreen = false;
    float renderScale = 1.0f;
    std::string screenshotDir;
    double screenshotEvery = 0.0;
    bool stats = false;
    std::optional<std::uint32_t> seed;
    std::string logFile;
    // Plays as if it were this UTC day ("2026-12-25") for the daily endless run.
    std::string date;
};

// What the shipped content offers, for the checks of --vehicle, --sky and --level.
struct PresetLimits {
    int vehicles = 0;
    int skies = 0;
    // Levels of a mode (0..4); 0 for a mode without levels.
    std::function<int(int mode)> levels;
    // The mode a run without --mode plays.
    int defaultMode = 0;
};

inline constexpr int kExitBadArguments = 2;

// Parses argv into options. Returns the exit status when the program must end here: 0 after --help,
// kExitBadArguments for a refused command line. Help goes to `out`, refusals to `err`.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, const PresetLimits& limits, RunOptions& options,
                                    std::ostream& out, std::ostream& err);

} // namespace tolva
