/*
 * Lets tests use the real disk and the real log without leaving traces. ScratchFolder and
 * LogCapture each take something in the constructor and give it back in the destructor, so a test
 * that returns early from a failed assertion still cleans up. Slurp and Spit go straight to the
 * file streams, so files are prepared and checked without the code under test.
 */
#pragma once

// A temporary folder per test and a capture of the log lines, for the tests of the process services.

#include "platform/io/log.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tolva::test {

class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X characters in place and creates the folder, so it needs a
        // writable string, whose changed text is then the path.
        std::string pattern = (std::filesystem::temp_directory_path() / "tolva-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives no fixed order, so sorting is what lets tests compare with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a test that must tell missing from
    // empty also checks Names.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const std::filesystem::path& path, std::string_view bytes) {
    // Binary mode keeps line ends as given. The stream closes at the end of the function, so the
    // bytes can be read back afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct CapturedLine {
    LogLevel level;
    std::string text;
};

class LogCapture {
public:
    LogCapture() {
        m_previous = Debug::SetSink([this](LogLevel level, std::string_view text) {
            // The text is copied because the view is only good for the duration of the call.
            m_lines.push_back({level, std::string(text)});
        });
    }
    // Puts the earlier sink back, so nested captures must end in reverse order, as local variables
    // do.
    ~LogCapture() { Debug::SetSink(std::move(m_previous)); }
    // The sink holds this object's address, so it must not be copied or moved.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True if one line of this level holds every one of the pieces.
    bool Has(LogLevel level, std::initializer_list<std::string_view> pieces) const {
        for (const CapturedLine& line : m_lines) {
            bool all = line.level == level;
            // The pieces may stand in any order but must share one line; an empty list matches any
            // line of the level.
            for (std::string_view piece : pieces) {
                all = all && line.text.find(piece) != std::string::npos;
            }
            if (all) {
                return true;
            }
        }
        return false;
    }
    std::size_t Count(LogLevel level) const {
        std::size_t n = 0;
        for (const CapturedLine& line : m_lines) {
            n += line.level == level ? 1 : 0;
        }
        return n;
    }
    const std::vector<CapturedLine>& lines() const { return m_lines; }

private:
    std::vector<CapturedLine> m_lines;
    Debug::LogSink m_previous;
};

} // namespace tolva::test
