// Fuzzes the ghost file's reader: any bytes are refused or read without crashing, and a ghost that was
// read writes back as a file that reads to the same bytes again.

#include "platform/io/log.hpp"
#include "stunt/ghost_run.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        tolva::Debug::SetSink([](tolva::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto run = tolva::GhostRun::Decode(bytes);
    if (!run) {
        return 0;
    }
    const std::string written = run->Encode();
    const auto again = tolva::GhostRun::Decode(written);
    if (!again || again->Encode() != written) {
        std::abort(); // the game could not read back its own ghost
    }
    // Any time is a pose the ghost can be put at.
    const tolva::GhostPose pose = again->PoseAt(again->finishSeconds * 0.5f);
    (void)pose;
    return 0;
}
