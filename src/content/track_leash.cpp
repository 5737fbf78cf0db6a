/*
 * Measures how far the car has strayed from the road and sends it back once it has been off it, or
 * on its roof, for too long. Each physics step FixedUpdate runs the tipped check first, then asks
 * OffRoadBy for a distance; either check calls Rescue on the car's VehicleManager. Two timers hold
 * the state between steps, and both count only unbroken time. Start has to find the racing line
 * first: without one the distance reads 0.
 */
#include "content/track_leash.hpp"

#include "core/game_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/vehicle_manager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolva {

void TrackLeash::Start() {
    m_line = FindObjectOfType<RacingLine>();
    m_vehicle = GetComponent<VehicleManager>();
}

float TrackLeash::OffRoadBy() const {
    if (!m_line || m_line->points.empty()) {
        return 0.0f;
    }
    // The nearest point of the line in 3D, so the decks of a spiral or a loop are told apart.
    const Vector3 car = m_line->transform()->InverseTransformPoint(transform()->position());
    const RacingLinePoint* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const RacingLinePoint& point : m_line->points) {
        const float d = (point.position - car).sqrMagnitude();
        if (d < best) {
            best = d;
            nearest = &point;
        }
    }
    const Vector3 fromLine = car - nearest->position;
    // The allowance is doubled to 6 m by default, so a car 8 m under the flight path reads 2;
    // sideways drift does not count here.
    if (nearest->airborne) {
        // Over a gap there is no road: only falling well below the jump counts.
        return std::max(0.0f, -Vector3::Dot(fromLine, Vector3::up()) - belowMargin * 2.0f);
    }
    // The line may run off-centre, so its lateral offset is taken out first. With a half-width of
    // 5 and a margin of 2.5, a car 8 m from the centre reads 0.5.
    const Vector3 centre = nearest->position - nearest->right * nearest->lateral;
    const Vector3 fromCentre = car - centre;
    const float side = std::fabs(Vector3::Dot(fromCentre, nearest->right)) - (nearest->halfWidth + sideMargin);
    const float below = -Vector3::Dot(fromCentre, nearest->up) - belowMargin;
    return std::max({0.0f, side, below});
}

void TrackLeash::FixedUpdate() {
    // Out of play (finished, dying, respawning) there is nothing to catch.
    if (GameManager::Instance().isFinished || !m_vehicle || m_vehicle->isDead) {
        m_offRoad = 0.0f;
        m_tipped = 0.0f;
        return;
    }
    const Rigidbody* body = GetComponent<Rigidbody>();
    const bool tipped = Vector3::Dot(transform()->up(), Vector3::up()) < tippedCosine;
    const bool still = body == nullptr || body->velocity().magnitude() < stuckSpeed;
    // One step upright or moving restarts the count. A cosine of 0.3 is about 73 degrees from
    // upright.
    m_tipped = tipped && still ? m_tipped + Time::deltaTime() : 0.0f;
    if (m_tipped >= stuckSeconds) {
        m_tipped = 0.0f;
        m_offRoad = 0.0f;
        Debug::Log("the car lies on its roof: back to the last checkpoint");
        m_vehicle->Rescue();
        return;
    }
    if (OffRoadBy() <= 0.0f) {
        m_offRoad = 0.0f;
        return;
    }
    m_offRoad += Time::deltaTime();
    if (m_offRoad >= graceSeconds) {
        m_offRoad = 0.0f;
        Debug::Log("the car left the track: back to the last checkpoint");
        m_vehicle->Rescue();
    }
}

} // namespace tolva
