#pragma once

// The lanes of the endless road, left to right, and the one the car drives in. Switches move one lane
// at a time and never past the outermost lanes.

#include "platform/core/object.hpp"

namespace tolva {

class LaneManager : public Component {
public:
    static LaneManager* Instance() { return s_instance.get(); }

    // Lane markers from left (index 0, smallest x) to right; only their x matters.
    RefList<Transform> totalLanes;
    int currentLane = 2;

    Transform* CurrentLane() const;
    int CurrentLaneIndex() const { return currentLane; }

    void Awake() override;
    void OnDestroy() override;
    void Refs(RefVisitor& v) override { v(totalLanes); }

    Transform* SwitchToLeftLane();
    Transform* SwitchToRightLane();
    // Left on one chance in three from a middle lane, right otherwise; outward from an edge lane.
    Transform* AutoSwitchLaneRandomly();

private:
    static inline Ref<LaneManager> s_instance;
};

} // namespace tolva
