#pragma once

// Replaces whole files on a thread of its own, so that no frame waits for the disk. The caller hands over
// the finished bytes (serialised in the frame, so the file holds the state of that moment); each write is
// the same atomic replacement as WriteFileAtomic (a temporary in the same folder, synced, renamed, the
// folder synced; on any fault the old file stays byte for byte and no temporary is left). Requests for a
// file that are still waiting are coalesced: only the newest bytes are written. Writes to different files
// keep their order. A read through ReadFile waits for a pending write of the same file, so the process
// always reads what it wrote; the program flushes the writer before it exits.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tolva {

class BackgroundWriter {
public:
    // Called on the writer's thread once the newest bytes asked for have been written, or have failed.
    using Done = std::function<void(bool written)>;

    BackgroundWriter() = default;
    // Writes what is still waiting, then stops the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The process's writer.
    static BackgroundWriter& Shared();

    // Queues `bytes` to replace `path`. A request for the same file that has not started yet takes these
    // bytes (and this `done`) instead; the one it replaces is never written and its `done` never runs.
    void Replace(const std::filesystem::path& path, std::string bytes, Done done = {});
    // Returns once every write asked for so far has finished (and its `done` has run).
    void Flush();
    // Returns once no write of `path` is waiting or under way.
    void WaitFor(const std::filesystem::path& path);

    // Writes actually made (coalesced requests count once).
    std::uint64_t writesMade() const;

private:
    struct Request {
        std::filesystem::path path;
        std::string bytes;
        Done done;
    };

    void Run(const std::stop_token& stop);
    bool Pending(const std::filesystem::path& path) const;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_finished;
    std::deque<Request> m_queue;
    std::filesystem::path m_writing; // empty while idle
    std::uint64_t m_writes = 0;
    // Started with the first request: a run that never saves has no thread for it. Last, so it stops first.
    std::jthread m_thread;
};

} // namespace tolva
