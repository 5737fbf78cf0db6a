#include "autoplay_endless.hpp"

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/lane_manager.hpp"
#include "endless/pickup.hpp"
#include "endless/traffic_car.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/io/log.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_raycast.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tolva {

namespace {

// Which run it was and what traffic it met, so two runs of one day can be compared line by line.
std::string TrafficDealt(const GameplayController& run) {
    std::string told;
    if (run.isDailyRun()) {
        told += "; daily run " + GameManager::Instance().dailyRunDate;
        if (run.dailyBestText) {
            told += ", \"" + run.dailyBestText->text + "\"";
        }
    }
    if (const TrafficPooling* traffic = TrafficPooling::Instance()) {
        char digest[24];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(traffic->earlyPlacementDigest));
        told += "; traffic: " + std::to_string(traffic->placements) + " vehicles placed, the first " +
                std::to_string(std::min(traffic->placements, TrafficPooling::kPlacementsInDigest)) + " " + digest;
    }
    return told;
}

constexpr float kClear = std::numeric_limits<float>::max();
// Half the length of a long vehicle plus the car's: closer than this alongside is side by side.
constexpr float kAlongside = 9.0f;
// Within this much of another lane's marker a vehicle takes up that lane too (it is changing lanes).
constexpr float kLaneHalfWidth = 2.6f;
constexpr double kReadResultSeconds = 2.5;

OnScreenButton* ButtonNamed(const char* objectName) {
    GameObject* go = GameObject::Find(objectName);
    return go != nullptr ? go->GetComponent<OnScreenButton>() : nullptr;
}

float LaneX(const LaneManager& lanes, int lane) {
    const Ref<Transform>& marker = lanes.totalLanes[static_cast<std::size_t>(lane)];
    return marker ? marker->position().x : 0.0f;
}

int NearestLane(const LaneManager& lanes, float x) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(lanes.totalLanes.size()); ++i) {
        if (std::fabs(LaneX(lanes, i) - x) < std::fabs(LaneX(lanes, best) - x)) {
            best = i;
        }
    }
    return best;
}

} // namespace

void EndlessAutopilot::Reset() {
    *this = EndlessAutopilot{};
}

void EndlessAutopilot::Drive() {
    GameplayController* run = GameplayController::Instance();
    if (run == nullptr) {
        return;
    }
    if (!m_found) {
        m_found = true;
        m_left = ButtonNamed("LeftButton");
        m_right = ButtonNamed("RightButton");
        for (Pickup* pickup : FindObjectsOfType<Pickup>()) {
            m_pickups.push_back(pickup);
        }
    }
    // A tap is one frame down, then up.
    if (m_held) {
        m_held->PointerUp();
        m_held = nullptr;
        return;
    }
    if (run->currentGameState == GameState::END) {
        if (m_reportedEnd) {
            AnswerEndPanel();
        } else if (run->runEnded()) {
            m_reportedEnd = true;
            m_endSeenAt = Time::realtimeAsDouble();
            Debug::Log("autoplay: endless run over: coins " + std::to_string(run->coinsCollected) + ", distance " +
                       FormatFixed(run->totalDistanceCovered, 0) + " m, hits left " +
                       std::to_string(std::max(run->allowedHits, 0)) + ", wallet " +
                       std::to_string(SaveData::Instance().Coins) + TrafficDealt(*run));
        }
        return;
    }
    LaneManager* lanes = LaneManager::Instance();
    if (run->currentGameState != GameState::PLAYING || Time::timeScale() == 0.0f || lanes == nullptr ||
        !run->player || !run->playerRb || Time::timeAsDouble() < m_nextDecision) {
        return;
    }
    const Vector3 car = run->player->transform()->position();
    const int current = lanes->currentLane;
    // Let the car settle into the lane it was sent to before deciding again.
    if (std::fabs(car.x - LaneX(*lanes, current)) > 1.0f) {
        return;
    }
    const float speed = std::max(run->playerRb->velocity().z, 5.0f);
    int target = ChooseLane(current, car.z, speed);
    if (target < 0) {
        target = PickupLane(current, car.z, speed);
    }
    if (target < 0 || target == current) {
        return;
    }
    OnScreenButton* button = target < current ? m_left.get() : m_right.get();
    if (button != nullptr) {
        Tap(*button);
        m_nextDecision = Time::timeAsDouble() + 0.2;
    }
}

float EndlessAutopilot::GapInLane(int lane, float carZ) const {
    const TrafficPooling* pool = TrafficPooling::Instance();
    const LaneManager* lanes = LaneManager::Instance();
    if (pool == nullptr || lanes == nullptr) {
        return kClear;
    }
    const float laneX = LaneX(*lanes, lane);
    float nearest = kClear;
    // Every vehicle of every lane, because one changing lanes counts in the lane it is crossing into as
    // well: one pass over the pool, as the nearest does not depend on the order.
    const int laneCount = static_cast<int>(lanes->totalLanes.size());
    for (const Ref<TrafficCar>& car : pool->_trafficCars) {
        const TrafficCar* traffic = car.get();
        if (traffic == nullptr || traffic->currentLine < 0 || traffic->currentLine >= laneCount ||
            !traffic->gameObject()->activeInHierarchy() || traffic->destroyed) {
            continue;
        }
        const Vector3 p = traffic->transform()->position();
        if (traffic->currentLine != lane && std::fabs(p.x - laneX) > kLaneHalfWidth) {
            continue;
        }
        const float gap = p.z - carZ;
        if (gap > -kAlongside && gap < nearest) {
            nearest = gap;
        }
    }
    return nearest;
}

int EndlessAutopilot::ChooseLane(int current, float carZ, float speed) const {
    // Two and a half seconds of road: time to plan a way round before the gap closes.
    const float horizon = speed * 2.5f + 15.0f;
    const float ahead = GapInLane(current, carZ);
    if (ahead > horizon) {
        return -1;
    }
    // Of the lanes beside it, the one with the most room, if that is more than here and nothing is
    // alongside; the middle wins a tie, leaving both ways open.
    const int laneCount = static_cast<int>(LaneManager::Instance()->totalLanes.size());
    int best = -1;
    float bestGap = ahead;
    for (int step : {-1, 1}) {
        const int lane = current + step;
        if (lane < 0 || lane >= laneCount) {
            continue;
        }
        const float gap = GapInLane(lane, carZ);
        const bool nearerTheMiddle = best >= 0 && std::abs(lane - laneCount / 2) < std::abs(best - laneCount / 2);
        if (gap >= kAlongside && (gap > bestGap || (gap == bestGap && nearerTheMiddle))) {
            best = lane;
            bestGap = gap;
        }
    }
    return best;
}

int EndlessAutopilot::PickupLane(int current, float carZ, float speed) const {
    const LaneManager* lanes = LaneManager::Instance();
    const int laneCount = static_cast<int>(lanes->totalLanes.size());
    int best = -1;
    float bestZ = kClear;
    int bestRank = -1;
    for (const Ref<Pickup>& pickup : m_pickups) {
        if (!pickup || pickup->consumed || !pickup->gameObject()->activeInHierarchy()) {
            continue;
        }
        const Vector3 p = pickup->transform()->position();
        const float gap = p.z - carZ;
        if (gap < 12.0f || gap > 90.0f) {
            continue;
        }
        const int lane = NearestLane(*lanes, p.x);
        if (std::abs(lane - current) != 1 || lane < 0 || lane >= laneCount) {
            continue;
        }
        // The lane must stay clear until well past the pickup.
        if (GapInLane(lane, carZ) < gap + speed * 1.5f + 10.0f) {
            continue;
        }
        const int rank = pickup->pickupType == PickupType::COIN ? 0 : 1;
        if (rank > bestRank || (rank == bestRank && gap < bestZ)) {
            best = lane;
            bestZ = gap;
            bestRank = rank;
        }
    }
    return best;
}

void EndlessAutopilot::AnswerEndPanel() {
    // A player reads the run's result before going again, as one keen on a better distance would.
    if (Time::realtimeAsDouble() - m_endSeenAt < kReadResultSeconds || Engine::Get().scenePending()) {
        return;
    }
    Button* again = FindButton("RetryButton");
    if (again != nullptr && IsPressable(*again)) {
        Debug::Log("autoplay: pressed RetryButton");
        again->Press();
        m_endSeenAt = Time::realtimeAsDouble() + 60.0;
    }
}

void EndlessAutopilot::Tap(OnScreenButton& button) {
    button.PointerDown();
    m_held = &button;
}

} // namespace tolva
