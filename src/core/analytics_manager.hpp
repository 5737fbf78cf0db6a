#pragma once

// The analytics relay: a process-wide service object. It waits for the analytics service to declare
// itself ready and sends every event 0.6 s of real time after it was asked for, so events are sent
// while the game is paused too. Fire and forget: nothing is queued, retried or stored.

#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <atomic>
#include <string>
#include <string_view>

namespace tolva {

class AnalyticsManager : public Component {
public:
    // Set once the service has reported its dependencies available; set from the service's worker thread.
    static inline std::atomic<bool> isReady{false};
    static inline Ref<AnalyticsManager> instance;

    static void Event(std::string_view eventName, std::string_view parameterName, std::string_view parameterValue);
    static void SetUserProperty(std::string_view propertyName, std::string_view property);
    static void ResetForTests();

    void Awake() override;

private:
    Sequence InitializeAnalytics();
    Sequence EventDelay(std::string eventName, std::string parameterName, std::string parameterValue);

    // The one delay object every delayed send waits on.
    static inline const WaitForSecondsRealtime wait{0.6};
};

} // namespace tolva
