/*
 * Keeps the current lane as an index and hands out its marker; nothing here moves a car.
 * PlayerControl steers toward CurrentLane, so changing the index is what starts a slide. An empty
 * list yields null from each switch.
 */
#include "endless/lane_manager.hpp"

#include "endless/road_dice.hpp"

namespace tolva {

Transform* LaneManager::CurrentLane() const {
    if (currentLane < 0 || currentLane >= static_cast<int>(totalLanes.size())) {
        return nullptr;
    }
    return totalLanes[static_cast<std::size_t>(currentLane)].get();
}

void LaneManager::Awake() {
    if (!s_instance || s_instance->isDestroyed()) {
        s_instance = this;
    }
}

void LaneManager::OnDestroy() {
    if (s_instance.get() == this) {
        s_instance = nullptr;
    }
}

Transform* LaneManager::SwitchToLeftLane() {
    if (totalLanes.empty()) {
        return nullptr;
    }
    if (currentLane > 0) {
        --currentLane;
        return CurrentLane();
    }
    return totalLanes.front().get();
}

Transform* LaneManager::SwitchToRightLane() {
    if (totalLanes.empty()) {
        return nullptr;
    }
    if (currentLane < static_cast<int>(totalLanes.size()) - 1) {
        ++currentLane;
        return CurrentLane();
    }
    return totalLanes.back().get();
}

Transform* LaneManager::AutoSwitchLaneRandomly() {
    // The edge tests come first, so a draw is spent only in a middle lane: with five lanes, index
    // 0 goes to 1, 4 goes to 3, and 1 to 3 draw.
    if (currentLane <= 0) {
        return SwitchToRightLane();
    }
    if (currentLane >= static_cast<int>(totalLanes.size()) - 1) {
        return SwitchToLeftLane();
    }
    return RoadDice::Range(RoadDice::Draw::Reactions, 0, 3) == 1 ? SwitchToLeftLane() : SwitchToRightLane();
}

} // namespace tolva
