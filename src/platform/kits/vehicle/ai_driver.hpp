#pragma once

// Drives the CarController on the same object along a line of waypoints: pure-pursuit steering towards a
// point a little ahead on the line, the speed each waypoint asks for (braking early for slower ones), and
// a reset to the respawn pose when the car falls or gets stuck. Also the autopilot of the player's car.

#include "platform/core/object.hpp"
#include "platform/kits/vehicle/car_controller.hpp"

#include <vector>

namespace tolva {

struct Waypoint {
    Vector3 position;
    // Speed to have when passing this point, m/s; 0 or less: the driver's cruiseSpeed.
    float targetSpeed = 0.0f;
    // Nitro pays on the way to this point.
    bool nitro = false;
};

class AIDriver : public Component {
public:
    // The line, in order. When empty, the children of waypointContainer are used (their positions, at
    // cruiseSpeed), read at Start.
    std::vector<Waypoint> waypoints;
    Ref<Transform> waypointContainer;
    // A circuit: after the last waypoint comes the first again. Otherwise the car stops at the last one.
    bool closedLoop = true;
    float cruiseSpeed = 20.0f; // m/s

    // Look-ahead distance: lookAheadTime seconds of travel, at least minLookAhead metres.
    float lookAheadTime = 0.5f;
    float minLookAhead = 5.0f;
    // Pure-pursuit gain (1 to 1.5 corrects an offset quickly without overshoot).
    float steerGain = 1.3f;
    // The deceleration the driver plans its braking with, m/s².
    float brakingDeceleration = 7.0f;

    // Where Respawn puts the car: position and Euler angles (degrees). Taken from the car's pose when the
    // driver wakes up unless already set; the game moves it to each checkpoint passed.
    Vector3 respawnPosition;
    Vector3 respawnRotation;
    // Below this height the car has fallen off and is respawned.
    float killHeight = -50.0f;
    // Slower than stuckSpeed (m/s) for stuckTime seconds while throttling counts as stuck.
    float stuckSpeed = 1.0f;
    float stuckTime = 3.0f;

    void Refs(RefVisitor& v) override { v(waypointContainer); }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

    // Puts the car at the respawn pose at rest and picks up the line from the nearest waypoint.
    void Respawn();
    // The line says nitro pays now (the waypoint being driven to asks for it).
    bool nitroWanted() const;
    // Index of the waypoint being driven to.
    int currentWaypoint() const { return m_target; }
    int lapsCompleted() const { return m_laps; }
    int respawnCount() const { return m_respawns; }
    // An open line's last waypoint is reached.
    bool finished() const { return m_finished; }
    // The speed the driver wants now, m/s.
    float targetSpeed() const { return m_targetSpeed; }
    const std::vector<Waypoint>& path() const { return m_path; }

private:
    int Next(int i) const;
    void FindNearestSegment(const Vector3& position);
    void Advance(const Vector3& position);
    Vector3 LookAheadPoint(const Vector3& position, float distance) const;
    float PlanSpeed(const Vector3& position) const;
    float WaypointSpeed(int i) const;

    std::vector<Waypoint> m_path;
    Ref<CarController> m_car;
    bool m_hadExternalInput = false;
    int m_target = 0; // the segment runs from m_target - 1 to m_target
    int m_laps = 0;
    int m_passed = 0; // waypoints passed since the last lap
    int m_respawns = 0;
    bool m_finished = false;
    float m_stuckClock = 0.0f;
    float m_targetSpeed = 0.0f;
};

} // namespace tolva
