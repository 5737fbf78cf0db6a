#pragma once

// The ghost of the level's best run: a see-through copy of the car's looks that follows a recorded run on
// the run's clock. It has no body, no colliders and no driver, so it touches nothing, no trigger sees it
// and no race counts it.

#include "platform/core/object.hpp"
#include "stunt/ghost_run.hpp"

#include <memory>
#include <vector>

namespace tolva {

class GhostCar : public Component {
public:
    // How much of the car shows through: enough to read the line, little enough to tell it from the car.
    static constexpr float kOpacity = 0.4f;

    std::shared_ptr<const GhostRun> run;
    // The wheel models, with the rotation they rest at and whether they steer.
    struct Wheel {
        Ref<Transform> model;
        Quaternion rest;
        bool steers = false;
    };
    std::vector<Wheel> wheels;

    void Refs(RefVisitor& v) override;

    // A ghost that looks like `vehicle` (a car template or a car), its wheels and body without anything
    // that drives, collides or lights up, following `run`.
    static GhostCar* Create(const GameObject& vehicle, std::shared_ptr<const GhostRun> run);

    // Puts the ghost where the run was at time t of its clock (held at either end of the run).
    void ShowAt(float t);
};

} // namespace tolva
