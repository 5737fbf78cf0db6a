#include "core/analytics_manager.hpp"

#include "core/log_events.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/services/analytics_client.hpp"

namespace tolva {

LogEvents& LogEvents::Instance() {
    static LogEvents instance;
    return instance;
}

void LogEvents::Event(std::string_view SceneName, std::string_view Identifier, std::string_view value) {
    AnalyticsManager::Event(SceneName, Identifier, value);
}

void AnalyticsManager::Awake() {
    // Any scene may be the first; the relay of the first one lives on and later copies go away.
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    DontDestroyOnLoad(gameObject());
    instance = this;
    // The readiness check starts when the relay is created, so events of the first scene's first frame
    // find the service ready when their delay ends.
    StartCoroutine(InitializeAnalytics());
}

Sequence AnalyticsManager::InitializeAnalytics() {
    co_await WaitForSecondsRealtime{0.6};
    AnalyticsClient* client = &AnalyticsClient::Get();
    client->CheckAndFixDependenciesAsync([client](DependencyStatus status) {
        // Runs on the service's worker thread: only the client's atomic switch and our flag are touched.
        if (status == DependencyStatus::Available) {
            client->SetAnalyticsCollectionEnabled(true);
            isReady.store(true);
        } else {
            Debug::LogError("Could not resolve all analytics dependencies: " +
                            std::string(DependencyStatusName(status)));
        }
    });
}

void AnalyticsManager::Event(std::string_view eventName, std::string_view parameterName, std::string_view parameterValue) {
    AnalyticsManager* live = instance.get();
    if (live == nullptr || live->isDestroyed()) {
        return;
    }
    live->StartCoroutine(live->EventDelay(std::string(eventName), std::string(parameterName), std::string(parameterValue)));
}

Sequence AnalyticsManager::EventDelay(std::string eventName, std::string parameterName, std::string parameterValue) {
    co_await wait;
    // Readiness is looked at when the delay ends, so an event asked for just before the service became
    // ready is still sent.
    if (!isReady.load()) {
        co_return;
    }
    AnalyticsClient::Get().LogEvent(eventName, parameterName, parameterValue);
}

void AnalyticsManager::SetUserProperty(std::string_view propertyName, std::string_view property) {
    if (isReady.load()) {
        AnalyticsClient::Get().SetUserProperty(propertyName, property);
    }
}

void AnalyticsManager::ResetForTests() {
    isReady.store(false);
    instance = nullptr;
}

} // namespace tolva
