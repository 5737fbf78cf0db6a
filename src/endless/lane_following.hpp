#pragma once

// The pull that holds a vehicle on its lane, shared by the player's car and the traffic: strong while
// the lane is far, fine when it is close, nothing within the inner band, so a car settles instead of
// swinging across its lane.

namespace tolva {

struct LanePull {
    float laneDelta = 0.5f;  // beyond this many metres the strong pull applies
    float laneDelta2 = 0.1f; // beyond this many metres the fine pull applies
    float sideAcc = 180.0f;  // m/s per second
    float sideAcc2 = 40.0f;  // m/s per second

    // The sideways velocity change for one step of `dt` toward a lane `dx` metres away (signed).
    float Push(float dx, float dt) const {
        if (dx > laneDelta) {
            return dt * sideAcc;
        }
        if (dx < -laneDelta) {
            return -dt * sideAcc;
        }
        if (dx > laneDelta2) {
            return dt * sideAcc2;
        }
        if (dx < -laneDelta2) {
            return -dt * sideAcc2;
        }
        return 0.0f;
    }
};

} // namespace tolva
