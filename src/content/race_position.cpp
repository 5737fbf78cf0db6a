/*
 * Works out the player's place among the cars and writes it as "2 / 6". On each LateUpdate,
 * Progress turns a car's position into a distance along the racing line, and rivals farther along
 * count as ahead. Start looks the line up once, and m_nearest remembers each car's last nearest
 * point to keep the searches short.
 */
#include "content/race_position.hpp"

#include "core/game_manager.hpp"
#include "stunt/tolva_game_controller.hpp"
#include "stunt/vehicle_manager.hpp"

#include <algorithm>
#include <limits>

namespace tolva {

namespace {

// Points behind and ahead of the last nearest one searched each frame; a car that moved farther
// (a respawn) is found by a search of the whole line.
constexpr std::size_t kBehind = 20;
constexpr std::size_t kAhead = 60;
constexpr float kLostMetres = 25.0f;

} // namespace

void RacePosition::Start() {
    m_line = FindObjectOfType<RacingLine>();
}

float RacePosition::Progress(const GameObject& car) {
    // Without a line every car gets 0, so no unfinished rival counts as ahead.
    if (!m_line || m_line->points.empty()) {
        return 0.0f;
    }
    const std::vector<RacingLinePoint>& points = m_line->points;
    const Vector3 local = m_line->transform()->InverseTransformPoint(car.transform()->position());
    auto nearestIn = [&](std::size_t from, std::size_t to) {
        std::size_t best = from;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (std::size_t i = from; i < to; ++i) {
            const float d = (points[i].position - local).sqrMagnitude();
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return std::pair{best, bestDistance};
    };
    auto known = m_nearest.find(car.GetInstanceID());
    // Infinity sends a car with no remembered point into the full search below.
    std::pair<std::size_t, float> found{0, std::numeric_limits<float>::infinity()};
    if (known != m_nearest.end()) {
        const std::size_t last = known->second;
        // The indices are unsigned, so subtracting near the start would wrap round. With last = 10
        // the window is 0 up to, not including, 70, or less on a shorter line.
        found = nearestIn(last > kBehind ? last - kBehind : 0, std::min(points.size(), last + kAhead));
    }
    // The search returns squared distances, so the limit is squared too: 25 becomes 625.
    if (found.second > kLostMetres * kLostMetres) {
        found = nearestIn(0, points.size());
    }
    m_nearest[car.GetInstanceID()] = found.first;
    const RacingLinePoint& point = points[found.first];
    // Adds how far the car is past the point in the line's direction, so progress does not jump
    // from point to point: 1.5 past a point at 200 gives 201.5.
    return point.distance + Vector3::Dot(local - point.position, point.forward);
}

void RacePosition::LateUpdate() {
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    const GameObject* player = level != nullptr ? level->activeCar.get() : nullptr;
    if (player == nullptr) {
        return;
    }
    const VehicleManager* mine = player->GetComponent<VehicleManager>();
    const bool playerFinished = mine != nullptr && mine->isFinished;
    const float playerProgress = playerFinished ? 0.0f : Progress(*player);
    int cars = 1;
    int ahead = 0;
    for (VehicleManager* rival : FindObjectsOfType<VehicleManager>()) {
        if (rival->vehicleType != VehicleManager::VehicleType::AI) {
            continue;
        }
        ++cars;
        if (playerFinished) {
            continue;
        }
        // A finished rival beats a player still driving, and equal progress does not count as
        // ahead.
        if (rival->isFinished || Progress(*rival->gameObject()) > playerProgress) {
            ++ahead;
        }
    }
    // Across the line, the place is the one the finish gave.
    const int place = playerFinished ? std::max(1, GameManager::Instance().playerRank) : ahead + 1;
    // The text is rebuilt only when a number changes.
    if (place != m_place || cars != m_cars) {
        m_place = place;
        m_cars = cars;
        if (positionText) {
            positionText->text = std::to_string(place) + " / " + std::to_string(cars);
        }
    }
}

std::string RacePosition::Ordinal(int place) {
    const int lastTwo = place % 100;
    const char* suffix = "TH";
    // 11 to 13 keep TH whatever their last digit: 112 gives 112TH, but 122 gives 122ND.
    if (lastTwo < 11 || lastTwo > 13) {
        switch (place % 10) {
        case 1:
            suffix = "ST";
            break;
        case 2:
            suffix = "ND";
            break;
        case 3:
            suffix = "RD";
            break;
        default:
            break;
        }
    }
    return std::to_string(place) + suffix;
}

} // namespace tolva
