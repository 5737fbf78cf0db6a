/*
 * Lets a computer driver steer a physically simulated car and judges it by laps, respawns, speed
 * and final position. One group of tests runs on a full circuit with a vertical loop, built from a
 * track builder that supplies both the road and the waypoints. The others use a flat box as ground
 * with a few hand-placed points. Two tests bind a global hook that declares the player's car out
 * of play, and they must reset it before they end.
 */
#include "platform/kits/vehicle/ai_driver.hpp"

#include "kits/vehicle/track_fixture.hpp"
#include "platform/kits/vehicle/standard_car.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/rigidbody.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tolva::test {
namespace {

// Runs a callback on every physics step, so that short-lived extremes between two looks by the
// test are caught. The callback is assigned after the component is added, hence the check: calling
// an empty std::function throws.
struct Watch : Component {
    std::function<void()> step;
    void FixedUpdate() override {
        if (step) {
            step();
        }
    }
};

// A closed circuit: a straight into a 12 m loop (coming out one road width to the right), a straight, a
// right-hand hairpin, the back straight, and a second hairpin back to the start.
TrackBuilder LoopCircuit() {
    // The speed is set ahead of the section it is meant for, so the order of these lines matters.
    TrackBuilder track({0, 0, -20});
    track.speed = 27.0f; // into the loop near 26 m/s: clean from 24 m/s coasting, far less with throttle
    track.Straight(120);
    track.speed = 30.0f;
    track.Loop(12.0f, 8.0f);
    track.speed = 26.0f;
    track.Straight(60);
    track.speed = 14.0f;
    track.Turn(25.0f, 180.0f);
    track.speed = 28.0f;
    // As long as the two forward straights together: 120 + 60 = 180.
    track.Straight(180);
    track.speed = 15.0f;
    // The loop shifts the road 8 to the right and the first hairpin adds 2 * 25, which puts the
    // back straight 58 to the side. A radius of 29 brings it back by exactly that, so a change to
    // the loop's shift or to one hairpin needs a matching change here.
    track.Turn(29.0f, 180.0f);
    track.Close();
    return track;
}

// The world, the car and the height record for one run. The watch callback holds a pointer to this
// object, so it must stay where it was constructed and outlive the stepping. The two height limits
// start at values that the first sample will replace.
struct Circuit {
    TestWorld world;
    GameObject* car = nullptr;
    AIDriver* driver = nullptr;
    Rigidbody* body = nullptr;
    float highest = -100.0f;
    float lowest = 100.0f;

    Circuit() {
        TrackBuilder track = LoopCircuit();
        world.BuildScene("circuit", [&] {
            track.BuildObject("circuit");
            StandardCar spec;
            // The track begins at z = -20, so the car starts 5 m in, with road under its rear
            // wheels too.
            spec.position = {0, StandardCar::kRestHeight, -15};
            car = spec.Build();
            driver = car->AddComponent<AIDriver>();
            driver->waypoints = track.waypoints;
        });
        body = car->GetComponent<Rigidbody>();
        auto* watch = car->AddComponent<Watch>();
        watch->step = [this] {
            highest = std::max(highest, body->position().y);
            lowest = std::min(lowest, body->position().y);
        };
    }
};

TEST(AIDriver, LapsAClosedCircuitWithALoop) {
    Circuit c;
    // Allows 90 s of frames for the lap. On failure the message tells where the car got stuck.
    ASSERT_TRUE(c.world.StepUntil([&] { return c.driver->lapsCompleted() >= 1; }, 60 * 90))
        << "stuck near waypoint " << c.driver->currentWaypoint() << " at " << c.body->position().x << ", "
        << c.body->position().y << ", " << c.body->position().z;
    // A respawn could hide a failed loop or a fall and still let the lap count, so none may have
    // happened.
    EXPECT_EQ(c.driver->respawnCount(), 0) << "never fell off nor stalled";
    // With a radius of 12 the top of the loop is about 24 m up. The body rides on the inside of
    // the road, so it passes somewhat lower.
    EXPECT_GT(c.highest, 20.0f) << "went over the top of the loop";
    EXPECT_GT(c.lowest, 0.3f) << "stayed on the road";
    EXPECT_TRUE(c.car->GetComponent<CarController>()->externalInput) << "the driver holds the wheel";
}

TEST(AIDriver, FollowsAWaypointContainerAndStopsAtTheEndOfAnOpenLine) {
    TestWorld world;
    GameObject* car = nullptr;
    AIDriver* driver = nullptr;
    world.BuildScene("open", [&] {
        GameObject* ground = GameObject::Create("ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        // One unit thick and centred at -0.5, so the surface lies at y = 0.
        ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
        GameObject* line = GameObject::Create("line");
        for (int i = 0; i < 6; ++i) {
            // A gentle right-hand curve.
            GameObject* point = GameObject::Create("point", line->transform());
            // x = 1.5 * i * i and z = 20 * i, so the last point, i = 5, is at x = 37.5 and z =
            // 100, the values expected at the end.
            point->transform()->SetPosition({static_cast<float>(i * i) * 1.5f, 0.5f, static_cast<float>(i) * 20.0f});
        }
        StandardCar spec;
        spec.position = {0, StandardCar::kRestHeight, -5};
        car = spec.Build();
        driver = car->AddComponent<AIDriver>();
        driver->waypointContainer = line->transform();
        driver->closedLoop = false;
        driver->cruiseSpeed = 12.0f;
    });
    ASSERT_TRUE(world.StepUntil([&] { return driver->finished(); }, 60 * 30));
    // The driver reports the end of the line while the car may still be rolling, so it gets time
    // to brake before its speed is checked.
    world.StepSeconds(3.0);
    auto* body = car->GetComponent<Rigidbody>();
    EXPECT_LT(body->velocity().magnitude(), 0.5f) << "brakes to a stop at the end";
    EXPECT_NEAR(body->position().x, 37.5f, 6.0f) << "followed the curve";
    // Wider than the sideways tolerance, as the stopping distance lies mostly along z.
    EXPECT_NEAR(body->position().z, 100.0f, 12.0f);
}

TEST(AIDriver, RespawnsAfterAFallOrWhenStuckAndOnRequest) {
    TestWorld world;
    GameObject* car = nullptr;
    AIDriver* driver = nullptr;
    GameObject* wall = nullptr;
    world.BuildScene("respawn", [&] {
        GameObject* ground = GameObject::Create("ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        // The ground ends at z = 30, well short of the second waypoint at z = 100, and the wall at
        // z = 12 blocks the straight way there.
        ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
        wall = GameObject::Create("wall");
        wall->transform()->SetPosition({0, 1, 12});
        wall->AddComponent<BoxCollider>()->size = {20, 2, 1};
        StandardCar spec;
        spec.position = {0, StandardCar::kRestHeight, 0};
        car = spec.Build();
        driver = car->AddComponent<AIDriver>();
        driver->waypoints = {{{0, 0.5f, 0}, 10, false}, {{0, 0.5f, 100}, 10, true}};
        driver->closedLoop = false;
        driver->killHeight = -5.0f;
    });
    auto* body = car->GetComponent<Rigidbody>();
    EXPECT_EQ(driver->respawnPosition, (Vector3{0, StandardCar::kRestHeight, 0})) << "starts from the car's pose";
    world.Step(2);
    EXPECT_TRUE(driver->nitroWanted()) << "the waypoint ahead asks for nitro";

    // Pressing into the wall: stuck for 3 s of throttle.
    ASSERT_TRUE(world.StepUntil([&] { return driver->respawnCount() == 1; }, 60 * 10));
    // The predicate stops the run as soon as the count changes, so the car is seen before it can
    // drive off again.
    EXPECT_LT(Vector3::Distance(body->position(), driver->respawnPosition), 0.5f);
    EXPECT_LT(body->velocity().magnitude(), 0.5f) << "put back at rest";

    // The game moves the respawn point (a checkpoint) and the car falls off the edge of the world.
    Destroy(wall);
    // Assigning these fields replaces the pose taken from the car at the start. The rotation is in
    // Euler degrees, and the yaw of 90 is read back below.
    driver->respawnPosition = {5, 3, 0};
    driver->respawnRotation = {0, 90, 0};
    // Ten units beyond the edge of the ground. Falling from 0.6 to the kill height of -5 takes
    // about a second, less than the 3 s needed to count as stuck, so it is the fall that triggers
    // this respawn.
    car->transform()->SetPosition({0, 0.6f, 40});
    ASSERT_TRUE(world.StepUntil([&] { return driver->respawnCount() == 2; }, 60 * 10));
    EXPECT_LT(Vector3::Distance(body->position(), {5, 3, 0}), 0.5f);
    EXPECT_NEAR(body->rotation().eulerAngles().y, 90.0f, 1.0f);

    driver->Respawn();
    // A requested respawn counts at once, without a step in between.
    EXPECT_EQ(driver->respawnCount(), 3);
}

TEST(AIDriver, ACarThatMayNotBeDrivenIsNeverRescued) {
    TestWorld world;
    GameObject* car = nullptr;
    AIDriver* driver = nullptr;
    world.BuildScene("held", [&] {
        GameObject* ground = GameObject::Create("ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
        StandardCar spec;
        spec.position = {0, StandardCar::kRestHeight, 0};
        // The out-of-play hook bound later concerns the player's car, so this car has to be marked
        // as one.
        spec.isPlayerVehicle = true;
        car = spec.Build();
        driver = car->AddComponent<AIDriver>();
        driver->waypoints = {{{0, 0.5f, 0}, 10, false}, {{0, 0.5f, 100}, 10, false}};
        driver->closedLoop = false;
    });
    auto* controller = car->GetComponent<CarController>();
    // Held on the grid: standing still for longer than the stuck time is no reason to respawn.
    controller->canControl = false;
    // Longer than the 3 s stuck time, so a driver that ignored canControl would have respawned by
    // now.
    world.StepSeconds(5.0);
    EXPECT_EQ(driver->respawnCount(), 0);
    // The player's car out of play (past the finish) is not pulled back either.
    controller->canControl = true;
    VehicleKitSettings::BindPlayerOutOfPlay([] { return true; });
    world.StepSeconds(5.0);
    EXPECT_EQ(driver->respawnCount(), 0);
    // The hook is static and would carry over into later tests. The checks before it are EXPECTs,
    // which let the test go on after a failure and so still reach this line.
    VehicleKitSettings::ResetForTests();
    world.StepSeconds(1.0);
    EXPECT_GT(car->GetComponent<Rigidbody>()->velocity().magnitude(), 1.0f) << "back in play, it drives again";
}

TEST(AIDriver, DrivesThePlayersCarAndGivesItBackWhenSwitchedOff) {
    Circuit c;
    auto* controller = c.car->GetComponent<CarController>();
    controller->isPlayerVehicle = true;
    c.world.StepSeconds(3.0);
    EXPECT_GT(controller->speed(), 30.0f) << "the autopilot drives";
    // Disabling takes effect without a step: the controller is released and the last throttle is
    // cleared, so the car does not keep accelerating on a stale input.
    c.driver->SetEnabled(false);
    EXPECT_FALSE(controller->externalInput) << "back to the player's inputs";
    EXPECT_EQ(controller->throttleInput, 0.0f);
    c.driver->SetEnabled(true);
    VehicleKitSettings::BindPlayerOutOfPlay([] { return true; });
    c.world.Step(2); // the step under way still has the engine
    // Taken after the two steps, so that a last push from the engine does not count against the
    // limit below.
    const float before = c.body->velocity().magnitude();
    c.world.StepSeconds(1.0);
    EXPECT_LT(c.body->velocity().magnitude(), before + 0.1f) << "out of play holds the autopilot's car too";
    // The speed alone could stay level for other reasons, such as drag, so the wheels are also
    // checked to carry no engine torque.
    for (WheelCollider* wheel : controller->wheels()) {
        EXPECT_EQ(wheel->motorTorque, 0.0f);
    }
    VehicleKitSettings::ResetForTests();
}

} // namespace
} // namespace tolva::test
