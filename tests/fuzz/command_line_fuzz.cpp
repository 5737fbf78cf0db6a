// Fuzzes the command line: the input is split at NUL bytes into arguments. The parser ends the program
// with status 0 or 2, or accepts presets that all lie within the content.

#include "command_line.hpp"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"tolva-stunts"};
    std::string current;
    // Each NUL closes an argument, even an empty one: "a", NUL, NUL, "b" gives "a", "" and "b".
    // The program name counts towards the 64, so at most 63 come from the input and the bytes
    // after them are dropped.
    for (std::size_t i = 0; i < size && arguments.size() < 64; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) {
        arguments.push_back(current);
    }
    // These pointers borrow the strings' own buffers, so they are gathered only once the list has
    // stopped growing; a later push_back could reallocate it and leave them dangling.
    std::vector<const char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(a.c_str());
    }

    tolva::PresetLimits limits;
    limits.vehicles = 4;
    limits.skies = 3;
    limits.levels = [](int mode) { return mode >= 0 && mode < 4 ? 3 : 0; };
    tolva::RunOptions options;
    std::ostringstream out;
    std::ostringstream err;
    const auto status =
        tolva::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), limits, options, out, err);
    if (status) {
        Check(*status == 0 || *status == tolva::kExitBadArguments);
        Check(*status == 0 || !err.str().empty());
        return 0;
    }
    Check(!options.vehicle || (*options.vehicle >= 1 && *options.vehicle <= limits.vehicles));
    Check(!options.sky || (*options.sky >= 1 && *options.sky <= limits.skies));
    Check(!options.mode || (*options.mode >= 0 && *options.mode <= 4));
    // Without a mode the level is judged by mode 0, so 1 to 3 pass. Mode 4 passes the check above
    // but has no levels here, so any level given with it fails.
    Check(!options.level || (*options.level >= 1 && *options.level <= limits.levels(options.mode.value_or(0))));
    Check(!options.frames || *options.frames >= 0);
    Check(!options.seconds || *options.seconds >= 0.0);
    return 0;
}
