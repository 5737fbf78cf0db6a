#include "platform/io/json_io.hpp"

#include "platform/io/log.hpp"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tolva {
namespace {

enum class Scan { Ok, TooDeep, NulByte };

// Counts bracket depth outside strings, so the parser never sees a text deeper than the limit. Also
// refuses raw NUL bytes, which are never valid JSON but which the parser would take as the end of the
// text and so accept "{}\0anything".
Scan PreScan(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (c == '\0') {
            return Scan::NulByte;
        }
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxJsonDepth) {
                return Scan::TooDeep;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return Scan::Ok;
}

void SetError(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
}

} // namespace

// The BOM is accepted because editors on some desktops add one when a tester hand-edits a file,
// and it carries no data.
namespace {

// The parser refuses a number too large for a double, which would throw away a whole file for one bad
// value. Such numbers are turned into strings instead, so the loaders see a member of the wrong type
// and refuse just that member. Returns nothing when the text holds no such number.
std::optional<std::string> QuoteOverflowingNumbers(std::string_view text) {
    std::string out;
    bool changed = false;
    bool inString = false;
    // Only values are quoted: a number where an object expects a key stays as bad as it was.
    std::vector<char> open;
    char lastSignificant = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!inString && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            if (c == '{' || c == '[') {
                open.push_back(c);
            } else if ((c == '}' || c == ']') && !open.empty()) {
                open.pop_back();
            }
        }
        if (inString) {
            out.push_back(c);
            if (c == '\\' && i + 1 < text.size()) {
                out.push_back(text[i + 1]);
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            lastSignificant = c;
            out.push_back(c);
            ++i;
            continue;
        }
        const bool valuePosition = open.empty() || open.back() == '[' || lastSignificant == ':';
        if (valuePosition && (c == '-' || (c >= '0' && c <= '9'))) {
            std::size_t end = i + 1;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 ||
                                         text[end] == '.' || text[end] == 'e' || text[end] == 'E' ||
                                         text[end] == '+' || text[end] == '-')) {
                ++end;
            }
            const std::string token(text.substr(i, end - i));
            errno = 0;
            const double value = std::strtod(token.c_str(), nullptr);
            if (errno == ERANGE && std::isinf(value)) {
                out += '"' + token + '"';
                changed = true;
            } else {
                out += token;
            }
            lastSignificant = '0';
            i = end;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            lastSignificant = c;
        }
        out.push_back(c);
        ++i;
    }
    return changed ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

} // namespace

std::optional<nlohmann::ordered_json> ParseJson(std::string_view text, std::string* error) {
    switch (PreScan(text)) {
    case Scan::TooDeep:
        SetError(error, "nesting deeper than " + std::to_string(MaxJsonDepth) + " levels");
        return std::nullopt;
    case Scan::NulByte:
        SetError(error, "a NUL byte in the text");
        return std::nullopt;
    case Scan::Ok:
        break;
    }
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::ordered_json::exception& e) {
        SetError(error, e.what());
    } catch (const std::exception& e) {
        SetError(error, e.what());
    }
    if (const auto quoted = QuoteOverflowingNumbers(text)) {
        try {
            return nlohmann::ordered_json::parse(quoted->begin(), quoted->end());
        } catch (const std::exception&) {
            // The first error said what is wrong with the text as it was written.
        }
    }
    return std::nullopt;
}

std::string DumpJson(const nlohmann::ordered_json& value) {
    try {
        return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("could not write JSON: ") + e.what());
        return "null";
    }
}

bool AppendLine(const std::filesystem::path& path, std::string_view line) {
    // A line break inside would split one record into two torn ones.
    if (line.find('\n') != std::string_view::npos) {
        Debug::LogError("not appended to " + path.string() + ": the line holds a line break");
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Debug::LogError("could not open " + path.string() + ": " + std::generic_category().message(errno));
        return false;
    }
    std::string record;
    record.reserve(line.size() + 1);
    record.append(line);
    record.push_back('\n');

    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    ssize_t written = 0;
    do {
        written = ::write(fd, record.data(), record.size());
    } while (written < 0 && errno == EINTR);
    const int error = written < 0 ? errno : 0;
    bool ok = written == static_cast<ssize_t>(record.size());
    if (!ok) {
        // A torn piece without its '\n' would glue itself to the next line; cut it off again.
        if (written > 0 && sized && ::ftruncate(fd, before.st_size) != 0) {
            Debug::LogError("could not cut a torn line off " + path.string());
        }
        Debug::LogError("could not append to " + path.string() + ": " +
                        (error != 0 ? std::generic_category().message(error) : std::string("short write")));
    }
    if (::close(fd) != 0 && ok) {
        Debug::LogError("could not append to " + path.string() + ": " + std::generic_category().message(errno));
        ok = false;
    }
    return ok;
}

} // namespace tolva
