#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// Reads a whole file. nullopt when it does not exist or cannot be read. A write of the same file still
// waiting in the background writer is finished first.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// Replaces path atomically: a temporary file in the same folder, every write checked, flushed and
// fsync'ed, renamed over the old file, then the folder fsync'ed. On any failure: logs an error that
// names the path and the reason (strerror), removes the temporary, leaves the old file byte for byte,
// returns false.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Removes what interrupted atomic writes left in folder (a kill between create and rename): the
// temporaries "<name>.tmp-<pid>-<n>" and their ".old" second names, and only those last changed before
// `before`, so a writer that is running now keeps its files. Logs and returns how many went.
int RemoveInterruptedWriteLeftovers(const std::filesystem::path& folder, std::chrono::system_clock::time_point before);
// When this process started, as the clean-up's `before`.
std::chrono::system_clock::time_point ProcessStartTime();

// Moves a file aside (rename); false + error log on failure.
bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// "20261223T071502Z"-style UTC time for file names (second resolution; if the name exists, callers
// append -1, -2...).
std::string UtcTimeForFileName();

// Where a file set aside goes: <file>.<kind>-<UTC time>, with -1, -2... when that name is taken.
std::filesystem::path AsideName(const std::filesystem::path& file, std::string_view kind);

// Fault injection for tests: the next atomic write fails at this step (then the injection clears itself).
enum class FileFault { None, Open, Write, Sync, Rename, DirSync };
void InjectFileFaultForTests(FileFault fault);

} // namespace tolva
