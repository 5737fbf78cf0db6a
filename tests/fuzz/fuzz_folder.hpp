#pragma once

// A scratch folder for harnesses that must hand their input over as a file: on a memory file system
// where there is one (the loaders sync what they write), removed when the fuzzer exits. Also silences
// the log, which would otherwise print a line for most inputs.

#include "platform/io/log.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace tolva::fuzz {

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tolva-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        Debug::SetSink([](LogLevel, std::string_view) {});
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace tolva::fuzz
