/*
 * Drives simulated cars and checks how they settle, accelerate, brake, steer, hold on a slope and
 * fly off a ramp. Several tests share CarOnFlat, which hands over a car already at rest; they feed
 * the controller, step the world and compare the body's motion with limits from simple mechanics.
 * The controller's speed() is in km/h while the body's velocity is in m/s, so a factor of 3.6 lies
 * between them. Virtual buttons and kit settings are static state shared by the tests, so they are
 * reset after use.
 */
#include "platform/kits/vehicle/car_controller.hpp"

#include "kits/vehicle/track_fixture.hpp"
#include "platform/core/input.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/kits/vehicle/standard_car.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/rigidbody.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tolva::test {
namespace {

// Runs a function before every physics step (after the car's own FixedUpdate, being added later).
struct Driver : Component {
    // May be left empty; calling an empty std::function would throw, hence the check in
    // FixedUpdate.
    std::function<void()> step;
    void FixedUpdate() override {
        if (step) {
            step();
        }
    }
};

// The box is 1 m thick and centred at y = -0.5, so its top lies at y = 0, the height the cars'
// kRestHeight is counted from. Along z it reaches from -500 to 1500, which leaves room for long
// runs towards +z.
GameObject* FlatGround() {
    GameObject* ground = GameObject::Create("ground");
    ground->transform()->SetPosition({0, -0.5f, 500});
    ground->AddComponent<BoxCollider>()->size = {200, 1, 2000};
    return ground;
}

// One car at rest on flat ground, driven through SetInputs. The pointers refer to objects of the
// world and must not be used after it is gone.
struct CarOnFlat {
    TestWorld world;
    GameObject* car = nullptr;
    CarController* controller = nullptr;
    Rigidbody* body = nullptr;

    explicit CarOnFlat(float topSpeed = 100.0f) {
        world.BuildScene("flat", [&] {
            FlatGround();
            StandardCar spec;
            spec.position = {0, StandardCar::kRestHeight, 0};
            spec.topSpeed = topSpeed;
            car = spec.Build();
        });
        controller = car->GetComponent<CarController>();
        body = car->GetComponent<Rigidbody>();
        // Makes the controller take its values from SetInputs and not from the keyboard axes;
        // InputSources switches this off again.
        controller->externalInput = true;
        world.StepSeconds(1.0); // settle on the springs
    }
    // The kit settings are static, so a style or binding set by one test would otherwise carry
    // over into the next.
    ~CarOnFlat() { VehicleKitSettings::ResetForTests(); }
};

TEST(CarController, SettlesOnItsSpringsWithoutJitter) {
    CarOnFlat flat;
    EXPECT_EQ(flat.controller->groundedWheelCount(), 4);
    EXPECT_NEAR(flat.body->position().y, StandardCar::kRestHeight, 0.03f);
    // The first check allows 3 cm around the nominal height; this one takes the height actually
    // reached and allows only 5 mm of drift over another second.
    const float y = flat.body->position().y;
    flat.world.StepSeconds(1.0);
    EXPECT_NEAR(flat.body->position().y, y, 0.005f);
    EXPECT_LT(std::abs(flat.controller->speed()), 0.1f) << "the speed estimate reads a resting car as still";
}

TEST(CarController, ReachesTopSpeedThenBrakesToAStopInAPlausibleDistance) {
    CarOnFlat flat(100.0f);
    // topSpeed is in km/h: 100 / 3.6 is about 27.8 m/s, the unit of the body's velocity.
    const float top = 100.0f / 3.6f;
    float fastest = 0.0f;
    auto* driver = flat.car->AddComponent<Driver>();
    // Sampled in every physics step, so a short overshoot counts even if the car is slower again
    // by the time of the check.
    driver->step = [&] { fastest = std::max(fastest, flat.body->velocity().z); };
    // The arguments are throttle, brake and steer, in that order, and stay in force until the next
    // call.
    flat.controller->SetInputs(1, 0, 0);
    ASSERT_TRUE(flat.world.StepUntil([&] { return flat.controller->speed() > 0.97f * 100.0f; }, 60 * 20));
    // Three more seconds at full throttle give an overshoot time to show; the limit is about 28.3
    // m/s.
    flat.world.StepSeconds(3.0);
    EXPECT_LT(fastest, top * 1.02f) << "top speed holds";
    EXPECT_GT(flat.controller->enginePitch(), 0.6f);

    // Speed and place at the moment the brake goes on. A stop at constant deceleration a takes v0²
    // / (2a): from 27.8 m/s that is about 19 m at 20 m/s² and about 64 m at 6 m/s².
    const float v0 = flat.body->velocity().z;
    const float z0 = flat.body->position().z;
    flat.controller->SetInputs(0, 1, 0);
    ASSERT_TRUE(flat.world.StepUntil([&] { return flat.body->velocity().magnitude() < 0.3f; }, 60 * 10));
    const float distance = flat.body->position().z - z0;
    // Between a 2 g and a 0.6 g stop.
    EXPECT_GT(distance, v0 * v0 / (2.0f * 20.0f));
    EXPECT_LT(distance, v0 * v0 / (2.0f * 6.0f));
    EXPECT_TRUE(flat.controller->isBraking());
    EXPECT_LT(std::abs(flat.body->position().x), 0.5f) << "brakes in a straight line";
    // Held still, not creeping.
    const float zStop = flat.body->position().z;
    // The brake input is still 1 here, so this also shows that a held brake does not turn into
    // reverse once the car stands.
    flat.world.StepSeconds(2.0);
    EXPECT_NEAR(flat.body->position().z, zStop, 0.05f);
}

TEST(CarController, SteeringRightTurnsRight) {
    CarOnFlat flat;
    GameObject* model = GameObject::Create("tyre");
    WheelCollider* frontLeft = flat.car->transform()->Find("Wheel FL")->gameObject()->GetComponent<WheelCollider>();
    frontLeft->wheelModel = model->transform();
    // Two seconds straight ahead first, since a standing car would not change its heading however
    // far the wheels turn.
    flat.controller->SetInputs(0.6f, 0, 0);
    flat.world.StepSeconds(2.0);
    flat.controller->SetInputs(0.3f, 0, 1);
    flat.world.StepSeconds(1.5);
    // The x part of the heading is the sine of the turn, so 0.3 means at least about 17 degrees
    // away from +z. In the same way an up.y of 0.98 allows about 11 degrees of lean.
    const Vector3 forward = flat.body->rotation() * Vector3::forward();
    EXPECT_GT(forward.x, 0.3f) << "heading swung towards +x";
    EXPECT_GT(flat.body->position().x, 1.0f);
    EXPECT_GT((flat.body->rotation() * Vector3::up()).y, 0.98f) << "no roll-over";
    EXPECT_GT(frontLeft->steerAngle, 0.0f);
    // The wheel model follows the wheel: at its pose, its axle turned with the steering (a right turn swings
    // the axle's right end backwards).
    Vector3 position;
    Quaternion rotation;
    frontLeft->GetWorldPose(position, rotation);
    EXPECT_LT(Vector3::Distance(model->transform()->position(), position), 0.3f);
    const Vector3 carForward = flat.body->rotation() * Vector3::forward();
    // With the wheels straight the axle is at right angles to the car's forward and the product is
    // 0. Steering right by an angle a makes it -sin(a), so -0.05 needs about 3 degrees. The
    // wheel's rolling does not matter, as it turns about this same axis.
    EXPECT_LT(Vector3::Dot(model->transform()->right(), carForward), -0.05f);

    // Every wheel's model stands exactly at its wheel's pose as the frame leaves it.
    std::vector<std::pair<WheelCollider*, Transform*>> wheels;
    for (WheelCollider* wheel : flat.car->GetComponentsInChildren<WheelCollider>()) {
        // This also replaces the "tyre" model of the front left wheel, so all four wheels start
        // with a fresh model that has not been placed yet.
        wheel->wheelModel = GameObject::Create("model of " + wheel->gameObject()->name)->transform();
        wheels.emplace_back(wheel, wheel->wheelModel.get());
    }
    ASSERT_EQ(wheels.size(), 4u);
    // The models are placed while the world steps; before this step they would still stand where
    // they were created.
    flat.world.Step(1);
    for (const auto& [wheel, placed] : wheels) {
        wheel->GetWorldPose(position, rotation);
        EXPECT_EQ(placed->position(), position) << wheel->gameObject()->name;
        EXPECT_LT(Quaternion::Angle(placed->rotation(), rotation), 0.01f) << wheel->gameObject()->name;
    }
}

TEST(CarController, BrakedCarHoldsOnASlope) {
    TestWorld world;
    Rigidbody* body = nullptr;
    CarController* controller = nullptr;
    // The car gets the same tilt, and its rest height is turned with it, so it starts parallel to
    // the slope with its wheels less than 1 cm from their resting height.
    const Quaternion tilt = Quaternion::Euler(10, 0, 0); // downhill towards +z
    world.BuildScene("slope", [&] {
        GameObject* ground = GameObject::Create("slope");
        ground->transform()->SetPositionAndRotation({0, -0.5f, 0}, tilt);
        ground->AddComponent<BoxCollider>()->size = {40, 1, 80};
        StandardCar spec;
        spec.position = tilt * Vector3{0, StandardCar::kRestHeight, 0};
        spec.rotation = tilt;
        GameObject* car = spec.Build();
        controller = car->GetComponent<CarController>();
        body = car->GetComponent<Rigidbody>();
        controller->externalInput = true;
        // The brake is on before the first step, so the car cannot gain speed while it settles.
        controller->SetInputs(0, 1, 0);
    });
    world.StepSeconds(1.5);
    const Vector3 settled = body->position();
    world.StepSeconds(3.0);
    EXPECT_LT(Vector3::Distance(body->position(), settled), 0.02f) << "no creep down the hill";
    EXPECT_EQ(controller->groundedWheelCount(), 4);
}

TEST(CarController, CanControlOffStopsDriving) {
    CarOnFlat flat;
    flat.controller->SetInputs(1, 0, 0);
    flat.world.StepSeconds(3.0);
    ASSERT_GT(flat.controller->speed(), 40.0f);
    // The feed still holds full throttle from the call above, so the car can only stop if the
    // controller ignores it.
    flat.controller->canControl = false;
    flat.world.StepSeconds(4.0);
    EXPECT_LT(std::abs(flat.controller->speed()), 1.0f) << "inputs are ignored and the car brakes";
    const float z = flat.body->position().z;
    flat.world.StepSeconds(1.0);
    EXPECT_NEAR(flat.body->position().z, z, 0.1f);
    // No new SetInputs is needed: the throttle of 1 given at the start counts again.
    flat.controller->canControl = true;
    flat.world.StepSeconds(1.0);
    EXPECT_GT(flat.controller->speed(), 10.0f) << "drives again when allowed";
}

TEST(CarController, PlayerOutOfPlayHoldsOnlyThePlayersCar) {
    TestWorld world;
    CarController* cars[2] = {};
    world.BuildScene("hold", [&] {
        FlatGround();
        for (int i = 0; i < 2; ++i) {
            StandardCar spec;
            spec.name = i == 0 ? "player" : "rival";
            spec.position = {i * 6.0f, StandardCar::kRestHeight, 0};
            spec.isPlayerVehicle = i == 0;
            cars[i] = spec.Build()->GetComponent<CarController>();
        }
    });
    bool outOfPlay = false;
    // The function reads the local variable by reference, so changing outOfPlay below takes effect
    // without binding again. The settings are reset before the test ends, while the variable still
    // exists.
    VehicleKitSettings::BindPlayerOutOfPlay([&] { return outOfPlay; });
    Input::SetAxisOverride("Vertical", 1.0f);
    world.StepSeconds(2.0);
    ASSERT_GT(cars[0]->speed(), 15.0f) << "the keyboard drives both";
    ASSERT_GT(cars[1]->speed(), 15.0f);

    outOfPlay = true;
    // The steering axis changes only after the player is out of play. A steerInput of 0 on the
    // player's car therefore shows that the axis is not read, while the rival picks up 0.1.
    Input::SetAxisOverride("Horizontal", 0.1f);
    world.StepSeconds(0.1);
    const float held = cars[0]->speed();
    const float rival = cars[1]->speed();
    world.StepSeconds(2.0);
    EXPECT_EQ(cars[0]->throttleInput, 0.0f);
    EXPECT_EQ(cars[0]->steerInput, 0.0f) << "no input is read while out of play";
    EXPECT_LE(cars[0]->speed(), held + 0.5f) << "coasts, no engine";
    EXPECT_GT(cars[1]->speed(), rival + 5.0f) << "other cars keep going";
    EXPECT_FLOAT_EQ(cars[1]->steerInput, 0.1f);

    outOfPlay = false;
    // The vertical axis has stayed at 1 all along, so the car pulls away again by itself.
    const float before = cars[0]->speed();
    world.StepSeconds(1.0);
    EXPECT_GT(cars[0]->speed(), before + 2.0f) << "back in play";
    Input::ClearAxisOverride("Vertical");
    Input::ClearAxisOverride("Horizontal");
    VehicleKitSettings::ResetForTests();
}

// Each case sets up one source of input on a fresh, resting car and names the throttle and
// steering the controller should end up with.
TEST(CarController, InputSources) {
    struct Case {
        const char* name;
        std::function<void(CarController&)> setUp;
        float throttle;
        float steer;
    };
    const std::vector<Case> cases = {
        {"keyboard", [](CarController&) { Input::SetAxisOverride("Vertical", 1); Input::SetAxisOverride("Horizontal", -1); }, 1, -1},
        {"touch buttons",
         [](CarController& c) {
             c.useKeyboard = false;
             c.useMobileControls = true;
             VirtualButtons::Press("GAS");
             VirtualButtons::Press("RIGHT");
         },
         1, 1},
        {"steering wheel",
         [](CarController& c) {
             c.useKeyboard = false;
             c.useMobileControls = true;
             VehicleKitSettings::SetMobileControlStyle(VehicleKitSettings::MobileControlStyle::SteeringWheel);
             VirtualButtons::Press("GAS");
             VirtualButtons::SetAxis("SteeringWheel", 0.5f);
         },
         1, 0.5f},
        {"external feed wins over the keyboard",
         [](CarController& c) {
             // The keyboard asks for full reverse at the same time, so the expected 0.25 can only
             // come from the external feed.
             Input::SetAxisOverride("Vertical", -1);
             c.externalInput = true;
             c.SetInputs(0.25f, 0, 0.75f);
         },
         0.25f, 0.75f},
        {"reverse from a standstill", [](CarController&) { Input::SetAxisOverride("Vertical", -1); }, -1, 0},
    };
    for (const Case& c : cases) {
        CarOnFlat flat;
        // Undoes what CarOnFlat set, so that each case chooses its own source; the external case
        // turns it on again.
        flat.controller->externalInput = false;
        c.setUp(*flat.controller);
        flat.world.Step(2);
        EXPECT_FLOAT_EQ(flat.controller->throttleInput, c.throttle) << c.name;
        EXPECT_FLOAT_EQ(flat.controller->steerInput, c.steer) << c.name;
        VirtualButtons::ResetForTests();
        VehicleKitSettings::ResetForTests();
    }
}

// Sends a car up a 15 degree ramp at about 30 m/s and compares the length of its jump with the
// parabola worked out from its velocity at take-off.
TEST(CarController, KickerFlightFollowsTheBallisticPathFromTheLip) {
    TestWorld world;
    GameObject* car = nullptr;
    world.BuildScene("kicker", [&] {
        GameObject* ground = GameObject::Create("ground");
        // The top of the ground lies at y = -0.02, 2 cm below the flat part of the ramp, so the
        // wheels run on the ribbon and not on two surfaces at one height.
        ground->transform()->SetPosition({0, -0.52f, 150});
        ground->AddComponent<BoxCollider>()->size = {100, 1, 500};
        TrackBuilder ramp({0, 0, -120});
        ramp.Straight(120);
        // 19.1 m times 15 degrees in radians (0.262) gives the 5 m arc. It rises about 0.65 m and
        // the 12 m straight another 3.1 m, so the lip is about 3.8 m up.
        ramp.Pitch(19.1f, 15.0f); // a 5 m transition into the ramp keeps the speed and the angle
        ramp.Straight(12);
        ramp.BuildObject("ramp");
        StandardCar spec;
        spec.position = {0, StandardCar::kRestHeight, -110};
        car = spec.Build();
        car->GetComponent<Rigidbody>()->SetVelocity({0, 0, 30});
    });
    auto* controller = car->GetComponent<CarController>();
    auto* body = car->GetComponent<Rigidbody>();
    controller->externalInput = true;

    // The phases are passed strictly in this order, at most one per physics step.
    enum class Phase { Approach, OnRamp, Flight, Landed } phase = Phase::Approach;
    Vector3 lip, lipVelocity, touchdown;
    auto* driver = car->AddComponent<Driver>();
    driver->step = [&] {
        const float v = body->velocity().z;
        // Gives 0.4 throttle at exactly 30 m/s, full throttle below 28.8 and none above 30.8.
        controller->SetInputs(Mathf::Clamp01((30.0f - v) * 0.5f + 0.4f), 0, 0); // hold 30 m/s
        const int grounded = controller->groundedWheelCount();
        const Vector3 com = body->worldCenterOfMass();
        // Flight can only follow OnRamp, so wheels that are off the ground while the car settles
        // at the start are not taken for the jump.
        if (phase == Phase::Approach && com.y > 1.5f) {
            phase = Phase::OnRamp;
        } else if (phase == Phase::OnRamp && grounded == 0) {
            phase = Phase::Flight;
            // The centre of mass is tracked because it follows the parabola even if the car
            // pitches in the air.
            lip = com;
            lipVelocity = body->velocity();
        } else if (phase == Phase::Flight && grounded > 0) {
            phase = Phase::Landed;
            touchdown = com;
        }
    };
    ASSERT_TRUE(world.StepUntil([&] { return phase == Phase::Landed; }, 60 * 12));
    const float horizontalSpeed = std::hypot(lipVelocity.x, lipVelocity.z);
    EXPECT_GT(horizontalSpeed, 26.0f) << "reached the lip near 30 m/s";
    EXPECT_GT(lipVelocity.y, 5.0f) << "left at about the ramp's angle";
    // Where the ballistic path from the lip comes down to the height the car touched down at.
    const float g = 9.81f;
    const float drop = lip.y - touchdown.y;
    // The later root of lip.y + vy * t - g * t² / 2 = touchdown.y. Leaving at 30 m/s and 15
    // degrees gives vy = 7.8 and 29 m/s horizontally; with a drop of 3.7 m, t is about 1.97 s and
    // the jump about 57 m.
    const float t = (lipVelocity.y + std::sqrt(lipVelocity.y * lipVelocity.y + 2.0f * g * drop)) / g;
    const float predicted = horizontalSpeed * t;
    const float flown = std::hypot(touchdown.x - lip.x, touchdown.z - lip.z);
    // The tolerance below is a share of the prediction, so a tiny hop must not pass as a jump.
    EXPECT_GT(predicted, 40.0f);
    EXPECT_NEAR(flown, predicted, predicted * 0.05f);

    world.StepSeconds(2.5);
    EXPECT_GE(controller->groundedWheelCount(), 3) << "settles after the landing";
    EXPECT_GT((body->rotation() * Vector3::up()).y, 0.9f) << "wheels down";
}

} // namespace
} // namespace tolva::test
