// Fuzzes the progress file's loader: any bytes are parsed and read into a record without crashing, and
// whatever was read is written back as a file that reloads to the same record with nothing refused.

#include "core/save_data.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        tolva::Debug::SetSink([](tolva::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = tolva::ParseJson(text);
    if (!json || !json->is_object()) {
        return 0;
    }
    tolva::SaveData record;
    record.LoadFrom(*json);
    const std::string written = tolva::DumpJson(record.ToJson());
    const auto again = tolva::ParseJson(written);
    if (!again) {
        std::abort(); // the game could not read its own file
    }
    tolva::SaveData reloaded;
    if (reloaded.LoadFrom(*again) != 0 || tolva::DumpJson(reloaded.ToJson()) != written) {
        std::abort(); // a saved record does not load back as it was
    }
    return 0;
}
