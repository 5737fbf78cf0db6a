// Fuzzes the remote configuration client with any answer (served as a file:// URL through the real
// fetch): a JSON object completes the fetch and every boolean member reads back as sent, any other
// member as missing; anything else is no completion. Never a crash.

#include "fuzz_folder.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/json_io.hpp"
#include "platform/kits/services/remote_config_client.hpp"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

using tolva::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<tolva::Engine> engine = [] {
        auto made = std::make_unique<tolva::Engine>();
        const std::filesystem::path file = tolva::fuzz::Folder() / "remote_config.json";
        tolva::RemoteConfigClient::SetUrl(tolva::RemoteConfigClient::FileUrl(file));
        return made;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(tolva::fuzz::Folder() / "remote_config.json", std::ios::binary | std::ios::trunc) << bytes;

    tolva::RemoteConfigClient& client = tolva::RemoteConfigClient::Get();
    const int before = client.completedFetches();
    client.FetchAsync({}, {});
    engine->Frame(1.0 / 60.0);
    Check(!client.fetchInFlight());

    const auto root = tolva::ParseJson(bytes);
    const bool completes = root && root->is_object();
    Check(client.completedFetches() == before + (completes ? 1 : 0));
    if (completes) {
        for (const auto& [key, value] : root->items()) {
            if (value.is_boolean()) {
                Check(client.GetBool(key, !value.get<bool>()) == value.get<bool>());
            } else {
                Check(client.GetBool(key, true) && !client.GetBool(key, false));
            }
        }
    }
    return 0;
}
