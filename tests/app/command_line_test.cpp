/*
 * Checks the command line parser against a small made-up set of content, so that the expected
 * ranges do not change with the real game. Parse runs the parser on a list of words and gathers
 * its status, the filled options and both output streams. An empty status means that the program
 * should go on and run; a value is the status to exit with. Accepted input, refusals and the help
 * text are checked in turn.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tolva {
namespace {

// Three vehicles, two skies; modes 0..3 have 3, 2, 4 and 1 levels, the endless mode none.
PresetLimits Limits() {
    // The limits are handed to the parser instead of being looked up by it. The levels come from a
    // function because their number depends on the mode.
    PresetLimits limits;
    limits.vehicles = 3;
    limits.skies = 2;
    limits.levels = [](int mode) {
        constexpr int kLevels[] = {3, 2, 4, 1, 0};
        // A mode outside 0 to 4 has no levels, which also keeps the index inside the array.
        return mode >= 0 && mode < 5 ? kLevels[mode] : 0;
    };
    return limits;
}

struct Parsed {
    std::optional<int> status;
    RunOptions options;
    std::string out;
    std::string err;
};

Parsed Parse(std::vector<std::string> arguments) {
    // The first argument is the program's own name, as the system passes it, so the words under
    // test start at index 1.
    arguments.insert(arguments.begin(), "tolva-stunts");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) {
        // These pointers refer to the strings in arguments, so that vector must not change after
        // the name has been inserted.
        argv.push_back(a.c_str());
    }
    Parsed parsed;
    std::ostringstream out;
    std::ostringstream err;
    parsed.status = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), Limits(), parsed.options, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

TEST(CommandLine, PresetsWithinTheContentAreTaken) {
    // Each preset is the highest accepted value: mode 2 has 4 levels, and there are 3 vehicles and
    // 2 skies. All but the mode count from 1.
    const Parsed ok = Parse({"--headless", "--mode", "2", "--level", "4", "--vehicle", "3", "--sky", "2"});
    ASSERT_EQ(ok.status, std::nullopt) << ok.err;
    EXPECT_TRUE(ok.options.headless);
    EXPECT_EQ(ok.options.mode, 2);
    EXPECT_EQ(ok.options.level, 4);
    EXPECT_EQ(ok.options.vehicle, 3);
    EXPECT_EQ(ok.options.sky, 2);
    EXPECT_TRUE(ok.err.empty());
}

// Every refusal names the option and says, in digits a person reads, what would have been accepted.
TEST(CommandLine, RefusalsGiveStatusTwoAndAReadableRange) {
    struct Case {
        std::vector<std::string> arguments;
        // Only a part of the message has to match. The row ending in a line break pins the wording
        // for a mode with a single level, which reads 1 and not 1 to 1.
        std::string says;
    };
    const Case cases[] = {
        {{"--vehicle", "4"}, "--vehicle: 4 is not a vehicle; the vehicles are 1 to 3"},
        {{"--vehicle", "0"}, "0 is below 1"},
        {{"--sky", "3"}, "--sky: 3 is not a sky; the skies are 1 to 2"},
        {{"--level", "4"}, "--level: 4 is not a level of mode 0 (GT stunts); its levels are 1 to 3"},
        {{"--mode", "1", "--level", "3"}, "its levels are 1 to 2"},
        {{"--mode", "3", "--level", "2"}, "mode 3 (Multiplayer race); its levels are 1\nRun"},
        {{"--mode", "4", "--level", "1"}, "--level: mode 4 (Endless) has no levels to choose"},
        {{"--level", "0"}, "0 is below 1"},
        {{"--level", "many"}, "--level"},
        {{"--frames", "-1"}, "-1 is below 0"},
        {{"--seconds", "-0.5"}, "-0.5 is below 0"},
        {{"--memory-mb", "0"}, "0 is below 1"},
        {{"--mode", "5"}, "--mode"},
        {{"--frames", "10", "--seconds", "1"}, "excludes"},
        {{"--no-such-option"}, "--no-such-option"},
        {{"--date", "2026-02-30"}, "--date: 2026-02-30 is not a day; give it as YYYY-MM-DD"},
        {{"--date", "25.12.2026"}, "--date: 25.12.2026 is not a day"},
        {{"--date", "2026-13-01"}, "is not a day"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments) {
            joined += a + " ";
        }
        // The rows share one set of checks, so a failure has to carry the arguments it belongs to.
        SCOPED_TRACE(joined);
        const Parsed p = Parse(c.arguments);
        EXPECT_EQ(p.status, kExitBadArguments);
        EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
        EXPECT_LT(p.err.size(), 300u) << "no type's whole range in the message";
    }
}

TEST(CommandLine, HelpEndsWithStatusZero) {
    const Parsed p = Parse({"--help"});
    // Zero is a value, not an empty status: the program stops after the help, but without an
    // error. The text goes to the normal output stream.
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("--vehicle"), std::string::npos);
}

} // namespace
} // namespace tolva
