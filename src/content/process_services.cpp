/*
 * Creates the analytics object, the ad services and the link notice, in that order, whenever it is
 * called.
 */
#include "content/process_services.hpp"

#include "content/ad_services_builder.hpp"
#include "content/link_notice.hpp"
#include "core/analytics_manager.hpp"
#include "platform/core/object.hpp"

namespace tolva {

void BuildProcessServices() {
    GameObject::Create("AnalyticsManager")->AddComponent<AnalyticsManager>();
    BuildAdServices();
    BuildLinkNotice();
}

} // namespace tolva
