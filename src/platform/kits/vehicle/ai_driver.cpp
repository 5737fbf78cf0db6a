/*
 * Each physics step turns the car's place on a line of waypoints into throttle, brake and steer
 * for CarController::SetInputs. Start copies the line into m_path, which all later steps read, and
 * FindNearestSegment picks the first stretch. Advance then moves m_target, the index at the end of
 * the current stretch, and must run before LookAheadPoint and PlanSpeed because both measure from
 * it. Falling below killHeight or standing still under throttle leads to Respawn, which chooses
 * the stretch afresh.
 */
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "platform/physics/rigidbody.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolva {

namespace {

// How many waypoints (and metres) ahead the speed plan looks for slower ones.
constexpr int kPlanWaypoints = 32;
constexpr float kPlanDistance = 250.0f;

// The returned distance is to the clamped segment, but t is left unclamped so callers can see that
// the end was passed. With a at z 0, b at z 10 and p at z 12 on the same line, t is 1.2 and the
// distance 2. A segment of no length gives t = 1 and so counts as passed.
float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b, float& t) {
    const Vector3 ab = b - a;
    const float lengthSquared = ab.sqrMagnitude();
    t = lengthSquared > 0.0f ? Vector3::Dot(p - a, ab) / lengthSquared : 1.0f;
    const Vector3 closest = a + ab * Mathf::Clamp01(t);
    return Vector3::Distance(p, closest);
}

} // namespace

void AIDriver::Awake() {
    m_car = GetComponent<CarController>();
    // Position and angles both at zero stand for "not set", so either one being nonzero keeps the
    // given pose.
    if (respawnPosition == Vector3::zero() && respawnRotation == Vector3::zero()) {
        respawnPosition = transform()->position();
        respawnRotation = transform()->eulerAngles();
    }
}

void AIDriver::OnEnable() {
    if (!m_car) {
        m_car = GetComponent<CarController>();
    }
    if (CarController* car = m_car.get()) {
        // Takes the wheel: the car listens to SetInputs only while the driver is on.
        m_hadExternalInput = car->externalInput;
        car->externalInput = true;
    }
}

void AIDriver::OnDisable() {
    if (CarController* car = m_car.get()) {
        // The car keeps the last inputs it was given, so they are cleared before the wheel goes
        // back to whoever had it.
        car->SetInputs(0.0f, 0.0f, 0.0f);
        car->externalInput = m_hadExternalInput;
    }
}

void AIDriver::Start() {
    // A copy: changes made to waypoints after Start do not reach the line being driven.
    m_path = waypoints;
    if (m_path.empty() && waypointContainer) {
        for (int i = 0; i < waypointContainer->childCount(); ++i) {
            // Speed 0 makes WaypointSpeed fall back to cruiseSpeed.
            m_path.push_back({waypointContainer->GetChild(i)->position(), 0.0f, false});
        }
    }
    if (m_path.size() < 2) {
        Debug::LogWarning("AIDriver on '" + gameObject()->name + "' has fewer than two waypoints and stays put");
        return;
    }
    FindNearestSegment(transform()->position());
}

void AIDriver::FixedUpdate() {
    CarController* car = m_car.get();
    if (car == nullptr) {
        return;
    }
    if (m_path.size() < 2 || m_finished) {
        // With no stretch left to follow, the car is held on full brake.
        car->SetInputs(0.0f, 1.0f, 0.0f);
        return;
    }
    // A car that may not be driven (held on the grid, finished, out of play) is neither steered nor
    // rescued: standing still is what it should do then, not a reason to respawn.
    if (!car->canControl || (car->isPlayerVehicle && VehicleKitSettings::PlayerOutOfPlay())) {
        // Time spent held must not count towards stuckTime once the car is released.
        m_stuckClock = 0.0f;
        return;
    }
    const Rigidbody* body = GetComponent<Rigidbody>();
    const Vector3 position = body != nullptr ? body->position() : transform()->position();
    if (position.y < killHeight) {
        Respawn();
        return;
    }
    Advance(position);
    // Advance may have just passed the last waypoint of an open line.
    if (m_finished) {
        car->SetInputs(0.0f, 1.0f, 0.0f);
        return;
    }
    // Total speed, whatever its direction, serves the look-ahead and the stuck test; the throttle
    // below uses the signed forward speed instead.
    const float speed = body != nullptr ? body->velocity().magnitude() : std::abs(car->speed()) / 3.6f;

    // Pure pursuit towards a point on the line ahead, in the car's own frame so loops work too.
    const float lookAhead = std::max(minLookAhead, lookAheadTime * speed);
    const Vector3 local = transform()->InverseTransformDirection(LookAheadPoint(position, lookAhead) - position);
    const float alpha = std::atan2(local.x, local.z);
    const float wheelbase = std::max(car->wheelbase(), 1.0f);
    // The wheel angle whose arc runs through the look-ahead point. With wheelbase 2.5, look-ahead
    // 10 and sin(alpha) 0.2, atan(0.1) times a gain of 1.3 is about 7.4 degrees; at a limit of 30
    // degrees that becomes a steer of 0.25.
    const float wheelAngle = steerGain * std::atan(2.0f * wheelbase * std::sin(alpha) / lookAhead);
    const float steer = Mathf::Clamp(wheelAngle * Mathf::Rad2Deg / std::max(car->currentMaxSteerAngle(), 1.0f), -1.0f, 1.0f);

    m_targetSpeed = PlanSpeed(position);
    const float forward = car->speed() / 3.6f;
    const float error = m_targetSpeed - forward;
    float throttle = 0.0f;
    float brake = 0.0f;
    // On target the throttle is 0.5, and it is full from about 1.7 m/s too slow. Braking starts
    // only beyond 0.5 m/s too fast, so the two do not alternate around the target: 2 m/s over
    // gives a brake of 0.45.
    if (error > -0.5f) {
        throttle = Mathf::Clamp01(0.5f + 0.3f * error);
    } else {
        brake = Mathf::Clamp01(-(error + 0.5f) * 0.3f);
    }
    car->SetInputs(throttle, brake, steer);

    // One step without throttle or at stuckSpeed and above puts the clock back to zero, so only
    // unbroken time counts.
    m_stuckClock = throttle > 0.1f && speed < stuckSpeed ? m_stuckClock + Time::fixedDeltaTime() : 0.0f;
    if (m_stuckClock >= stuckTime) {
        Respawn();
    }
}

// ---------------------------------------------------------------------------------------------------------------

void AIDriver::Respawn() {
    // The pose is set first because FindNearestSegment below reads the facing from the transform.
    transform()->SetPositionAndRotation(respawnPosition, Quaternion::Euler(respawnRotation));
    if (auto* body = GetComponent<Rigidbody>()) {
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
    }
    if (CarController* car = m_car.get()) {
        // Drops the car's position history, which would otherwise span the jump.
        car->ResetMotion();
    }
    m_stuckClock = 0.0f;
    ++m_respawns;
    if (m_path.size() >= 2) {
        FindNearestSegment(respawnPosition);
    }
}

bool AIDriver::nitroWanted() const {
    return !m_finished && m_target >= 0 && m_target < static_cast<int>(m_path.size()) &&
           m_path[static_cast<std::size_t>(m_target)].nitro;
}

int AIDriver::Next(int i) const {
    const int n = static_cast<int>(m_path.size());
    // With five waypoints, 4 is followed by 0 on a circuit and stays 4 on an open line.
    return closedLoop ? (i + 1) % n : std::min(i + 1, n - 1);
}

float AIDriver::WaypointSpeed(int i) const {
    const float s = m_path[static_cast<std::size_t>(i)].targetSpeed;
    return s > 0.0f ? s : cruiseSpeed;
}

// Scores each stretch by its distance and makes the end of the lowest one the target. It also
// clears m_finished, so a respawn after the end of an open line sets the car driving again.
void AIDriver::FindNearestSegment(const Vector3& position) {
    const int n = static_cast<int>(m_path.size());
    const Vector3 forward = transform()->forward();
    float best = std::numeric_limits<float>::max();
    int bestTarget = 1;
    // On an open line no stretch leads to waypoint 0; on a circuit it is reached from the last
    // one.
    for (int i = closedLoop ? 0 : 1; i < n; ++i) {
        const int from = (i - 1 + n) % n;
        const Vector3& a = m_path[static_cast<std::size_t>(from)].position;
        const Vector3& b = m_path[static_cast<std::size_t>(i)].position;
        float t = 0.0f;
        float score = DistanceToSegment(position, a, b, t);
        // Where the line crosses itself (a loop), take the stretch that runs the way the car faces.
        if (Vector3::Dot(b - a, forward) < 0.0f) {
            // A stretch 1 m away that runs against the car scores 51 and loses to one 2 m away
            // that runs with it.
            score += 50.0f;
        }
        if (score < best) {
            best = score;
            bestTarget = i;
        }
    }
    m_target = bestTarget;
    m_finished = false;
    m_passed = 0;
}

void AIDriver::Advance(const Vector3& position) {
    const int n = static_cast<int>(m_path.size());
    // Several short stretches can be passed in one step; the bound ends the loop after one round
    // even if every stretch counts as passed.
    for (int guard = 0; guard < n; ++guard) {
        const int from = (m_target - 1 + n) % n;
        float t = 0.0f;
        const float here = DistanceToSegment(position, m_path[static_cast<std::size_t>(from)].position,
                                             m_path[static_cast<std::size_t>(m_target)].position, t);
        bool passed = t >= 1.0f;
        if (!passed && (closedLoop || m_target < n - 1)) {
            // A corner cut short: the next stretch is nearer than this one.
            float nextT = 0.0f;
            const float there = DistanceToSegment(position, m_path[static_cast<std::size_t>(m_target)].position,
                                                  m_path[static_cast<std::size_t>(Next(m_target))].position, nextT);
            // The car must be alongside the next stretch and nearer to it by more than 0.5 m, so
            // equal distances at a corner do not switch early. At 4 m from this one and 3 m from
            // the next it moves on.
            passed = nextT > 0.0f && nextT < 1.0f && there + 0.5f < here;
        }
        if (!passed) {
            return;
        }
        if (!closedLoop && m_target == n - 1) {
            m_finished = true;
            return;
        }
        // A lap is the start line crossed after most of the circuit, not a start just behind it.
        ++m_passed;
        // With ten waypoints, waypoint 0 must be at least the sixth one passed since the count was
        // last cleared.
        if (closedLoop && m_target == 0 && m_passed > n / 2) {
            ++m_laps;
            m_passed = 0;
        }
        m_target = Next(m_target);
    }
}

// Starts at the car's projection on the current stretch and spends the distance along the line.
// With 10 m to go and 4 m left to the target, the point lies 6 m into the next stretch. An open
// line that runs out yields its last waypoint.
Vector3 AIDriver::LookAheadPoint(const Vector3& position, float distance) const {
    const int n = static_cast<int>(m_path.size());
    const int from = (m_target - 1 + n) % n;
    const Vector3& a = m_path[static_cast<std::size_t>(from)].position;
    const Vector3& b = m_path[static_cast<std::size_t>(m_target)].position;
    float t = 0.0f;
    DistanceToSegment(position, a, b, t);
    Vector3 current = a + (b - a) * Mathf::Clamp01(t);
    float remaining = distance;
    int i = m_target;
    for (int guard = 0; guard < n; ++guard) {
        const Vector3& end = m_path[static_cast<std::size_t>(i)].position;
        const float d = Vector3::Distance(current, end);
        if (d >= remaining) {
            return current + (end - current) * (remaining / d);
        }
        remaining -= d;
        current = end;
        if (!closedLoop && i == n - 1) {
            break;
        }
        i = Next(i);
    }
    return current;
}

// For each waypoint ahead, finds the highest speed from which planned braking still reaches its
// speed in time, and takes the lowest. A 10 m/s waypoint 50 m away at 7 m/s² allows sqrt(100 +
// 700), about 28 m/s, now.
float AIDriver::PlanSpeed(const Vector3& position) const {
    const int n = static_cast<int>(m_path.size());
    const float a2 = 2.0f * std::max(brakingDeceleration, 0.1f);
    float distance = Vector3::Distance(position, m_path[static_cast<std::size_t>(m_target)].position);
    float best = std::numeric_limits<float>::max();
    int i = m_target;
    for (int k = 0; k < kPlanWaypoints && distance < kPlanDistance; ++k) {
        const float v = WaypointSpeed(i);
        best = std::min(best, std::sqrt(v * v + a2 * distance));
        if (!closedLoop && i == n - 1) {
            // An open line ends at a standstill.
            best = std::min(best, std::sqrt(a2 * distance));
            break;
        }
        const int next = Next(i);
        distance += Vector3::Distance(m_path[static_cast<std::size_t>(i)].position,
                                      m_path[static_cast<std::size_t>(next)].position);
        i = next;
    }
    return best;
}

} // namespace tolva
