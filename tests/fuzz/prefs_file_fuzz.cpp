// Fuzzes the preference store's loader: any bytes in prefs.json either load (and the store can then
// write itself back and read that again) or are moved aside byte for byte; nothing is ever lost.

#include "fuzz_folder.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/player_prefs.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using tolva::fuzz::Check;
using tolva::fuzz::Folder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = Folder() / "prefs.json";
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        std::filesystem::remove(entry.path());
    }
    Check(tolva::WriteFileAtomic(file, bytes));

    tolva::PlayerPrefs::ResetForTests();
    tolva::PlayerPrefs::Load(file);
    int files = 0;
    std::filesystem::path kept;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        ++files;
        kept = entry.path();
    }
    Check(files == 1);
    Check(tolva::ReadFile(kept) == bytes);

    if (kept == file) {
        // What loaded can be written back and read again, with a change on top.
        tolva::PlayerPrefs::SetString("fuzz", "kept");
        tolva::PlayerPrefs::Save();
        tolva::PlayerPrefs::ResetForTests();
        tolva::PlayerPrefs::Load(file);
        Check(std::filesystem::exists(file));
        Check(tolva::PlayerPrefs::GetString("fuzz") == "kept");
    }
    tolva::PlayerPrefs::ResetForTests();
    return 0;
}
