#pragma once

// The garage's cars: their names, statistics and looks, and the templates the levels copy.

#include "platform/core/object.hpp"
#include "platform/graphics/material.hpp"

#include <array>
#include <string>
#include <vector>

namespace tolva {

struct VehicleSpec {
    std::string name;
    int health = 0; // the garage's three statistics, 0..100
    int damage = 0;
    int range = 0;
    int price = 0;            // coins; 0 for the car every player starts with
    float topSpeedKmh = 180.0f;
    float engineForce = 7000.0f;
    Color bodyColor;
    int videoCount = 0; // rewarded videos that unlock it instead of coins; 0: coins only
};

const std::vector<VehicleSpec>& Vehicles();

// The body paints a car can wear: one per garage vehicle, in garage order, so that the paint a car is
// given by its garage index (the front end passes the vehicle index as the paint) is its own colour.
// Every car shares the list, so a paint chosen for one car fits any other.
std::vector<TexturePtr> BodyTextures(const VehicleSpec& spec);

enum class Driver { Player, Rival };

// The looks every car shares: the body model and the four wheel models (front left, front right, rear
// left, rear right), made as children of `car`, whose origin is the centre of mass 0.6 m above the ground.
struct CarModel {
    GameObject* body = nullptr;
    std::array<GameObject*, 4> wheels{};
};
CarModel BuildCarModel(GameObject* car, const VehicleSpec& spec);
// The materials of the car body mesh, submesh by submesh: "<name>_Body" in the paint, glass, trim,
// head and tail lights.
std::vector<Material> CarBodyMaterials(const std::string& name, Color paint);

// A car template: rigid body, chassis collider, four wheel colliders with their models, car controller,
// the stunt-level vehicle manager and alignment, an AI driver (the rivals' driver, the player's
// autopilot), engine sound, lamps and the nitro flame. Made inside the scene being built.
GameObject* BuildCarTemplate(const VehicleSpec& spec, Driver driver);

// The layer of race tracks, which the wheels, the alignment rays and the autopilot look at.
int TrackLayer();

} // namespace tolva
