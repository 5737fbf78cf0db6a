/*
 * Reads whole files and replaces them through a temporary, so that a reader of the path meets the
 * old content or the new, not a mixture. WriteFileAtomic writes and syncs the temporary, gives the
 * old file a second name, renames, then syncs the folder, undoing its steps when one fails.
 * RemoveInterruptedWriteLeftovers recognises the names that sequence uses and deletes old ones.
 * ReadFile first waits for the background writer, whose thread calls WriteFileAtomic, so the fault
 * and the counter they share across threads are atomic.
 */
#include "platform/io/file_io.hpp"

#include "platform/io/background_writer.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tolva {
namespace {

std::atomic<FileFault> g_fault{FileFault::None};
// Taken at static initialisation, before main: earlier than any file this process writes.
const std::chrono::system_clock::time_point g_processStart = std::chrono::system_clock::now();
// Together with the process id this gives each write its own temporary name, even when two threads
// write at once.
std::atomic<unsigned> g_tempCounter{0};

// strerror's buffer is shared between threads; the category's message is not.
std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Takes the error as a value because callers close and unlink before reporting, and those calls
// may change errno. Returns false so a caller can log and leave in one statement.
bool Fail(const std::filesystem::path& path, const char* step, int error, bool injected) {
    Debug::LogError("could not save " + path.string() + ": " + step + ": " + Reason(error) +
                    (injected ? " (injected fault)" : ""));
    return false;
}

// Writes everything or returns the errno that stopped it. An injected fault stops halfway, so the
// clean-up is tested against a really half-written temporary.
int WriteAll(int fd, std::string_view bytes, bool injectFault) {
    const std::size_t stopAt = injectFault ? bytes.size() / 2 : bytes.size();
    std::size_t done = 0;
    while (done < stopAt) {
        // write may take fewer bytes than asked, so the loop goes on from what was accepted. With
        // an injected fault and 10 bytes, it stops after 5 and reports ENOSPC.
        const ssize_t n = ::write(fd, bytes.data() + done, stopAt - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return injectFault ? ENOSPC : 0;
}

// Makes the rename itself durable; without it a crash can bring the old name back.
int SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    // Some file systems cannot sync a folder at all (EINVAL); there the rename is as durable as it gets.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        error = errno;
    }
    ::close(fd);
    return error;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "<name>.tmp-<pid>-<n>" or "<name>.tmp-<pid>-<n>.old", as WriteFileAtomic names them.
bool IsWriteLeftover(std::string_view name) {
    // "save.json.tmp-812-3.old" loses ".old", then splits at ".tmp-" into "save.json" and "812-3",
    // and both numbers must be all digits. "save.json.tmp-812" has no second number and is
    // refused.
    if (name.ends_with(".old")) {
        name.remove_suffix(4);
    }
    // Searches from the end because the file's own name may contain ".tmp-" too.
    const std::size_t tmp = name.rfind(".tmp-");
    if (tmp == std::string_view::npos || tmp == 0) {
        return false;
    }
    const std::string_view numbers = name.substr(tmp + 5);
    const std::size_t dash = numbers.find('-');
    return dash != std::string_view::npos && AllDigits(numbers.substr(0, dash)) && AllDigits(numbers.substr(dash + 1));
}

std::chrono::system_clock::time_point ToTimePoint(const struct timespec& t) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

} // namespace

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    // The process reads what it wrote, even while the write is still on its way to the disk.
    BackgroundWriter::Shared().WaitFor(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an ordinary answer and stays silent; any other failure is logged,
        // though the caller gets nullopt for both. An empty file gives an empty string instead.
        if (errno != ENOENT) {
            Debug::LogWarning("could not read " + path.string() + ": " + Reason(errno));
        }
        return std::nullopt;
    }
    std::string data;
    struct stat info {};
    // The size is only a hint for the allocation. The loop below reads until end of file, so a
    // file that grows or reports size 0 is still read whole.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        data.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            Debug::LogWarning("could not read " + path.string() + ": " + Reason(error));
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    // Taken and cleared in one step, before the name check, so a fault is used up even by a write
    // that is refused for its name.
    const FileFault fault = g_fault.exchange(FileFault::None);
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return Fail(path, "not a file name", EINVAL, false);
    }
    std::filesystem::path folder = path.parent_path();
    // A bare "save.json" has no parent; "." lets the temporary and the folder sync work in the
    // current directory.
    if (folder.empty()) {
        folder = ".";
    }
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_tempCounter);
    const std::filesystem::path temp = folder / (name + suffix);

    // O_EXCL makes the open fail if the name exists, so a leftover from an earlier process with
    // the same id is not written over.
    const int fd = fault == FileFault::Open ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail(path, "create temporary", fault == FileFault::Open ? EACCES : errno, fault == FileFault::Open);
    }
    int error = WriteAll(fd, bytes, fault == FileFault::Write);
    if (error != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(path, "write temporary", error, fault == FileFault::Write);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file whose content was never stored.
    if (fault == FileFault::Sync) {
        error = EIO;
    } else if (::fsync(fd) != 0) {
        error = errno;
    }
    // Some file systems report a failed write-back only at close.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return Fail(path, "sync temporary", error, fault == FileFault::Sync);
    }

    // A second name for the old file, so that a failed folder sync can put it back and a false
    // always means "nothing changed".
    const std::filesystem::path keep = folder / (name + suffix + ".old");
    // The hard link adds a name to the old file without copying it. ENOENT here means there was no
    // old file, which the undo below must tell apart from a link that failed for another reason.
    const bool kept = ::link(path.c_str(), keep.c_str()) == 0;
    const bool hadOld = kept || errno != ENOENT;

    if (fault == FileFault::Rename || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = fault == FileFault::Rename ? EIO : errno;
        ::unlink(temp.c_str());
        if (kept) {
            ::unlink(keep.c_str());
        }
        return Fail(path, "rename temporary", error, fault == FileFault::Rename);
    }

    error = fault == FileFault::DirSync ? EIO : SyncFolder(folder);
    if (error != 0) {
        // Renaming the second name back over path restores the old file itself. If there was none,
        // the new file is removed so that path is absent again.
        if (kept) {
            if (::rename(keep.c_str(), path.c_str()) != 0) {
                Debug::LogError("could not restore the old " + path.string() + ": " + Reason(errno));
                ::unlink(keep.c_str());
            }
        } else if (!hadOld) {
            ::unlink(path.c_str());
        } else {
            Debug::LogError("could not keep the old " + path.string() + "; it holds the new content");
        }
        return Fail(path, "sync folder", error, fault == FileFault::DirSync);
    }
    // Only now is the old content given up: this drops the second name it was held by.
    if (kept) {
        ::unlink(keep.c_str());
    }
    return true;
}

int RemoveInterruptedWriteLeftovers(const std::filesystem::path& folder, std::chrono::system_clock::time_point before) {
    int removed = 0;
    std::error_code ec;
    // With the error_code forms nothing throws: a missing folder gives no iterations and a result
    // of 0, and a failed step ends the loop.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (!IsWriteLeftover(path.filename().string())) {
            continue;
        }
        struct stat info {};
        // lstat does not follow symbolic links, so a link with a matching name is skipped,
        // whatever it points to.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // The status change time moves with link(), which is how the ".old" names are made; the
        // modification time is the old save's own.
        if (std::max(ToTimePoint(info.st_mtim), ToTimePoint(info.st_ctim)) >= before) {
            continue;
        }
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        } else {
            Debug::LogWarning("could not remove " + path.string() + ": " + Reason(errno));
        }
    }
    if (removed > 0) {
        Debug::Log("removed " + std::to_string(removed) + " leftovers of interrupted saves in " + folder.string());
    }
    return removed;
}

std::chrono::system_clock::time_point ProcessStartTime() {
    return g_processStart;
}

// rename replaces an existing target without asking and fails between different file systems, so
// pick a free name in the same folder, as AsideName does.
bool MoveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Debug::LogError("could not move " + from.string() + " to " + to.string() + ": " + Reason(errno));
        return false;
    }
    return true;
}

std::string UtcTimeForFileName() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    // The result is 16 characters, which fits the buffer; strftime's count leaves out the
    // terminator.
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

std::filesystem::path AsideName(const std::filesystem::path& file, std::string_view kind) {
    const std::string stem = file.string() + "." + std::string(kind) + "-" + UtcTimeForFileName();
    std::filesystem::path target = stem;
    std::error_code ec;
    // For "save.json" and kind "bad" the tries are "save.json.bad-<time>", then "-1" up to "-999";
    // the last is returned even if taken. The name is only chosen, not reserved, so another
    // process could still create it before the move.
    for (int n = 1; std::filesystem::exists(target, ec) && n < 1000; ++n) {
        target = stem + "-" + std::to_string(n);
    }
    return target;
}

void InjectFileFaultForTests(FileFault fault) {
    g_fault.store(fault);
}

} // namespace tolva
