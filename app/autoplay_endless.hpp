#pragma once

#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

class OnScreenButton;
class Pickup;

// The driver of the endless run in autoplay: it reads the traffic ahead in each lane, changes lanes only
// by tapping the on-screen LEFT and RIGHT buttons a player's thumbs would, takes pickups when the lane
// they lie in is clear, tells how each run ended, and answers the end panel with another run.
class EndlessAutopilot {
public:
    // A new Endless scene has started.
    void Reset();
    // Once a frame, after the frame's updates.
    void Drive();

private:
    // Metres to the nearest vehicle in the lane, from alongside the car (negative) to far ahead.
    float GapInLane(int lane, float carZ) const;
    // A lane to steer for, or -1 to stay.
    int ChooseLane(int current, float carZ, float speed) const;
    int PickupLane(int current, float carZ, float speed) const;
    void Tap(OnScreenButton& button);
    void AnswerEndPanel();

    Ref<OnScreenButton> m_left;
    Ref<OnScreenButton> m_right;
    Ref<OnScreenButton> m_held;
    RefList<Pickup> m_pickups;
    double m_nextDecision = 0.0;
    double m_endSeenAt = 0.0;
    bool m_reportedEnd = false;
    bool m_found = false;
};

} // namespace tolva
