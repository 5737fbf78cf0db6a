#pragma once

// The analytics service's client: an asynchronous readiness check, collection on/off, events with one
// string parameter and user properties. Events are appended as JSON lines to analytics.jsonl in the
// data folder: {"time": <seconds since the epoch>, "event": name, "parameter": name, "value": value}.

#include "platform/core/engine.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace tolva {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };

std::string_view DependencyStatusName(DependencyStatus status);

class AnalyticsClient : public EngineSystem {
public:
    static AnalyticsClient& Get() { return Engine::Get().System<AnalyticsClient>(); }

    // Checks the service's dependencies on a worker thread and calls `completion` there with the result,
    // at the end of the frame that asked.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> completion);
    void SetAnalyticsCollectionEnabled(bool enabled) { m_collecting.store(enabled); }
    bool collectionEnabled() const { return m_collecting.load(); }
    // Appends the event when collection is on; a failed append is logged once and the event dropped.
    void LogEvent(std::string_view name, std::string_view parameterName, std::string_view parameterValue);
    void SetUserProperty(std::string_view name, std::string_view value);

    // What the next dependency check reports (tests; --offline makes it UnavailableOther).
    static void SetDependencyStatusForTests(DependencyStatus status) { s_status = status; }
    static DependencyStatus configuredStatus() { return s_status; }

    void EndOfFrame() override;

private:
    static inline DependencyStatus s_status = DependencyStatus::Available;
    std::atomic<bool> m_collecting{false};
    std::function<void(DependencyStatus)> m_pending;
    bool m_hasPending = false;
    bool m_reportedWriteFailure = false;
};

} // namespace tolva
