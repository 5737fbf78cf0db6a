/*
 * Funnels the three log levels through one Write, which hands each line to the installed sink or,
 * without one, to standard error, and in either case appends it to the log file when one is open.
 * The sink and the file pointer are shared by all threads, so writing a line and replacing either
 * of them take the same lock.
 */
#include "platform/io/log.hpp"

#include <cstdio>
#include <mutex>

namespace tolva::Debug {
namespace {

// Worker threads of the kits may log too; one lock keeps lines whole.
std::recursive_mutex g_mutex;
LogSink g_sink;
std::FILE* g_file = nullptr;

const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    case LogLevel::Info:
        break;
    }
    return "";
}

void Write(LogLevel level, std::string_view message) {
    // The sink is called with the lock held. The mutex is recursive, so a sink that logs on the
    // same thread gets in again instead of deadlocking.
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(level, message);
    } else {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
    }
    if (g_file != nullptr) {
        std::fprintf(g_file, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
        // Flushed per line, so lines already logged are not lost in the buffer if the process
        // crashes.
        std::fflush(g_file);
    }
}

} // namespace

void Log(std::string_view message) {
    Write(LogLevel::Info, message);
}

void LogWarning(std::string_view message) {
    Write(LogLevel::Warning, message);
}

void LogError(std::string_view message) {
    Write(LogLevel::Error, message);
}

LogSink SetSink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    LogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

bool SetLogFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    // The old file is closed before the new one is opened, so a failed open leaves file logging
    // off.
    if (g_file != nullptr) {
        std::fclose(g_file);
        g_file = nullptr;
    }
    if (path.empty()) {
        return true;
    }
    g_file = std::fopen(path.c_str(), "a");
    return g_file != nullptr;
}

} // namespace tolva::Debug
