#include "platform/kits/cameras/follow_camera.hpp"

#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"

#include "support/test_world.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tolva {
namespace {

using test::ExpectNear;

using test::TestWorld;

// Drives its object at a steady speed along its own heading.
class Driver : public Component {
public:
    float speed = 0.0f;
    void Update() override { transform()->Translate(Vector3::forward() * speed * Time::deltaTime()); }
};

// Asks the camera to orbit every frame, as the game's orbit helper does while nobody drags.
class Orbiter : public Component {
public:
    Ref<FollowCamera> rig;
    float speed = 90.0f;
    void Update() override { rig->Orbit(speed); }
};

struct Rig {
    std::unique_ptr<TestWorld> world;
    FollowCamera* follow = nullptr;
    Camera* camera = nullptr;
    Driver* car = nullptr;

    Vector3 position() const { return follow->transform()->position(); }
    Vector3 carPosition() const { return car->transform()->position(); }
};

Rig BuildRig() {
    Rig rig;
    rig.world = std::make_unique<TestWorld>();
    VehicleKitSettings::ResetForTests();
    rig.world->BuildScene("Chase", [&rig] {
        rig.car = GameObject::Create("Car")->AddComponent<Driver>();
        GameObject* root = GameObject::Create("CameraRig");
        rig.follow = root->AddComponent<FollowCamera>();
        rig.follow->target = rig.car->gameObject();
        rig.camera = GameObject::Create("Camera", root->transform())->AddComponent<Camera>();
    });
    return rig;
}

class FollowCameraTest : public ::testing::Test {
protected:
    void TearDown() override { VehicleKitSettings::ResetForTests(); }
};

TEST_F(FollowCameraTest, SettlesBehindAndAboveAMovingTargetAndFollowsItsTurns) {
    Rig rig = BuildRig();
    rig.car->speed = 20.0f;
    rig.world->StepSeconds(2.0);
    // A target at a steady speed is not left behind: the smoothing works on the offset.
    ExpectNear(rig.position() - rig.carPosition(), {0, 2, -6}, 0.01f);
    const Vector3 aim = rig.carPosition() + Vector3{0, 1, 0};
    ExpectNear(rig.follow->transform()->forward(), (aim - rig.position()).normalized(), 0.01f);

    rig.car->transform()->SetEulerAngles({0, 90, 0});
    rig.world->Step(3);
    EXPECT_GT(Vector3::Distance(rig.position() - rig.carPosition(), {-6, 2, 0}), 2.0f) << "it swings round, not jumps";
    rig.world->StepSeconds(2.0);
    ExpectNear(rig.position() - rig.carPosition(), {-6, 2, 0}, 0.01f);

    // Upside down in a loop, the view keeps its heading instead of rolling over.
    rig.car->speed = 0.0f;
    rig.car->transform()->SetEulerAngles({0, 90, 180});
    rig.world->StepSeconds(1.0);
    ExpectNear(rig.position() - rig.carPosition(), {-6, 2, 0}, 0.01f);
    EXPECT_GT(rig.follow->transform()->up().y, 0.9f);
}

TEST_F(FollowCameraTest, HoldsStillWhileThePlayerIsOutOfPlay) {
    Rig rig = BuildRig();
    bool outOfPlay = false;
    VehicleKitSettings::BindPlayerOutOfPlay([&outOfPlay] { return outOfPlay; });
    rig.car->speed = 30.0f;
    rig.world->StepSeconds(1.0);
    const Vector3 held = rig.position();
    const Quaternion heldRotation = rig.follow->transform()->rotation();
    const float heldFieldOfView = rig.camera->fieldOfView;

    outOfPlay = true;
    rig.world->StepSeconds(1.0);
    EXPECT_EQ(rig.position(), held);
    EXPECT_EQ(rig.follow->transform()->rotation(), heldRotation);
    EXPECT_EQ(rig.camera->fieldOfView, heldFieldOfView);

    outOfPlay = false;
    rig.world->StepSeconds(2.0);
    ExpectNear(rig.position() - rig.carPosition(), {0, 2, -6}, 0.01f);
}

TEST_F(FollowCameraTest, FieldOfViewFollowsSpeedUnlessTheFixedOverrideIsSet) {
    Rig rig = BuildRig();
    // Measured from the target's movement when no velocity source is given.
    rig.car->speed = 25.0f;
    rig.world->StepSeconds(3.0);
    EXPECT_NEAR(rig.camera->fieldOfView, 62.5f, 0.1f);

    rig.car->speed = 0.0f;
    rig.follow->velocitySource = [] { return Vector3{0, 0, 80}; };
    rig.world->StepSeconds(3.0);
    EXPECT_NEAR(rig.camera->fieldOfView, 70.0f, 0.1f) << "no wider than the maximum";

    rig.follow->SetFixedFieldOfView(90.0f);
    EXPECT_TRUE(rig.follow->useFixedFieldOfView);
    rig.world->StepSeconds(3.0);
    EXPECT_NEAR(rig.camera->fieldOfView, 90.0f, 0.1f);
    EXPECT_NEAR(rig.follow->fieldOfView(), 90.0f, 0.1f);

    rig.follow->ReleaseFixedFieldOfView();
    EXPECT_FALSE(rig.follow->useFixedFieldOfView);
    rig.world->StepSeconds(3.0);
    EXPECT_NEAR(rig.camera->fieldOfView, 70.0f, 0.1f);
}

TEST_F(FollowCameraTest, ThePivotSwingsToAPreparedAngleAndBackAtAnyFrameRate) {
    // The same swing seen at 60 and at 30 frames a second ends up in the same place.
    Vector3 offsets[2];
    for (int run = 0; run < 2; ++run) {
        Rig rig = BuildRig();
        rig.world->Step(5);
        rig.follow->SetPivot({3, 0, 0}, Quaternion::Euler(0, -30, 0));
        const double frame = run == 0 ? 1.0 / 60.0 : 1.0 / 30.0;
        for (double t = 0.0; t < 0.5 - 1e-9; t += frame) {
            rig.world->engine().Frame(frame);
        }
        offsets[run] = rig.position() - rig.carPosition();
        rig.world->StepSeconds(3.0);
        // The pivot is in the rig's own axes: behind the car looking forward, right is +x.
        ExpectNear(rig.position() - rig.carPosition(), Vector3{0, 2, -6} + Vector3{3, 0, 0}, 0.02f);
        rig.follow->ResetPivot();
        rig.world->StepSeconds(3.0);
        ExpectNear(rig.position() - rig.carPosition(), {0, 2, -6}, 0.02f);
    }
    ExpectNear(offsets[0], offsets[1], 0.01f);
    EXPECT_GT(offsets[0].x, 0.5f);
    EXPECT_LT(offsets[0].x, 2.9f);
}

TEST_F(FollowCameraTest, OrbitTurnsWithDragsAndAtTheRequestedSpeed) {
    Rig rig = BuildRig();
    GameObject* surfaceObject = GameObject::Create("DragSurface");
    auto* surface = surfaceObject->AddComponent<DragSurface>();
    surface->readPointer = false;
    rig.follow->mode = FollowCamera::Mode::Orbit;
    rig.follow->dragSurface = surface;
    rig.follow->positionSmoothing = 0.0f;
    rig.follow->rotationSmoothing = 0.0f;

    surface->OnDrag({100, 50});
    rig.world->Step();
    EXPECT_NEAR(rig.follow->orbitX, 20.0f, 1e-4f);
    EXPECT_NEAR(rig.follow->orbitY, 5.0f, 1e-4f);
    rig.world->Step();
    EXPECT_NEAR(rig.follow->orbitX, 20.0f, 1e-4f) << "a drag counts once";

    auto* orbiter = surfaceObject->AddComponent<Orbiter>();
    orbiter->rig = rig.follow;
    rig.world->Step(60);
    EXPECT_NEAR(rig.follow->orbitX, 110.0f, 0.5f);
    orbiter->SetEnabled(false);
    rig.world->Step(10);
    EXPECT_NEAR(rig.follow->orbitX, 110.0f, 0.5f) << "it turns only in frames that ask";

    // Looking at the aim point from the orbit distance; the angle offset swings the view round the car.
    const Vector3 aim = rig.carPosition() + Vector3{0, 1, 0};
    EXPECT_NEAR(Vector3::Distance(rig.position(), aim), 6.0f, 1e-3f);
    rig.follow->orbitX = 0.0f;
    rig.follow->orbitY = 0.0f;
    rig.follow->angleOffset = 180.0f;
    rig.world->Step();
    ExpectNear(rig.position(), aim + Vector3{0, 0, 6}, 1e-3f);
    ExpectNear(rig.follow->transform()->forward(), {0, 0, -1}, 1e-3f);
}

TEST_F(FollowCameraTest, SwitchesItsCameraAndJumpsToANewTarget) {
    Rig rig = BuildRig();
    EXPECT_EQ(rig.follow->camera(), rig.camera);
    rig.follow->SetCameraEnabled(false);
    EXPECT_FALSE(rig.camera->enabled());
    EXPECT_FALSE(rig.follow->cameraEnabled());
    rig.follow->SetCameraEnabled(true);
    EXPECT_TRUE(rig.camera->enabled());

    GameObject* other = GameObject::Create("Other");
    other->transform()->SetPosition({100, 0, 0});
    rig.follow->SetTarget(other);
    rig.world->Step();
    ExpectNear(rig.position(), Vector3{100, 2, -6}, 1e-3f);

    Destroy(other);
    const Vector3 held = rig.position();
    rig.world->Step(2);
    EXPECT_EQ(rig.position(), held) << "a destroyed target leaves the camera where it is";
}

TEST_F(FollowCameraTest, FollowsTheSlopeAndKeepsItsHeadingOverTheTopOfALoop) {
    Rig rig = BuildRig();
    rig.follow->positionSmoothing = 0.0f;
    struct Case {
        Vector3 euler;
        Vector3 offset;
        const char* what;
    };
    const Case cases[] = {
        // Nose down 30 degrees: raised with the slope, so the road behind stays below the camera.
        {{30, 0, 0}, {0, 5, -5.196f}, "a steep drop"},
        {{80, 0, 0}, {0, 2 + 6 * 0.5736f, -6 * 0.8192f}, "pitch beyond the limit counts as the limit"},
        {{-20, 0, 0}, {0, 2 - 6 * 0.342f, -6 * 0.9397f}, "a climb"},
        // Upside down at the top of a loop the car faces back, but it still travels the way it came in.
        {{180, 0, 0}, {0, 2, -6}, "over the top of a loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.car->transform()->SetEulerAngles({0, 0, 0});
        rig.world->Step(2);
        rig.car->transform()->SetEulerAngles(c.euler);
        rig.world->Step(2);
        ExpectNear(rig.position() - rig.carPosition(), c.offset, 0.01f);
    }

    // Riding in the car's frame round a loop: behind it along its forward, above it along its up, and
    // the view turns over with it.
    rig.follow->followTargetFrame = true;
    rig.world->StepSeconds(1.5);
    ExpectNear(rig.position() - rig.carPosition(), {0, -2, 6}, 0.01f);
    EXPECT_LT(rig.follow->transform()->up().y, -0.9f);
    rig.follow->followTargetFrame = false;
    rig.world->StepSeconds(1.5);
    ExpectNear(rig.position() - rig.carPosition(), {0, 2, -6}, 0.01f);
}

TEST_F(FollowCameraTest, NothingOfTheTrackStandsBetweenTheCameraAndItsTarget) {
    constexpr int kTrackLayer = 9;
    Rig rig = BuildRig();
    rig.follow->obstructionMask = 1 << kTrackLayer;
    GameObject* wall = GameObject::Create("Wall");
    wall->layer = kTrackLayer;
    wall->AddComponent<BoxCollider>()->size = {20, 20, 1};
    wall->transform()->SetPosition({0, 0, -3.5f});
    // Scenery on other layers does not move the camera.
    GameObject* sign = GameObject::Create("Sign");
    sign->AddComponent<BoxCollider>()->size = {20, 20, 0.2f};
    sign->transform()->SetPosition({0, 0, -1.5f});

    rig.world->Step(2);
    EXPECT_TRUE(rig.follow->pulledIn());
    const Vector3 sightOrigin = rig.carPosition() + Vector3{0, 0.6f, 0};
    EXPECT_GT(rig.position().z, -3.0f + 0.05f) << "in front of the wall, clear of it by the margin";
    const Vector3 toCamera = rig.position() - sightOrigin;
    EXPECT_FALSE(Physics::Raycast(sightOrigin, toCamera.normalized(), toCamera.magnitude(), 1 << kTrackLayer));
    // Close in, it still looks at the car.
    const Vector3 aim = rig.carPosition() + Vector3{0, 1, 0};
    ExpectNear(rig.follow->transform()->forward(), (aim - rig.position()).normalized(), 1e-3f);

    // Once the line is clear it eases back out instead of jumping.
    const float pulledZ = rig.position().z;
    wall->SetActive(false);
    rig.world->Step();
    EXPECT_TRUE(rig.follow->pulledIn());
    EXPECT_LT(rig.position().z, pulledZ - 0.05f);
    EXPECT_GT(rig.position().z, pulledZ - 1.0f);
    rig.world->StepSeconds(3.0);
    EXPECT_FALSE(rig.follow->pulledIn());
    ExpectNear(rig.position() - rig.carPosition(), {0, 2, -6}, 0.01f);
}

// A car that came down on its roof on the road: the line of sight still starts above it, not inside
// the road under its upturned floor, so the camera stays out behind it instead of inside the car.
TEST_F(FollowCameraTest, ACarOnItsRoofKeepsTheCameraOutBehindItAboveTheRoad) {
    constexpr int kTrackLayer = 9;
    Rig rig = BuildRig();
    rig.follow->obstructionMask = 1 << kTrackLayer;
    auto road = std::make_shared<Mesh>();
    road->vertices = {{-20, -0.5f, -20}, {20, -0.5f, -20}, {20, -0.5f, 20}, {-20, -0.5f, 20}};
    road->normals = {Vector3::up(), Vector3::up(), Vector3::up(), Vector3::up()};
    road->triangles() = {0, 2, 1, 0, 3, 2};
    road->RecalculateBounds();
    // The car's origin is its centre of mass: on its roof that is half a metre above the road.
    GameObject* deck = GameObject::Create("Road");
    deck->layer = kTrackLayer;
    deck->AddComponent<MeshCollider>()->sharedMesh = road;
    rig.car->transform()->SetRotation(Quaternion::Euler(0.0f, 0.0f, 180.0f));

    rig.world->StepSeconds(1.0);
    EXPECT_GT(rig.position().y, 0.5f) << "above the road";
    EXPECT_GT(Vector3::Distance(rig.position(), rig.carPosition()), 4.0f) << "out behind the car, not in it";
}

} // namespace
} // namespace tolva
