#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tolva {

enum class LogLevel { Info, Warning, Error };

// The engine's log. Lines go to standard error (and to the log file, when one is set);
// tests replace the sink to capture them.
namespace Debug {

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces where lines go and returns the previous sink. An empty sink restores the default.
LogSink SetSink(LogSink sink);

// Also appends every line to this file (the --log-file option). An empty path closes it.
bool SetLogFile(const std::string& path);

} // namespace Debug
} // namespace tolva
