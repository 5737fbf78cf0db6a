/*
 * Places vehicles above a tilted slab and checks how AngleAdjuster and StickMan turn them to the
 * slope below. MakeTrack and MakeCar build the scene, and since the car has no gravity, a change
 * in its rotation comes from the alignment. The fixture holds the world and the pointers that a
 * test fills while building, and it resets GameManager around each test because the finished flag
 * is shared. The tests step the world and then read the rotation lock, the delay counter, the
 * measured angles and the final pose. AngleAdjuster depends on height, delay and the finished
 * flag, while StickMan is shown to align without these limits.
 */
#include "core/game_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/angle_adjuster.hpp"
#include "stunt/stick_man.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tolva {
namespace {

using test::TestWorld;

constexpr int kTrackLayer = 9;
// A layer mask has one bit per layer: 1 << 9 is 512. Scenery on layer 10 has bit 1024, so this
// mask does not match it.
constexpr int kTrackMask = 1 << kTrackLayer;
constexpr int kScenery = 10;

// Degrees the nose points below the horizon (negative: above).
float NoseDown(const Transform& t) {
    // The forward vector has length 1, so its y is the sine of the climb. A nose 10 degrees down
    // has y of about -0.174, which gives +10 here.
    return std::asin(-t.forward().y) * Mathf::Rad2Deg;
}

// A wide slab whose top face passes through the origin, tilted by the given Euler angles.
GameObject* MakeTrack(const Vector3& euler, int layer = kTrackLayer) {
    GameObject* track = GameObject::Create("Track");
    track->layer = layer;
    // A negative x angle makes the road rise ahead of the car: -10 is a ten degree climb. A z
    // angle banks it sideways.
    track->transform()->SetEulerAngles(euler);
    auto* box = track->AddComponent<BoxCollider>();
    box->size = {400.0f, 1.0f, 400.0f};
    // Half the thickness below the pivot puts the top face at -0.5 + 0.5 = 0. The slab therefore
    // tilts about a point on its surface, and a car at x = z = 0 is exactly its y above the road.
    box->center = {0.0f, -0.5f, 0.0f};
    return track;
}

// A car body that hangs where it is put: no gravity, so only the alignment turns it.
GameObject* MakeCar(float height) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({0.0f, height, 0.0f});
    car->AddComponent<BoxCollider>()->size = {1.8f, 0.7f, 4.4f};
    auto* body = car->AddComponent<Rigidbody>();
    body->useGravity = false;
    return car;
}

// body and adjuster are null until a test sets them in its scene callback, and rotationFrozen()
// needs body. The StickMan cases leave adjuster null.
class AlignmentTest : public ::testing::Test {
protected:
    void SetUp() override { GameManager::ResetForTests(); }
    void TearDown() override { GameManager::ResetForTests(); }

    // Looks at the rotation bits alone, so a position lock such as FreezePositionX does not count.
    bool rotationFrozen() const { return HasAny(body->constraints, RigidbodyConstraints::FreezeRotation); }

    TestWorld world;
    AngleAdjuster* adjuster = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(AlignmentTest, AlignsOnlyAfterASecondHighAboveTheTrackAndLetsGoNearIt) {
    world.BuildScene("AlignDelay", [this] {
        MakeTrack({0, 0, 0});
        GameObject* car = MakeCar(1.0f);
        body = car->GetComponent<Rigidbody>();
        // Starts locked, so that the release close to the road can be seen.
        body->constraints = RigidbodyConstraints::FreezeRotation;
        adjuster = car->AddComponent<AngleAdjuster>();
        adjuster->detectionLayer = kTrackMask;
        adjuster->updateMode = AngleAdjuster::UpdateMode::FixedUpdate;
    });
    world.StepSeconds(0.3);
    EXPECT_FALSE(rotationFrozen()) << "1 m above the road is too close: physics turns the car";
    // The counter does not run near the road: after 0.3 s it is still zero, so the full delay lies
    // ahead when the car takes off.
    EXPECT_EQ(adjuster->delayBefore, 0.0f);
    // No carDirection was assigned, so the adjuster has to create the helper itself, as a child of
    // the car.
    ASSERT_TRUE(adjuster->carDirection);
    EXPECT_EQ(adjuster->carDirection->name, "CarDirection");
    EXPECT_EQ(adjuster->carDirection->transform()->parent(), adjuster->transform());

    // Off a ramp: 4 m up, nose level.
    adjuster->transform()->SetPositionAndRotation({0, 4, 0}, Quaternion::identity());
    // Stops just short of the one-second delay. The counter is compared with 0.85 rather than 0.9
    // to leave room for the length of a step.
    world.StepSeconds(0.9);
    EXPECT_FALSE(rotationFrozen());
    EXPECT_NEAR(NoseDown(*adjuster->transform()), 0.0f, 1e-4f) << "not before the delay";
    EXPECT_GT(adjuster->delayBefore, 0.85f);

    // Brings the time in the air to about 1.1 s, so the alignment has run for only a tenth of a
    // second. The nose has just begun to move, hence the low bound of 0.05 degrees.
    world.StepSeconds(0.2);
    EXPECT_TRUE(rotationFrozen());
    EXPECT_GT(NoseDown(*adjuster->transform()), 0.05f) << "eases towards two degrees nose down";

    // Only the position changes. Coming near the road must be enough to unlock the rotation and
    // clear the counter.
    adjuster->transform()->SetPosition({0, 1, 0});
    world.StepSeconds(0.05);
    EXPECT_FALSE(rotationFrozen());
    EXPECT_EQ(adjuster->delayBefore, 0.0f);
}

struct NoSurfaceCase {
    const char* name;
    float height;
    int trackLayer;
};

class AlignmentNoSurfaceTest : public AlignmentTest, public ::testing::WithParamInterface<NoSurfaceCase> {};

// With no matching surface under the car, a single step has to drop the rotation lock and the
// counter while leaving the position lock alone.
TEST_P(AlignmentNoSurfaceTest, ReleasesTheRotationAtOnceAndKeepsOtherLocks) {
    const NoSurfaceCase c = GetParam();
    world.BuildScene(std::string("AlignNone") + c.name, [this, c] {
        MakeTrack({0, 0, 0}, c.trackLayer);
        GameObject* car = MakeCar(c.height);
        body = car->GetComponent<Rigidbody>();
        body->constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX;
        adjuster = car->AddComponent<AngleAdjuster>();
        adjuster->detectionLayer = kTrackMask;
        adjuster->updateMode = AngleAdjuster::UpdateMode::Update;
        // Well past the delay, so the release cannot be put down to a wait that is still running,
        // and the reset to zero is visible.
        adjuster->delayBefore = 5.0f;
    });
    world.Step(1);
    EXPECT_FALSE(rotationFrozen());
    EXPECT_TRUE(HasAny(body->constraints, RigidbodyConstraints::FreezePositionX));
    EXPECT_EQ(adjuster->delayBefore, 0.0f);
}

// The first car is above a matching road but 150 m up, out of the ray's reach. The second is at a
// good height, but what lies below is on a layer outside the mask.
INSTANTIATE_TEST_SUITE_P(Cases, AlignmentNoSurfaceTest,
                         ::testing::Values(NoSurfaceCase{"BeyondTheRay", 150.0f, kTrackLayer},
                                           NoSurfaceCase{"OnlySceneryBelow", 4.0f, kScenery}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AlignmentTest, HoldsStillWhileThePlayerIsOutOfPlay) {
    world.BuildScene("AlignFinished", [this] {
        // On a ten degree climb the target is far from level, so even a little unwanted turning
        // would show up in the nose angle.
        MakeTrack({-10, 0, 0});
        GameObject* car = MakeCar(4.0f);
        body = car->GetComponent<Rigidbody>();
        body->constraints = RigidbodyConstraints::FreezeRotation;
        adjuster = car->AddComponent<AngleAdjuster>();
        adjuster->detectionLayer = kTrackMask;
        // Without a delay, the finished flag is the one thing holding the adjuster back.
        adjuster->initialDelay = 0.0f;
    });
    GameManager::Instance().isFinished = true;
    world.StepSeconds(1.0);
    EXPECT_TRUE(rotationFrozen());
    EXPECT_NEAR(NoseDown(*adjuster->transform()), 0.0f, 1e-4f);
    EXPECT_EQ(adjuster->delayBefore, 0.0f);

    // Out of play over nothing: the lock stays too.
    adjuster->transform()->SetPosition({0, 500, 0});
    world.Step(3);
    EXPECT_TRUE(rotationFrozen());

    GameManager::Instance().isFinished = false;
    adjuster->transform()->SetPosition({0, 4, 0});
    world.Step(3);
    // The adjuster aims at 8 degrees nose up on this slope; three frames of easing must already
    // pass a tenth of a degree.
    EXPECT_LT(NoseDown(*adjuster->transform()), -0.1f) << "back in play it aligns again";
}

// forwardAngle and leftAngle are the values the component measures in the first step. In these
// cases settledNoseDown is forwardAngle with its sign turned: 8 ends at -8, which is nose up.
struct AngleCase {
    const char* name;
    bool stickMan;
    Vector3 trackEuler;
    float forwardAngle;
    float leftAngle;
    float settledNoseDown; // degrees, after the vehicle has eased into place
};

class AlignmentAngleTest : public AlignmentTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AlignmentAngleTest, TurnsTheVehicleTowardsTheSlopeBelow) {
    const AngleCase c = GetParam();
    Transform* vehicle = nullptr;
    Transform* pose = nullptr;
    world.BuildScene(std::string("AlignAngles") + c.name, [&] {
        MakeTrack(c.trackEuler);
        GameObject* car = MakeCar(4.0f);
        vehicle = car->transform();
        pose = GameObject::Create("Pose", vehicle)->transform();
        if (c.stickMan) {
            auto* stick = car->AddComponent<StickMan>();
            stick->detectionLayer = kTrackMask;
            stick->carDirection = pose->gameObject();
        } else {
            adjuster = car->AddComponent<AngleAdjuster>();
            adjuster->detectionLayer = kTrackMask;
            adjuster->initialDelay = 0.0f;
            // Handing in a pose object instead of leaving the component to create one lets the
            // test read the target rotation directly.
            adjuster->carDirection = pose->gameObject();
        }
    });
    world.Step(1); // one aligning step from a level vehicle
    // Both components publish the same two angles, but adjuster is null in a StickMan case, so the
    // source has to be chosen here.
    const float forwardAngle = c.stickMan ? vehicle->GetComponent<StickMan>()->forwardAngle : adjuster->forwardAngle;
    const float leftAngle = c.stickMan ? vehicle->GetComponent<StickMan>()->leftAngle : adjuster->leftAngle;
    EXPECT_NEAR(forwardAngle, c.forwardAngle, 0.01f);
    EXPECT_NEAR(leftAngle, c.leftAngle, 0.01f);
    // The pose is a child of the vehicle, which has since eased a little towards it.
    const float vehiclePitch = Mathf::DeltaAngle(0.0f, vehicle->eulerAngles().x);
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, pose->eulerAngles().x) - vehiclePitch, -c.forwardAngle, 0.01f)
        << "the pose pitches against the correction";
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, pose->eulerAngles().z), -c.leftAngle, 0.01f);

    world.StepSeconds(3.0);
    EXPECT_NEAR(NoseDown(*vehicle), c.settledNoseDown, 0.05f);
    // The vehicle faces straight along z, so a roll would tilt its up vector towards x. On a
    // banked road this has to stay zero although leftAngle is 10.
    EXPECT_NEAR(vehicle->up().x, 0.0f, 1e-3f) << "the target looks along the slope with the world up: no roll";
}

// The adjuster keeps the nose two degrees below the slope: a climb of 10 gives 8 and a flat road
// gives -2. StickMan follows the slope as it is, 10 and 0.
INSTANTIATE_TEST_SUITE_P(Cases, AlignmentAngleTest,
                         ::testing::Values(AngleCase{"AdjusterFlat", false, {0, 0, 0}, -2.0f, 0.0f, 2.0f},
                                           AngleCase{"AdjusterRisingTenDegrees", false, {-10, 0, 0}, 8.0f, 0.0f, -8.0f},
                                           AngleCase{"AdjusterBanked", false, {0, 0, 10}, -2.0f, 10.0f, 2.0f},
                                           AngleCase{"StickManFlat", true, {0, 0, 0}, 0.0f, 0.0f, 0.0f},
                                           AngleCase{
                                               "StickManRisingTenDegrees", true, {-10, 0, 0}, 10.0f, 0.0f, -10.0f},
                                           AngleCase{"StickManBanked", true, {0, 0, 10}, 0.0f, 10.0f, 0.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

// The figure has no Rigidbody and hangs 0.3 m up, lower than the 1 m at which the adjuster lets
// go.
TEST_F(AlignmentTest, StickManAlignsAtAnyHeightAndWithoutABody) {
    Transform* figure = nullptr;
    world.BuildScene("StickManLow", [&] {
        MakeTrack({-10, 0, 0});
        GameObject* go = GameObject::Create("Figure");
        go->transform()->SetPosition({0, 0.3f, 0});
        go->AddComponent<StickMan>()->detectionLayer = kTrackMask;
        figure = go->transform();
    });
    // This flag stops the adjuster, yet the figure must still settle at the full ten degrees of
    // the climb.
    GameManager::Instance().isFinished = true;
    world.StepSeconds(3.0);
    EXPECT_NEAR(NoseDown(*figure), -10.0f, 0.05f);
    // No carDirection was given, so StickMan too must have made its own helper child.
    ASSERT_NE(figure->Find("CarDirection"), nullptr);
}

} // namespace
} // namespace tolva
