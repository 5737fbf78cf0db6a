/*
 * Checks the car's handling: the pull toward its lane, crashes with traffic, the follow camera and
 * the run-out after the end. Crash tests feed hand-made Collision values to the car's handlers, so
 * the order and direction of contacts are exact while the vehicles stand far off. Steering tests
 * press VirtualButtons and let frames run. Results are read from the controller's hit counter, the
 * lane index and the car's speed.
 */
#include "endless_fixture.hpp"

#include "core/tags.hpp"
#include "platform/kits/input/virtual_buttons.hpp"

#include <cmath>

namespace tolva::test {
namespace {

class PlayerCar : public EndlessTest {
protected:
    // Two traffic vehicles of two colliders each, parked far from the road, and no TrafficCar on them:
    // the car's own side of a contact is what these tests look at.
    void AddTraffic() {
        extra = [this] {
            for (int i = 0; i < 2; ++i) {
                GameObject* vehicle = GameObject::Create("Traffic" + std::to_string(i));
                vehicle->tag = std::string(Tags::trafficTag);
                vehicle->transform()->SetPosition({100.0f + 20.0f * static_cast<float>(i), 1.0f, 0.0f});
                vehicle->AddComponent<Rigidbody>()->useGravity = false;
                // Index 0 is the collider on the vehicle itself, index 1 the one on its cab. The
                // tag sits on the vehicle alone.
                traffic[i][0] = vehicle->AddComponent<BoxCollider>();
                GameObject* cab = GameObject::Create("Cab", vehicle->transform());
                traffic[i][1] = cab->AddComponent<BoxCollider>();
            }
        };
    }

    // Builds a contact with a single point. gameObject is set to the root, so a hit on the cab
    // names the vehicle that carries the tag, and two colliders of one vehicle can be recognised
    // as the same.
    static Collision Contact(Collider* other, const Vector3& normal) {
        Collision c;
        c.collider = other;
        c.gameObject = other->gameObject()->transform()->root()->gameObject();
        ContactPoint point;
        point.normal = normal;
        point.otherCollider = other;
        c.contacts.push_back(point);
        return c;
    }

    Ref<BoxCollider> traffic[2][2];
};

TEST_F(PlayerCar, TheLanePullIsStrongFarAwayFineCloseByAndNoneWithinTenCentimetres) {
    BuildAndStart();
    struct Case {
        float dx; // lane x minus the car's x
        float push;
    };
    const float dt = Time::fixedDeltaTime();
    // Each push is an acceleration times one physics step: 180 * 0.02 = 3.6 far from the lane and
    // 40 * 0.02 = 0.8 near it. The negative cases check that the pull works the same from the
    // other side.
    for (const Case c : {Case{1.0f, 180.0f * dt}, Case{0.3f, 40.0f * dt}, Case{0.05f, 0.0f}, Case{-1.0f, -180.0f * dt},
                         Case{-0.3f, -40.0f * dt}}) {
        Rigidbody* body = controller->playerRb;
        // The car is put dx to the left of the middle lane, so a positive dx must push it to the
        // right. Zero velocity makes the reading below the push of one step.
        body->transform()->SetPosition({kLanes[2] - c.dx, 0.6f, body->position().z});
        body->SetVelocity(Vector3::zero());
        // Frames of 1/60 s: step until one physics step of 0.02 s has run.
        const float before = body->position().z;
        world.Step();
        // A frame of 1/60 s is shorter than a physics step, so it may run none. Unchanged z and
        // zero sideways speed show that, and one more frame is enough. A zero push is left out, as
        // there is nothing to wait for.
        if (body->position().z == before && body->velocity().x == 0.0f && c.push != 0.0f) {
            world.Step();
        }
        EXPECT_NEAR(body->velocity().x, c.push, 0.02f) << "dx " << c.dx;
    }
}

TEST_F(PlayerCar, AScrapingCrashCostsOneHitAndEachVehicleItsOwn) {
    AddTraffic();
    BuildAndStart();
    PlayerControl* car = Car();
    // The normal points back along z, toward the car: the vehicle is in front of it.
    const Vector3 ahead{0.0f, 0.0f, -1.0f};
    car->OnCollisionEnter(Contact(traffic[0][0], ahead));
    car->OnCollisionEnter(Contact(traffic[0][1], ahead));
    EXPECT_EQ(controller->allowedHits, 2) << "two collider pairs of one vehicle are one crash";

    // Scraping along it for half a second: its contacts start again and again.
    for (int frame = 0; frame < 30; ++frame) {
        car->OnCollisionStay(Contact(traffic[0][0], ahead));
        // New contacts begin at frames 0, 10 and 20, with a stay in each frame between, so the
        // touch never counts as broken off.
        if (frame % 10 == 0) {
            car->OnCollisionEnter(Contact(traffic[0][1], {1.0f, 0.0f, 0.0f}));
        }
        world.Step();
    }
    EXPECT_EQ(controller->allowedHits, 2);

    car->OnCollisionEnter(Contact(traffic[1][0], {1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(controller->allowedHits, 1) << "another vehicle is another hit, cool-down or not";
    // Half a second without any contact ends the touch with the first vehicle, so it may cost a
    // hit again. The counter goes 3, 2, 1, 0 over the test, and at 0 the run is still on.
    world.StepSeconds(0.5);
    car->OnCollisionEnter(Contact(traffic[0][0], ahead));
    EXPECT_EQ(controller->allowedHits, 0) << "the first vehicle, touched again after a break";
}

TEST_F(PlayerCar, ARearEndHitBrakesAndDodgesAwayFromTheEdge) {
    AddTraffic();
    BuildAndStart();
    PlayerControl* car = Car();
    struct Case {
        int lane;
        int expected;
    };
    int vehicle = 0;
    // At the edges a single neighbour lane exists: 4 can go only to 3, and 0 only to 1.
    for (const Case c : {Case{4, 3}, Case{0, 1}}) {
        lanes->currentLane = c.lane;
        car->currentSpeed = 90.0f;
        // Clears the cool-down left by the case before. Each case also uses its own vehicle, so
        // the second crash is not taken for a continued touch.
        car->avoidFrequentCollisionTime = -1.0f;
        car->OnCollisionEnter(Contact(traffic[vehicle++][0], {0.0f, 0.0f, -1.0f}));
        EXPECT_EQ(lanes->currentLane, c.expected) << "from lane " << c.lane;
        EXPECT_FLOAT_EQ(car->currentSpeed, 30.0f);
    }
}

TEST_F(PlayerCar, WithTheBoosterTrafficCostsNothing) {
    AddTraffic();
    BuildAndStart();
    controller->AddBoosterLifeTime(4.0f);
    Car()->OnCollisionEnter(Contact(traffic[0][0], {0.0f, 0.0f, -1.0f}));
    // The counter stays at its starting 3, while the sound still plays.
    EXPECT_EQ(controller->allowedHits, 3);
    EXPECT_EQ(Car()->sfxPlayer->oneShotCount(), 1) << "a clip of hitSfx plays";
}

TEST_F(PlayerCar, TheCameraKeepsItsXAndFollowsHeightAndDistance) {
    BuildAndStart();
    VirtualButtons::Press("RIGHT");
    // One frame is enough for the press to be seen; releasing right after keeps it from repeating
    // into lane 4.
    world.Step();
    VirtualButtons::Release("RIGHT");
    world.StepSeconds(1.5);
    ASSERT_EQ(lanes->currentLane, 3);
    const Vector3 car = controller->player->transform()->position();
    EXPECT_NEAR(car.x, kLanes[3], 0.3f);
    const Vector3 rig = camera->transform()->position();
    // The car has moved to x 3.5 but the rig keeps x 0. Height follows exactly, while the distance
    // gets a tolerance of 1 because the car is moving along z.
    EXPECT_FLOAT_EQ(rig.x, kLanes[2]);
    EXPECT_NEAR(rig.y, car.y + camera->height, 1e-3f);
    EXPECT_NEAR(rig.z, car.z - camera->distance, 1.0f);
}

TEST_F(PlayerCar, AfterTheEndTheCarTakesNoLaneInputAndComesToRest) {
    BuildAndStart();
    world.StepSeconds(2.0);
    EXPECT_GT(Car()->currentSpeed, 50.0f);
    // One hit from zero ends the run at once, with the car still at speed.
    controller->allowedHits = 0;
    controller->ConsumeHit();
    // Held for the whole three seconds, so both the press and its repeats must leave the lane at
    // 2.
    VirtualButtons::Press("LEFT");
    world.StepSeconds(3.0);
    EXPECT_EQ(lanes->currentLane, 2);
    EXPECT_EQ(Car()->currentSpeed, 0.0f) << "the drive value falls to 0 and stays there";
    EXPECT_FALSE(Car()->engineSfx->isPlaying());
}

} // namespace
} // namespace tolva::test
