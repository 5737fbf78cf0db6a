#pragma once

// The garage's cars: their names, statistics and looks, and the templates the levels copy.

#include "content/car_bodies.hpp"
#include "content/sound_bank.hpp"
#include "platform/core/object.hpp"
#include "platform/graphics/material.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// The garage's three statistics, 0..100, are the car's handling: the garage shows them and the levels
// drive with what they make (TopSpeedKmh, EngineForce, TyreGrip).
struct VehicleSpec {
    std::string name;
    int health = 0; // top speed: health + 100 km/h
    int damage = 0; // acceleration: the engine's pull
    int range = 0;  // grip: the tyres' hold in corners, spirals and loops
    int price = 0;  // coins; 0 for the car every player starts with
    Color bodyColor;
    int videoCount = 0; // rewarded videos that unlock it instead of coins; 0: coins only
    meshes::BodyStyle style = meshes::BodyStyle::Coupe;
    // Big tyres lift the car as well as show: the wheel colliders take the same radius.
    float wheelRadius = 0.35f;
    float tyreWidth = 1.0f; // times the standard tread
    std::string_view engineSound = SoundBank::kEngine; // the engine loop, by the kind of engine
};

const std::vector<VehicleSpec>& Vehicles();

// What the statistics make of the car, the same numbers for the garage's bars and for the driving.
float TopSpeedKmh(const VehicleSpec& spec);
float EngineForce(const VehicleSpec& spec);
float TyreGrip(const VehicleSpec& spec);

// The body paints a car can wear: one per garage vehicle, in garage order, so that the paint a car is
// given by its garage index (the front end passes the vehicle index as the paint) is its own colour.
// Every car shares the list, so a paint chosen for one car fits any other.
std::vector<TexturePtr> BodyTextures(const VehicleSpec& spec);

enum class Driver { Player, Rival };

// A car's looks: its body model and the four wheel models (front left, front right, rear left, rear
// right), made as children of `car`, whose origin is the centre of mass, 0.25 m above the wheel centres.
struct CarModel {
    GameObject* body = nullptr;
    std::array<GameObject*, 4> wheels{};
};
CarModel BuildCarModel(GameObject* car, const VehicleSpec& spec);
// The materials of a car body mesh (car_bodies.hpp), submesh by submesh: "<name>_Body" in the paint,
// glass, trim, head and tail lights.
std::vector<Material> CarBodyMaterials(const std::string& name, Color paint);

// A car template: rigid body, chassis collider, four wheel colliders with their models, car controller,
// the stunt-level vehicle manager and alignment, an AI driver (the rivals' driver, the player's
// autopilot), engine sound, lamps and the nitro flame. Made inside the scene being built.
GameObject* BuildCarTemplate(const VehicleSpec& spec, Driver driver);

// The layer of race tracks, which the wheels, the alignment rays and the autopilot look at.
int TrackLayer();
// The layer of what is drawn of the stunt levels' cars; nothing on it collides.
int CarBodyLayer();

} // namespace tolva
