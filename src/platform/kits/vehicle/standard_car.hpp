#pragma once

// The kit's reference car: the parameter set that is stable at a 0.02 s step on stunt tracks (loops,
// kickers, spirals). Vehicles of the game start from it and change what they need.
//
//   root "name"    Rigidbody 1200 kg (centre of mass at the root's origin) + CarController
//   ├─ "Body"      convex hull 1.8 x 0.7 x 4.4 m, centre 0.15 m above the centre of mass, the underside
//   │              rising 0.22 m from the axles to the bumpers (a flat box bottom scrapes inside loops)
//   └─ "Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"
//                  WheelColliders at (±0.80, +0.10, ±1.35): radius 0.35, rest 0.35, travel ±0.25,
//                  springs about 3.2 Hz, tyre grip 2.0, roll influence 0.2
//
// Resting on flat ground the centre of mass is about 0.58 m above it.

#include "platform/core/object.hpp"
#include "platform/graphics/mesh.hpp"

#include <string>

namespace tolva {

struct StandardCar {
    std::string name = "Car";
    Vector3 position;
    Quaternion rotation;
    Transform* parent = nullptr;
    // Build an object template (for Instantiate) instead of a scene object.
    bool asTemplate = false;

    float mass = 1200.0f;
    float topSpeed = 180.0f; // km/h
    bool isPlayerVehicle = false;

    // Height of the centre of mass above flat ground when the car rests on it.
    static constexpr float kRestHeight = 0.58f;

    GameObject* Build() const;
    // The chassis hull (shared by every car built here).
    static MeshPtr HullMesh();
};

} // namespace tolva
