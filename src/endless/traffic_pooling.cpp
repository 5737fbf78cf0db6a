/*
 * Recycles a fixed set of vehicles around the camera. CreatePool finds the camera and, after a
 * delay, fills `_trafficCars` with hidden copies; Update walks that list and hands each vehicle
 * outside the window to Place, which draws its lane and distance and tests for overlap. Until
 * `reference` is set, neither Update nor Place does anything. Flung vehicles are skipped here and
 * come back through their own ResetDestroyed.
 */
#include "endless/traffic_pooling.hpp"

#include "endless/road_dice.hpp"
#include "endless/traffic_car.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/physics/collider.hpp"

#include <algorithm>
#include <bit>

namespace tolva {

// Clamping each axis gives the nearest point: x 0 against a target from 3 to 5 gives 3. As long as
// t's position lies inside `bounds`, this amounts to a full overlap test of the two boxes.
bool BoundsExtension::ContainBounds(const Transform& t, const Bounds& bounds, const Bounds& target) {
    const Vector3 p = t.position();
    const Vector3 lo = target.min();
    const Vector3 hi = target.max();
    const Vector3 nearest{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
    return bounds.Contains(nearest);
}

TrafficPooling* TrafficPooling::Instance() {
    // The reference can outlast its component, so a destroyed one is replaced by a new search.
    if (!s_instance || s_instance->isDestroyed()) {
        s_instance = FindObjectOfType<TrafficPooling>();
    }
    return s_instance.get();
}

void TrafficPooling::Awake() {
    if (!s_instance || s_instance->isDestroyed()) {
        s_instance = this;
    }
}

void TrafficPooling::Start() {
    StartCoroutine(CreatePool());
}

void TrafficPooling::Update() {
    if (!reference) {
        return;
    }
    const float cameraZ = reference->position().z;
    for (const Ref<TrafficCar>& car : _trafficCars) {
        // Hidden vehicles are checked too, so one that Place hid at z 1200 gets its next try once
        // the camera is past 1215.
        if (!car || car->destroyed) {
            continue;
        }
        const float z = car->transform()->position().z;
        if (cameraZ > z + kBehindCamera || cameraZ < z - kAheadOfCamera) {
            Place(*car);
        }
    }
}

void TrafficPooling::OnDestroy() {
    // Only the registered pool clears the entry, so a duplicate going away leaves the live one
    // registered.
    if (s_instance.get() == this) {
        s_instance = nullptr;
    }
}

std::vector<TrafficCar*> TrafficPooling::GetCarsOnLane(int laneIndex) const {
    std::vector<TrafficCar*> cars;
    for (const Ref<TrafficCar>& car : _trafficCars) {
        if (car && car->currentLine == laneIndex) {
            cars.push_back(car.get());
        }
    }
    return cars;
}

void TrafficPooling::Place(TrafficCar& car) {
    if (lines.empty() || !reference) {
        return;
    }
    if (!car.gameObject()->activeSelf()) {
        car.gameObject()->SetActive(true);
    }
    // The upper bound is excluded, which keeps the lane a valid index. Lane, distance and the
    // speed in OnReAligned are drawn in this order and before the overlap test, so a vehicle that
    // ends up hidden uses the same draws as a shown one.
    const int lane = RoadDice::Range(RoadDice::Draw::Traffic, 0, static_cast<int>(lines.size()));
    car.currentLine = lane;
    const float x = lines[static_cast<std::size_t>(lane)] ? lines[static_cast<std::size_t>(lane)]->position().x : 0.0f;
    const float y = car.transform()->position().y;
    const int ahead = RoadDice::Range(RoadDice::Draw::Traffic, 150, 500);
    const float z = reference->position().z + static_cast<float>(ahead);
    car.transform()->SetPositionAndRotation({x, y, z}, Quaternion::identity());
    car.OnReAligned();
    Remember(lane, ahead, car.maximumSpeed);
    if (!car.triggerCollider) {
        return;
    }
    const Bounds volume = car.triggerCollider->bounds();
    for (const Ref<TrafficCar>& other : _trafficCars) {
        if (!other || other.get() == &car || !other->gameObject()->activeSelf() || !other->triggerCollider) {
            continue;
        }
        if (BoundsExtension::ContainBounds(*car.triggerCollider->transform(), volume,
                                           other->triggerCollider->bounds())) {
            car.gameObject()->SetActive(false);
            return;
        }
    }
}

void TrafficPooling::Remember(int lane, int ahead, float speed) {
    ++placements;
    if (placements > kPlacementsInDigest) {
        return;
    }
    // FNV-1a over what the dice gave, so two runs can be compared by one number.
    for (const std::uint32_t v : {static_cast<std::uint32_t>(lane), static_cast<std::uint32_t>(ahead),
                                  std::bit_cast<std::uint32_t>(speed)}) {
        // Bytes go in lowest first: a distance of 300 is mixed as 44, 1, 0, 0.
        for (int i = 0; i < 4; ++i) {
            earlyPlacementDigest ^= (v >> (8 * i)) & 0xffu;
            earlyPlacementDigest *= 0x100000001b3ull;
        }
    }
}

Sequence TrafficPooling::CreatePool() {
    if (Camera* camera = Camera::main()) {
        reference = camera->transform();
    }
    co_await WaitForSeconds{trafficSpawnDelay};
    for (const TrafficCars& kind : trafficCars) {
        if (!kind.trafficCar) {
            continue;
        }
        const Transform* pose = kind.trafficCar->transform();
        for (int i = 0; i < kind.frequence; ++i) {
            GameObject* copy = Instantiate(kind.trafficCar.get(), pose->position(), pose->rotation());
            if (copy == nullptr) {
                continue;
            }
            if (auto* car = copy->GetComponent<TrafficCar>()) {
                _trafficCars.push_back(car);
            }
            // The copy waits at the template's pose, and Update brings it in once that pose lies
            // outside the window.
            copy->SetActive(false);
        }
    }
}

} // namespace tolva
