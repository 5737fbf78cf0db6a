#pragma once

// The endless road's traffic: a fixed pool of vehicles made once, a while after the scene starts, and
// recycled: every vehicle that falls more than 15 m behind the main camera or runs more than 525 m
// ahead of it is placed in a random lane 150 to 499 m ahead, and hidden until its next turn if it would
// overlap another vehicle there.

#include "platform/core/math.hpp"
#include "platform/graphics/mesh.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <cstdint>
#include <vector>

namespace tolva {

class TrafficCar;

struct TrafficCars {
    // A vehicle template carrying TrafficCar, a rigid body and a box collider for its body.
    Ref<GameObject> trafficCar;
    // Copies of it in the pool.
    int frequence = 1;

    void VisitRefs(RefVisitor& v) { v(trafficCar); }
};

class BoundsExtension {
public:
    // Whether the point of `target` nearest to t's position lies inside `bounds`.
    static bool ContainBounds(const Transform& t, const Bounds& bounds, const Bounds& target);
};

class TrafficPooling : public Component {
public:
    // The registered pooling component; looked up in the scene when none is registered.
    static TrafficPooling* Instance();

    // The main camera: every distance is measured along z from it.
    Ref<Transform> reference;
    // Lane markers of the traffic by increasing x; only x is used.
    RefList<Transform> lines;
    std::vector<TrafficCars> trafficCars;
    RefList<TrafficCar> _trafficCars;
    float trafficSpawnDelay = 0.5f;
    // What the road has dealt so far: vehicles placed, and a digest of the lane, distance and speed of the
    // first kPlacementsInDigest of them, which two runs of one day share.
    static constexpr int kPlacementsInDigest = 60;
    int placements = 0;
    std::uint64_t earlyPlacementDigest = 0xcbf29ce484222325ull;

    // Behind and ahead of the camera, the window outside which vehicles are placed again.
    static constexpr float kBehindCamera = 15.0f;
    static constexpr float kAheadOfCamera = 525.0f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Refs(RefVisitor& v) override { v(reference, lines, trafficCars, _trafficCars); }

    // Every pooled vehicle in this lane, in pool order, shown, hidden or out of play.
    std::vector<TrafficCar*> GetCarsOnLane(int laneIndex) const;
    // Shows the vehicle in a random lane ahead of the camera, hidden again if it would overlap another.
    void Place(TrafficCar& car);

private:
    void Remember(int lane, int ahead, float speed);
    Sequence CreatePool();

    static inline Ref<TrafficPooling> s_instance;
};

} // namespace tolva
