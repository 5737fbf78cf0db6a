/*
 * Parses argv with CLI11 into RunOptions and turns unusable values into refusals a person can
 * read. The checks run in stages: first types and fixed ranges while parsing, then the date, then
 * the presets against the limits the caller passes in. The presets come last because a level can
 * be judged only once the mode is known. Options are written during parsing, so after a refusal
 * they may be partly filled and should not be used.
 */
#include "command_line.hpp"

#include "core/daily_run.hpp"

#include <CLI/CLI.hpp>

#include <ostream>
#include <sstream>

namespace tolva {
namespace {

// Indexed by the mode number. kModeCount must match the number of names, since it bounds both
// --mode and the lookup in CheckPresets.
constexpr const char* kModeNames[] = {"GT stunts", "Mega ramp", "Impossible tracks", "Multiplayer race", "Endless"};
constexpr int kModeCount = 5;

// CLI11's own range checks print the type's whole range (a 309-digit double); these say what a person
// can type.
template <class T>
CLI::Validator AtLeast(T minimum) {
    // This text is what --help shows beside the option, for example "NUMBER >= 1".
    std::ostringstream description;
    description << "NUMBER >= " << minimum;
    // A CLI11 validator answers with an error message, or with an empty string to accept. The
    // minimum is captured by value because the lambda outlives this call.
    return CLI::Validator(
        [minimum](std::string& text) -> std::string {
            T value{};
            if (!CLI::detail::lexical_cast(text, value)) {
                return "'" + text + "' is not a number";
            }
            // The negated form also refuses NaN, for which every comparison is false; "value <
            // minimum" would let it pass.
            if (!(value >= minimum)) {
                std::ostringstream message;
                message << text << " is below " << minimum;
                return message.str();
            }
            return {};
        },
        description.str());
}

std::string Range(int count) {
    return count == 1 ? "1" : "1 to " + std::to_string(count);
}

// The presets name things of the shipped content; a number beyond it would start a level with no car
// (or no track) that retries for ever, so it is refused here with the range that exists.
std::optional<std::string> CheckPresets(const RunOptions& options, const PresetLimits& limits) {
    // Only the upper end needs a check, as AtLeast(1) has refused zero and negative numbers while
    // parsing.
    if (options.vehicle && *options.vehicle > limits.vehicles) {
        return "--vehicle: " + std::to_string(*options.vehicle) + " is not a vehicle; the vehicles are " +
               Range(limits.vehicles);
    }
    if (options.sky && *options.sky > limits.skies) {
        return "--sky: " + std::to_string(*options.sky) + " is not a sky; the skies are " + Range(limits.skies);
    }
    if (options.level) {
        // A level number has a meaning only within a mode. With --level 12, no --mode, a default
        // mode of 0 and 10 levels in it, the answer is "12 is not a level of mode 0 (GT stunts);
        // its levels are 1 to 10".
        const int mode = options.mode.value_or(limits.defaultMode);
        const int levels = limits.levels ? limits.levels(mode) : 0;
        // A mode taken from defaultMode has not passed the range check of --mode, so it is tested
        // before it indexes the names.
        const std::string modeName =
            "mode " + std::to_string(mode) + (mode >= 0 && mode < kModeCount ? std::string(" (") + kModeNames[mode] + ")" : "");
        // Answered separately because Range would print "1 to 0" here.
        if (levels <= 0) {
            return "--level: " + modeName + " has no levels to choose";
        }
        if (*options.level > levels) {
            return "--level: " + std::to_string(*options.level) + " is not a level of " + modeName + "; its levels are " +
                   Range(levels);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, const PresetLimits& limits, RunOptions& options,
                                    std::ostream& out, std::ostream& err) {
    CLI::App cli{"Tolva Stunts: a car-stunt driving game"};
    cli.add_flag("--headless", options.headless, "No window and no audio device; fixed 1/60 s frames");
    cli.add_flag("--autoplay", options.autoplay, "The game plays itself through the real UI and car");
    cli.add_option("--scene", options.scene, "Start this scene (default: the consent scene)");
    cli.add_option("--mode", options.mode, "Preset mode: 0 GT, 1 Mega ramp, 2 Impossible, 3 Multiplayer, 4 Endless")
        ->check(CLI::Range(0, kModeCount - 1));
    cli.add_option("--level", options.level, "Preset level (1-based)")->check(AtLeast(1));
    cli.add_option("--vehicle", options.vehicle, "Preset vehicle (1-based)")->check(AtLeast(1));
    cli.add_option("--sky", options.sky, "Preset sky (1-based)")->check(AtLeast(1));
    cli.add_option("--data-dir", options.dataDir, "Folder for the game's files");
    // The 0L makes AtLeast parse a long like options.frames; a plain 0 would refuse counts beyond
    // an int. The option is kept so that --seconds can exclude it.
    auto* frames = cli.add_option("--frames", options.frames, "End after N frames")->check(AtLeast(0L));
    cli.add_option("--seconds", options.seconds, "End after S seconds of game time")
        ->check(AtLeast(0.0))
        ->excludes(frames);
    cli.add_flag("--offline", options.offline, "Make the internet unreachable (analytics are still written)");
    cli.add_option("--memory-mb", options.memoryMb, "Device memory the ad tiers see")->check(AtLeast(1));
    cli.add_option("--remote-config", options.remoteConfig,
                   "Fetch the ad placement switches from this file:// or http:// URL (default: the shipped file)");
    // default_str changes just the help text. The real default is the initial value in RunOptions,
    // so the two must be changed together.
    cli.add_option("--window", options.window, "Window size WxH")->default_str("1280x720");
    cli.add_flag("--fullscreen", options.fullscreen, "Full screen window");
    cli.add_option("--render-scale", options.renderScale, "Render at this fraction of the window size")
        ->check(CLI::Range(0.25f, 2.0f));
    cli.add_option("--screenshot-dir", options.screenshotDir, "Folder for screenshots");
    cli.add_option("--screenshot-every", options.screenshotEvery, "Take a screenshot every S seconds")
        ->check(AtLeast(0.0));
    cli.add_flag("--stats", options.stats, "Print frame-time and memory statistics at exit");
    cli.add_option("--seed", options.seed, "Seed the random generator so a run can be repeated");
    cli.add_option("--log-file", options.logFile, "Also write log lines to this file");
    cli.add_option("--date", options.date,
                   "Play as if it were this UTC day (YYYY-MM-DD) for the daily endless run; autoplay takes that run "
                   "first");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives as a ParseError, with code 0. exit prints the text to
        // the right stream, and CLI11's own error numbers are folded into kExitBadArguments.
        const int code = cli.exit(error, out, err);
        return code == 0 ? 0 : kExitBadArguments;
    }
    if (!options.date.empty() && !DailyRun::IsDate(options.date)) {
        err << "--date: " << options.date << " is not a day; give it as YYYY-MM-DD, say 2026-12-25\n"
            << "Run with --help for more information.\n";
        return kExitBadArguments;
    }
    // Waits until parsing is over, since --level may stand before --mode.
    if (const auto refusal = CheckPresets(options, limits)) {
        err << *refusal << "\nRun with --help for more information.\n";
        return kExitBadArguments;
    }
    return std::nullopt;
}

} // namespace tolva
