/*
 * Runs whole-file replacements one at a time on a thread started by the first request. Replace
 * queues a request, or overwrites the waiting one for the same path, and wakes Run, which takes
 * the front request and hands it to WriteFileAtomic with the mutex released. Run then signals
 * m_finished, on which Flush and WaitFor sleep. One mutex guards the queue, m_writing, the count
 * and the start of the thread.
 */
#include "platform/io/background_writer.hpp"

#include "platform/io/file_io.hpp"

namespace tolva {

BackgroundWriter::~BackgroundWriter() {
    Flush();
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_wake.notify_all();
        m_thread.join();
    }
}

BackgroundWriter& BackgroundWriter::Shared() {
    static BackgroundWriter writer;
    return writer;
}

void BackgroundWriter::Replace(const std::filesystem::path& path, std::string bytes, Done done) {
    // Requests are matched by normalised text, so "a/./b" and "a/b" are one file, but a relative
    // and an absolute spelling are two.
    const std::filesystem::path file = path.lexically_normal();
    {
        std::lock_guard lock(m_mutex);
        bool coalesced = false;
        for (Request& waiting : m_queue) {
            if (waiting.path == file) {
                waiting.bytes = std::move(bytes);
                waiting.done = std::move(done);
                coalesced = true;
                break;
            }
        }
        if (!coalesced) {
            m_queue.push_back({file, std::move(bytes), std::move(done)});
        }
        if (!m_thread.joinable()) {
            m_thread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
        }
    }
    m_wake.notify_one();
}

void BackgroundWriter::Flush() {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_queue.empty() && m_writing.empty(); });
}

void BackgroundWriter::WaitFor(const std::filesystem::path& path) {
    const std::filesystem::path file = path.lexically_normal();
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return !Pending(file); });
}

bool BackgroundWriter::Pending(const std::filesystem::path& file) const {
    if (m_writing == file) {
        return true;
    }
    for (const Request& waiting : m_queue) {
        if (waiting.path == file) {
            return true;
        }
    }
    return false;
}

std::uint64_t BackgroundWriter::writesMade() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void BackgroundWriter::Run(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, stop, [this] { return !m_queue.empty(); });
        if (m_queue.empty()) {
            return; // stop asked, nothing left
        }
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the mutex is released, so a file already off the queue still counts as
        // pending.
        m_writing = request.path;
        lock.unlock();
        const bool written = WriteFileAtomic(request.path, request.bytes);
        // Runs unlocked, so it may call Replace; Flush, or WaitFor on this path, would wait
        // forever here, because m_writing is cleared only afterwards.
        if (request.done) {
            request.done(written);
        }
        lock.lock();
        m_writing.clear();
        ++m_writes;
        m_finished.notify_all();
    }
}

} // namespace tolva
