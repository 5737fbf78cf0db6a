#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// Nesting deeper than this is refused before parsing, so no reader recurses without bound.
inline constexpr int MaxJsonDepth = 64;

// Parses a whole JSON text. Never throws: invalid JSON, invalid UTF-8, numbers out of range and nesting
// deeper than MaxJsonDepth give nullopt, with the reason in *error when error is set.
// A UTF-8 byte order mark at the start is accepted and skipped.
std::optional<nlohmann::ordered_json> ParseJson(std::string_view text, std::string* error = nullptr);

// Pretty-printed with a 2-space indent. Never throws: invalid UTF-8 in strings becomes U+FFFD.
std::string DumpJson(const nlohmann::ordered_json& value);

// Appends one line (and its '\n') to a JSON-lines file with a single write, so a crash can tear only
// the last line. False, with an error log, when the line holds a line break or the write fails.
bool AppendLine(const std::filesystem::path& path, std::string_view line);

} // namespace tolva
