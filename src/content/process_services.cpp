#include "content/process_services.hpp"

#include "core/analytics_manager.hpp"
#include "platform/core/object.hpp"

namespace tolva {

void BuildProcessServices() {
    GameObject::Create("AnalyticsManager")->AddComponent<AnalyticsManager>();
}

} // namespace tolva
