#include "content/racing_line.hpp"

#include "platform/kits/vehicle/ai_driver.hpp"

#include <algorithm>

namespace tolva {

void LineFollower::Awake() {
    Apply();
}

void LineFollower::Apply() {
    auto* driver = GetComponent<AIDriver>();
    const RacingLine* line = FindObjectOfType<RacingLine>();
    if (driver == nullptr || line == nullptr) {
        return;
    }
    driver->waypoints.clear();
    driver->closedLoop = false;
    for (const RacingLinePoint& point : line->points) {
        if (point.airborne) {
            // Nothing to steer by in the air; the kicker before it set the speed.
            continue;
        }
        Waypoint waypoint;
        const float room = std::max(0.0f, point.halfWidth - 1.4f);
        const float offset = std::clamp(lateral, -room, room);
        waypoint.position = line->transform()->TransformPoint(point.position + point.right * offset);
        waypoint.targetSpeed = point.fixedSpeed ? point.targetSpeed : point.targetSpeed * pace;
        waypoint.nitro = point.nitro;
        driver->waypoints.push_back(waypoint);
    }
    // The driver reads its path when it is switched on.
    if (driver->enabled()) {
        driver->SetEnabled(false);
        driver->SetEnabled(true);
    }
}

} // namespace tolva
