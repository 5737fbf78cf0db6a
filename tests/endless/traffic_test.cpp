/*
 * Drives the traffic pool and its vehicles on the endless-road fixture through placement, side
 * hits, launches, braking and lane lookup. The constructor stores a hook that builds a car
 * template and the pool, and BuildPool starts the scene and steps it once so that the pool holds
 * its vehicles. Tests then park vehicles or set their fields directly, and either step the world
 * or call the method under test. Since the pool works on its vehicles together, a test that needs
 * one alone first moves the others away or takes them out of play.
 */
#include "endless_fixture.hpp"

#include "core/tags.hpp"
#include "endless/traffic_car.hpp"

namespace tolva::test {
namespace {

constexpr int kTrafficLayer = 10;

class Traffic : public EndlessTest {
protected:
    Traffic() {
        // The lambda is only stored here. It reads `lanes`, so it has to run after the fixture has
        // created them.
        extra = [this] {
            GameObject* car = GameObject::CreateTemplate("TrafficCar");
            car->tag = std::string(Tags::trafficTag);
            car->transform()->SetPosition({0.0f, 0.8f, -5000.0f});
            car->AddComponent<Rigidbody>()->useGravity = false;
            car->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.4f};
            auto* traffic = car->AddComponent<TrafficCar>();
            // A layer mask holds one bit per layer, so layer 10 is passed as 1 << 10 = 1024 and
            // not as 10.
            traffic->layer = LayerMask(1 << kTrafficLayer);
            traffic->maximumSpeed = 40.0f;
            traffic->canChangeLanes = false;
            GameObject* poolObject = GameObject::Create("TrafficPooling");
            pool = poolObject->AddComponent<TrafficPooling>();
            pool->trafficSpawnDelay = 0.0f;
            for (const Ref<Transform>& lane : lanes->totalLanes) {
                pool->lines.push_back(lane);
            }
            // One template with a count of 3 gives the three vehicles that BuildPool checks for
            // and that Vehicle() can index with 0 to 2.
            pool->trafficCars.push_back({car, 3});
            // Distances are measured from a point that stays put, so the window is exact.
            reference = GameObject::Create("Reference")->transform();
        };
    }

    // The reference is replaced only after the first step, when the pool has already filled.
    // Distances measured later therefore start from a fixed point, whatever the fixture's car
    // does.
    void BuildPool() {
        BuildAndStart();
        world.Step();
        ASSERT_EQ(pool->_trafficCars.size(), 3u);
        pool->reference = reference;
    }

    TrafficCar& Vehicle(int i) const { return *pool->_trafficCars[static_cast<std::size_t>(i)]; }
    // Activates the vehicle first, because the pool may have hidden it, and clears its velocity so
    // that it starts from rest at z. Neither `currentLine` nor `destroyed` changes: tests that
    // depend on them set them separately.
    void Park(TrafficCar& car, float z) const {
        car.gameObject()->SetActive(true);
        car.transform()->SetPosition({kLanes[0], car.defaultPositionY, z});
        car.rigid->SetVelocity(Vector3::zero());
    }

    Ref<TrafficPooling> pool;
    Ref<Transform> reference;
};

TEST_F(Traffic, VehiclesOutsideTheCameraWindowAreMovedAheadAndThoseInsideStay) {
    BuildPool();
    struct Case {
        float z; // relative to the camera
        bool moved;
    };
    // The cases enclose both limits of the window: 16 m behind is already too far back, while
    // ahead the limit lies between 520 and 530 m. A moved vehicle must land 150 to 500 m ahead,
    // with one metre of slack at the near end.
    for (const Case c : {Case{-16.0f, true}, Case{520.0f, false}, Case{530.0f, true}}) {
        TrafficCar& car = Vehicle(0);
        Park(car, c.z);
        Park(Vehicle(1), -3000.0f);
        Park(Vehicle(2), -3000.0f);
        Vehicle(1).destroyed = Vehicle(2).destroyed = true; // out of play: never placed
        world.Step();
        const float z = car.transform()->position().z;
        if (c.moved) {
            EXPECT_GE(z, 150.0f - 1.0f) << c.z;
            EXPECT_LE(z, 500.0f) << c.z;
            EXPECT_EQ(car.transform()->position().y, car.defaultPositionY);
        } else {
            EXPECT_NEAR(z, c.z, 1.0f);
        }
        Vehicle(1).destroyed = Vehicle(2).destroyed = false;
    }
}

TEST_F(Traffic, ThePlacementClippingTestAsksForTheNearestPointOfTheOtherBox) {
    BuildPool();
    Transform& t = *Vehicle(0).triggerCollider->transform();
    const Bounds mine = Bounds::FromMinMax(t.position() - Vector3{1, 1, 1}, t.position() + Vector3{1, 1, 1});
    struct Case {
        Vector3 otherCenter;
        bool overlaps;
    };
    // Works only with half sizes as the second value of `other`. At 2.5 m its nearest face is 2.5
    // - 2 = 0.5 m away, inside the 1 m reach of `mine`, although its centre is outside. At 4 m the
    // face is 2 m away, so the boxes are apart.
    for (const Case c : {Case{t.position(), true}, Case{t.position() + Vector3{0, 0, 2.5f}, true},
                         Case{t.position() + Vector3{0, 0, 4.0f}, false}}) {
        const Bounds other{c.otherCenter, {1.0f, 1.0f, 2.0f}};
        EXPECT_EQ(BoundsExtension::ContainBounds(t, mine, other), c.overlaps);
    }
}

TEST_F(Traffic, SideHitsShiftALaneOrFlingTheVehicleAtTheEdge) {
    BuildPool();
    struct Case {
        int lane;
        CollisionDirection side;
        int lane2;
        bool flung;
    };
    // A hit on LEFT raises the lane index and a hit on RIGHT lowers it, so lane 2 goes to 3 or 1.
    // Lanes 4 and 0 have no neighbour on that side: the index stays and the vehicle is flung.
    const Case cases[] = {{4, CollisionDirection::LEFT, 4, true},  {2, CollisionDirection::LEFT, 3, false},
                          {0, CollisionDirection::RIGHT, 0, true}, {2, CollisionDirection::RIGHT, 1, false}};
    for (const Case& c : cases) {
        TrafficCar& car = Vehicle(0);
        // The same vehicle serves all four cases, so the marks left by the previous hit are
        // cleared before the next one.
        car.destroyed = false;
        car.changingLines = ChangingLines::Straight;
        car.currentLine = c.lane;
        car.OnCollisionWithTraffic(c.side);
        EXPECT_EQ(car.destroyed, c.flung) << c.lane;
        EXPECT_EQ(car.currentLine, c.lane2);
        if (!c.flung) {
            EXPECT_NE(car.changingLines, ChangingLines::Straight) << "no voluntary lane change until placed again";
        }
    }
}

TEST_F(Traffic, AFlungVehicleIsLaunchedOnceAndComesBackThroughTheNormalPlacement) {
    BuildPool();
    TrafficCar& car = Vehicle(0);
    Park(car, 60.0f);
    Park(Vehicle(1), -3000.0f);
    Park(Vehicle(2), -3000.0f);
    // The launch velocity is read at once, before any physics step can change it, so the
    // comparison after the second call shows only what that call did.
    car.DestroyThisVehicle();
    const Vector3 launch = car.rigid->velocity();
    car.DestroyThisVehicle();
    EXPECT_EQ(car.rigid->velocity(), launch) << "a second blow adds nothing";
    EXPECT_TRUE(car.bodyCollider->isTrigger);
    world.StepSeconds(1.0);
    EXPECT_GT(car.transform()->position().y, car.defaultPositionY + 10.0f) << "it flies";
    // Brings the flight to 3.1 s in all, by which time the vehicle must be back in play with a
    // solid body collider.
    world.StepSeconds(2.1);
    EXPECT_FALSE(car.destroyed);
    EXPECT_FALSE(car.bodyCollider->isTrigger);
    const Vector3 p = car.transform()->position();
    // The pool may leave a returned vehicle hidden, in which case its position means nothing and
    // is not checked.
    if (car.gameObject()->activeSelf()) {
        EXPECT_GE(p.z, 149.0f);
        EXPECT_LE(p.z, 510.0f);
        EXPECT_EQ(p.y, car.defaultPositionY);
    }
}

TEST_F(Traffic, ThePushEasesOffForWhatIsAheadAndStopsWithinTenMetres) {
    BuildPool();
    TrafficCar& car = Vehicle(0);
    Park(car, 60.0f);
    struct Case {
        float distance;
        float share;
        bool braking;
    };
    // The expected shares fit (distance - 10) / 50, held at zero: 50 m gives 0.8, or 32 of the
    // maximum 40, 20 m gives 0.2, or 8, and 5 m gives none.
    for (const Case c : {Case{50.0f, 0.8f, false}, Case{20.0f, 0.2f, true}, Case{5.0f, 0.0f, true}}) {
        car.distance = c.distance;
        world.Step(2); // at least one physics step
        // Set a second time because the steps run the vehicle's own updates, which may replace the
        // distance. The direct FixedUpdate call then works from the exact value.
        car.distance = c.distance;
        car.FixedUpdate();
        EXPECT_NEAR(car.desiredSpeed, c.share * car.maximumSpeed, 1e-3f) << c.distance;
        EXPECT_EQ(car.brakingOn, c.braking);
    }
}

TEST_F(Traffic, WhileTheBoosterRunsEveryVehicleTheCarTouchesIsFlung) {
    BuildPool();
    controller->AddBoosterLifeTime(4.0f);
    TrafficCar& car = Vehicle(0);
    Park(car, 60.0f);
    // Lane 2 has a neighbour on both sides, so the fling cannot come from the edge of the road and
    // must come from the booster.
    car.currentLine = 2;
    car.OnCollisionWithPlayer(Collision{}, 10.0f, CollisionDirection::RIGHT, CollisionDirection::RIGHT);
    EXPECT_TRUE(car.destroyed);
}

TEST_F(Traffic, GetCarsOnLaneListsEveryVehicleOfTheLaneInPoolOrder) {
    BuildPool();
    Vehicle(0).currentLine = 1;
    Vehicle(1).currentLine = 3;
    Vehicle(2).currentLine = 1;
    Vehicle(2).gameObject()->SetActive(false);
    const auto onLane = pool->GetCarsOnLane(1);
    ASSERT_EQ(onLane.size(), 2u);
    EXPECT_EQ(onLane[0], &Vehicle(0));
    EXPECT_EQ(onLane[1], &Vehicle(2)) << "hidden vehicles are listed too";
}

} // namespace
} // namespace tolva::test
