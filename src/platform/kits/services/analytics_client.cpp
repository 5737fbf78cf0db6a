/*
 * Answers readiness checks and appends analytics records to a file, one JSON object per line. A
 * check is only stored when asked for; EndOfFrame later answers it from a short-lived thread.
 * Records are written during the call itself and dropped while collection is off, which is how it
 * starts. That switch is atomic because a completion may set it from the worker.
 */
#include "platform/kits/services/analytics_client.hpp"

#include "platform/io/application.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

#include <nlohmann/json.hpp>

#include <chrono>

namespace tolva {

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailableOther:
        break;
    }
    return "UnavailableOther";
}

// Holds one request: a second in the same frame replaces the first.
void AnalyticsClient::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> completion) {
    m_pending = std::move(completion);
    m_hasPending = true;
}

void AnalyticsClient::EndOfFrame() {
    // The check runs on a worker, started and waited for at the end of the frame that asked: the answer
    // never lands in the middle of a frame, so a run repeats exactly.
    if (!m_hasPending) {
        return;
    }
    // Cleared before the completion runs, so it can ask again and be answered at the end of the
    // next frame.
    m_hasPending = false;
    const DependencyStatus status = s_status;
    std::thread worker([status, done = std::move(m_pending)] {
        if (done) {
            done(status);
        }
    });
    // The frame stands still until the completion returns, so a completion must not wait for this
    // thread.
    worker.join();
}

void AnalyticsClient::LogEvent(std::string_view name, std::string_view parameterName, std::string_view parameterValue) {
    if (!m_collecting.load()) {
        return;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::ordered_json line;
    line["time"] = now;
    line["event"] = std::string(name);
    line["parameter"] = std::string(parameterName);
    line["value"] = std::string(parameterValue);
    // An indent of -1 keeps the record on one line, and invalid UTF-8 is replaced instead of
    // throwing.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!AppendLine(Application::persistentDataPath() / "analytics.jsonl", text) && !m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        Debug::LogError("analytics: cannot append to analytics.jsonl; events are dropped");
    }
}

void AnalyticsClient::SetUserProperty(std::string_view name, std::string_view value) {
    if (!m_collecting.load()) {
        return;
    }
    nlohmann::ordered_json line;
    line["time"] =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    line["userProperty"] = std::string(name);
    line["value"] = std::string(value);
    AppendLine(Application::persistentDataPath() / "analytics.jsonl",
               line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace tolva
