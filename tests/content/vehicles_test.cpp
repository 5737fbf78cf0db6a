#include "content/vehicles.hpp"

#include "content/car_bodies.hpp"
#include "core/game_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/angle_adjuster.hpp"
#include "stunt/vehicle_manager.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace tolva::test {
namespace {

// Runs a function before every physics step.
struct StepHook : Component {
    std::function<void()> step;
    void FixedUpdate() override {
        if (step) {
            step();
        }
    }
};

// Every garage car, side by side on one flat expanse of track, driven only by the test.
struct Showroom {
    TestWorld world;
    std::vector<GameObject*> cars;
    std::vector<CarController*> controllers;
    std::vector<Rigidbody*> bodies;
    std::function<void(std::size_t)> drive;

    Showroom() {
        world.BuildScene("flat", [&] {
            GameObject* ground = GameObject::Create("ground");
            ground->layer = TrackLayer();
            ground->transform()->SetPosition({0, -0.5f, 1400});
            ground->AddComponent<BoxCollider>()->size = {600, 1, 3000};
            for (std::size_t i = 0; i < Vehicles().size(); ++i) {
                GameObject* car = Instantiate(BuildCarTemplate(Vehicles()[i], Driver::Player));
                car->transform()->SetPosition({-280.0f + 70.0f * static_cast<float>(i), 0.8f, 0.0f});
                // Only the car: no level is here to own the vehicle manager's rules.
                car->GetComponent<VehicleManager>()->SetEnabled(false);
                car->GetComponent<AngleAdjuster>()->SetEnabled(false);
                car->GetComponent<AIDriver>()->SetEnabled(false);
                auto* controller = car->GetComponent<CarController>();
                controller->externalInput = true;
                cars.push_back(car);
                controllers.push_back(controller);
                bodies.push_back(car->GetComponent<Rigidbody>());
            }
            GameObject::Create("hook")->AddComponent<StepHook>()->step = [this] {
                for (std::size_t i = 0; drive && i < cars.size(); ++i) {
                    drive(i);
                }
            };
        });
        world.StepSeconds(1.0); // settle on the springs
    }
    ~Showroom() {
        VehicleKitSettings::ResetForTests();
        GameManager::ResetForTests();
    }
    Showroom(const Showroom&) = delete;
    Showroom& operator=(const Showroom&) = delete;

    float Speed(std::size_t i) const { return bodies[i]->velocity().magnitude(); }
};

// The cars in the order of a statistic, weakest first; ties are not allowed, so the order is one.
std::vector<std::size_t> OrderBy(int VehicleSpec::*stat) {
    std::vector<std::size_t> order(Vehicles().size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [stat](std::size_t a, std::size_t b) { return Vehicles()[a].*stat < Vehicles()[b].*stat; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        EXPECT_NE(Vehicles()[order[k]].*stat, Vehicles()[order[k - 1]].*stat) << "two cars share a statistic";
    }
    return order;
}

std::string Names(const std::vector<std::size_t>& order) {
    std::string names;
    for (std::size_t i : order) {
        names += Vehicles()[i].name + "; ";
    }
    return names;
}

// The car with the better statistic is the better car, measured on the track: the top speed reached
// flat out, the time from rest to 100 km/h and the sideways pull a sliding car holds round a bend.
TEST(GarageCars, TheStatisticsTheGarageShowsAreTheHandlingOnTheTrack) {
    Showroom show;
    const std::size_t n = show.cars.size();
    std::vector<float> to100(n, -1.0f);
    float clock = 0.0f;
    show.drive = [&](std::size_t i) {
        show.controllers[i]->SetInputs(1, 0, 0);
        if (i == 0) {
            clock += Time::fixedDeltaTime();
        }
        if (to100[i] < 0.0f && show.Speed(i) >= 100.0f / 3.6f) {
            to100[i] = clock;
        }
    };
    show.world.StepSeconds(45.0);
    std::vector<float> top(n);
    for (std::size_t i = 0; i < n; ++i) {
        top[i] = show.Speed(i) * 3.6f;
        // The garage shows health + 100 km/h: that is what the car reaches.
        EXPECT_NEAR(top[i], static_cast<float>(Vehicles()[i].health) + 100.0f, 4.0f) << Vehicles()[i].name;
        ASSERT_GT(to100[i], 0.0f) << Vehicles()[i].name;
    }
    const auto bySpeed = OrderBy(&VehicleSpec::health);
    const auto byPull = OrderBy(&VehicleSpec::damage);
    for (std::size_t k = 1; k < n; ++k) {
        EXPECT_GT(top[bySpeed[k]], top[bySpeed[k - 1]]) << Names(bySpeed);
        EXPECT_LT(to100[byPull[k]], to100[byPull[k - 1]]) << Names(byPull);
    }

    // Back to 25 m/s in a straight line, then full lock: every car slides at the limit of its tyres.
    show.drive = [&](std::size_t i) {
        const float error = 25.0f - show.Speed(i);
        show.controllers[i]->SetInputs(error > 0.0f ? 1.0f : 0.0f, error < -0.5f ? 1.0f : 0.0f, 0.0f);
    };
    show.world.StepSeconds(12.0);
    // The pull is how fast the direction of travel turns, times the speed: the centripetal acceleration.
    std::vector<float> pull(n, 0.0f);
    std::vector<float> heading(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 v = show.bodies[i]->velocity();
        heading[i] = std::atan2(v.x, v.z);
    }
    int samples = 0;
    show.drive = [&](std::size_t i) {
        show.controllers[i]->SetInputs(0, 0, 1);
        const Vector3 v = show.bodies[i]->velocity();
        const float now = std::atan2(v.x, v.z);
        float turn = now - heading[i];
        turn = std::remainder(turn, 2.0f * Mathf::PI);
        heading[i] = now;
        if (clock > 0.4f) {
            pull[i] += std::abs(turn) / Time::fixedDeltaTime() * v.magnitude();
            samples += i == 0 ? 1 : 0;
        }
        if (i == 0) {
            clock += Time::fixedDeltaTime();
        }
    };
    clock = 0.0f;
    show.world.StepSeconds(1.6);
    const auto byGrip = OrderBy(&VehicleSpec::range);
    for (std::size_t k = 1; k < n; ++k) {
        EXPECT_GT(pull[byGrip[k]], pull[byGrip[k - 1]]) << Names(byGrip);
    }
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GT(pull[i] / static_cast<float>(samples), 15.0f) << Vehicles()[i].name << " barely turns";
        EXPECT_GT(show.bodies[i]->transform()->up().y, 0.9f) << Vehicles()[i].name << " rolled over in the bend";
    }
}

// Each car has a body of its own, told apart by its size alone, that sits on the ground its tyres
// stand on, and an engine loop the sound bank makes (a misspelt name would be a silent clip).
TEST(GarageCars, EveryCarHasItsOwnBodyOnItsOwnWheelsAndAnEngineToHear) {
    TestWorld world;
    struct Look {
        std::string name;
        Vector3 size;
    };
    std::vector<Look> looks;
    std::set<std::string> engines;
    world.BuildScene("looks", [&] {
        for (const VehicleSpec& spec : Vehicles()) {
            GameObject* car = BuildCarTemplate(spec, Driver::Player);
            const Transform* body = car->transform()->Find("Body");
            ASSERT_NE(body, nullptr) << spec.name;
            const MeshPtr& mesh = body->gameObject()->GetComponent<MeshFilter>()->sharedMesh;
            ASSERT_EQ(mesh->submeshes.size(), static_cast<std::size_t>(meshes::kCarBodySubmeshes)) << spec.name;
            for (const auto& submesh : mesh->submeshes) {
                EXPECT_FALSE(submesh.empty()) << spec.name << ": paint, glass, trim and both lamps all show";
            }
            const Bounds bounds = mesh->bounds();
            const AudioSource* engine = car->GetComponent<AudioSource>();
            ASSERT_NE(engine, nullptr) << spec.name;
            ASSERT_TRUE(engine->clip) << spec.name;
            EXPECT_TRUE(engine->loop) << spec.name;
            engines.insert(engine->clip->name);
            looks.push_back({spec.name, bounds.size()});
            // The body clears the ground under the tyres, but not by a hand's breadth more than a car does.
            std::vector<WheelCollider*> wheels = car->GetComponentsInChildren<WheelCollider>(true);
            ASSERT_EQ(wheels.size(), 4u) << spec.name;
            for (WheelCollider* wheel : wheels) {
                const float ground = wheel->transform()->localPosition().y - wheel->suspensionDistance - wheel->radius;
                const float underside = body->localPosition().y + bounds.min().y;
                EXPECT_GT(underside, ground + 0.1f) << spec.name;
                EXPECT_LT(underside, ground + 0.45f) << spec.name;
                EXPECT_FLOAT_EQ(wheel->radius, spec.wheelRadius) << spec.name;
            }
        }
    });
    EXPECT_FALSE(world.LogContains("no sound named"));
    EXPECT_GE(engines.size(), 5u) << "a four-cylinder, a V8, a V12, a diesel and an air-cooled engine";
    for (std::size_t a = 0; a < looks.size(); ++a) {
        for (std::size_t b = a + 1; b < looks.size(); ++b) {
            const Vector3 d = looks[a].size - looks[b].size;
            EXPECT_GT(std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}), 0.08f)
                << looks[a].name << " and " << looks[b].name << " have the same outline";
        }
    }
}

} // namespace
} // namespace tolva::test
