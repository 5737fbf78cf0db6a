/*
 * Builds a finish scene whose celebration starts hidden, shows it with a race result already set,
 * and then calls the camera cuts by hand to see which camera, driver and car state each of them
 * leaves. BuildFinish fills a FinishScene with the objects it made, and the tests compare these
 * with what FinishAnimation found for itself. The order counts: the rank goes in first, then the
 * content is activated, then a step runs, and after that come the cuts. The game manager, vehicle
 * registry and kit settings are global and are reset around each test.
 */
#include "core/game_manager.hpp"
#include "platform/animation/animator.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/finish_animation.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// About 300 units from the car's start at (0, 0.5, 0), so a car that was never moved cannot pass
// the parking check by chance.
const Vector3 kParkingSpot{40.0f, 2.0f, 300.0f};

// The finish line's celebration: hidden until the player's car crosses, as the level builds it.
struct FinishScene {
    Camera* mainCam = nullptr;
    GameObject* car = nullptr;
    GameObject* content = nullptr;
    FinishAnimation* finish = nullptr;
    // Both driver pointers stay null when the options leave the driver out.
    GameObject* driver = nullptr;
    Animator* driverAnimator = nullptr;
    std::vector<GameObject*> victory;
    std::vector<GameObject*> defeat;
};

// The defaults build the complete scene, so a test passes {} for it. With registerCar off the car
// still stands in the scene, but the registry is not told about it.
struct Options {
    bool withDriver = true;
    bool registerCar = true;
};

GameObject* MakeCam(const std::string& name, Transform* parent) {
    GameObject* cam = GameObject::Create(name, parent);
    cam->AddComponent<Camera>();
    // Cameras start switched off, so one that is active later was turned on by a cut.
    cam->SetActive(false);
    return cam;
}

void BuildFinish(FinishScene& s, Options options) {
    GameObject* rig = GameObject::Create("CameraRig");
    rig->AddComponent<FollowCamera>();
    GameObject* camera = GameObject::Create("MainCamera", rig->transform());
    camera->tag = "MainCamera";
    s.mainCam = camera->AddComponent<Camera>();

    s.car = GameObject::Create("PlayerCar");
    s.car->transform()->SetPosition({0, 0.5f, 0});
    s.car->AddComponent<BoxCollider>()->size = {1.8f, 0.7f, 4.4f};
    // Without gravity an unparked car keeps its height of 0.5, which the bare scene's test
    // compares to within 0.0001.
    s.car->AddComponent<Rigidbody>()->useGravity = false;
    if (options.registerCar) {
        VehicleRegistry::RegisterPlayerVehicle(s.car);
    }

    s.content = GameObject::Create("FinishSequence");
    s.content->AddComponent<Animator>();
    s.finish = s.content->AddComponent<FinishAnimation>();
    GameObject* spot = GameObject::Create("ParkingSpot", s.content->transform());
    spot->transform()->SetPositionAndRotation(kParkingSpot, Quaternion::Euler(0, 90, 0));
    GameObject* point = GameObject::Create("CarPoint", spot->transform());
    // The spot is turned 90 degrees, so its forward is world +x and this point lies at (45, 2,
    // 300). The parking test expects the car at (40, 2, 300), the place of the point's parent, so
    // the offset tells the two apart.
    point->transform()->SetLocalPosition({0, 0, 5});
    s.finish->carPoint = point->transform();
    if (options.withDriver) {
        s.driver = GameObject::Create("Driver", s.content->transform());
        GameObject* figure = GameObject::Create("Figure", s.driver->transform());
        s.driverAnimator = figure->AddComponent<Animator>();
        // The driver is hidden before the scene runs and the animator sits on a child of it, so a
        // search that skips inactive objects would not find it.
        s.driver->SetActive(false);
        s.finish->carDriver = s.driver;
    }
    for (int i = 0; i < 3; ++i) {
        s.victory.push_back(MakeCam("VictoryCam" + std::to_string(i), s.content->transform()));
        s.finish->victoryCams.emplace_back(s.victory.back());
    }
    for (int i = 0; i < 2; ++i) {
        s.defeat.push_back(MakeCam("DefeatCam" + std::to_string(i), s.content->transform()));
        s.finish->defeatCams.emplace_back(s.defeat.back());
    }
    // Hidden last, when the children and the camera lists are complete. The celebration waits in
    // this state until Cross shows it.
    s.content->SetActive(false);
}

std::vector<bool> Shown(const std::vector<GameObject*>& cams) {
    std::vector<bool> out;
    for (GameObject* cam : cams) {
        // This is the camera's own flag, whatever the state of its parents, so the result tells
        // what was switched on that camera itself.
        out.push_back(cam->activeSelf());
    }
    return out;
}

class FinishAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameManager::ResetForTests();
        VehicleRegistry::ResetForTests();
        VehicleKitSettings::ResetForTests();
    }
    void TearDown() override {
        GameManager::ResetForTests();
        VehicleRegistry::ResetForTests();
        VehicleKitSettings::ResetForTests();
    }

    // The player's car crosses the line: the finish content is shown with the race result known.
    void Cross(int rank) {
        GameManager::Instance().playerRank = rank;
        GameManager::Instance().isFinished = true;
        // Must come after the rank is set: one step later the content's animator is expected to
        // carry the trigger that belongs to this rank.
        s.content->SetActive(true);
        world.Step(1);
    }

    TestWorld world;
    FinishScene s;
};

// One race result and what it should lead to: the trigger is expected on both the content's and
// the driver's animator, and the victory flag picks which camera list is used and which must stay
// dark.
struct ResultCase {
    const char* name;
    int rank;
    const char* trigger;
    bool victory;
};

class FinishAnimationResultTest : public FinishAnimationTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(FinishAnimationResultTest, CutsThroughTheResultsCamerasWithTheHiddenDriversAnimator) {
    const ResultCase c = GetParam();
    world.BuildScene(std::string("Finish") + c.name, [this] { BuildFinish(s, {}); });
    world.Step(2);
    Cross(c.rank);
    // The content's animator has its trigger before the first cut. The driver's animator is
    // checked after the cuts, when the driver is visible.
    EXPECT_TRUE(s.content->GetComponent<Animator>()->IsTriggerSet(c.trigger));
    ASSERT_TRUE(s.finish->driverAnimator) << "found although the driver was hidden at start";
    EXPECT_EQ(s.finish->driverAnimator.get(), s.driverAnimator);
    EXPECT_EQ(s.finish->_MainCam.get(), s.mainCam);
    EXPECT_EQ(s.finish->playerCar.get(), s.car);
    EXPECT_TRUE(s.mainCam->enabled()) << "nothing changes before the first cut";
    EXPECT_FALSE(s.driver->activeSelf());

    const std::vector<GameObject*>& used = c.victory ? s.victory : s.defeat;
    const std::vector<GameObject*>& unused = c.victory ? s.defeat : s.victory;
    // One cut more than there are cameras, to cover a call that has no next camera to go to: four
    // cuts for a win, three for a defeat.
    const int cuts = static_cast<int>(used.size()) + 1;
    for (int cut = 1; cut <= cuts; ++cut) {
        s.finish->SwitchCamera();
        world.Step(1);
        std::vector<bool> expected(used.size(), false);
        // The surplus cut must leave the last camera on. For a win the cuts 1, 2, 3, 4 light the
        // indices 0, 1, 2, 2, and for a defeat 1, 2, 3 light 0, 1, 1.
        expected[static_cast<std::size_t>(std::min(cut, static_cast<int>(used.size())) - 1)] = true;
        EXPECT_EQ(Shown(used), expected) << "after cut " << cut;
        EXPECT_EQ(Shown(unused), std::vector<bool>(unused.size(), false));
    }
    // The counter ends at the number of cameras used, 3 for a win and 2 for a defeat, and not at
    // the number of calls.
    EXPECT_EQ(s.finish->camCount, cuts - 1);
    EXPECT_TRUE(s.driverAnimator->IsTriggerSet(c.trigger));
    EXPECT_FALSE(s.mainCam->enabled());
    EXPECT_TRUE(s.driver->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, FinishAnimationResultTest,
                         ::testing::Values(ResultCase{"Won", 1, "IsWin", true},
                                           ResultCase{"LostToARival", 2, "IsDefeat", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FinishAnimationTest, ParksTheCarFrozenOnTheSpotAtTheFirstCut) {
    world.BuildScene("FinishPark", [this] { BuildFinish(s, {}); });
    world.Step(2);
    Cross(1);
    s.finish->SwitchCamera();
    // Half a second of physics after the cut would show a car that drifts or turns away from the
    // spot, since the distance may be 0.0001 at most.
    world.StepSeconds(0.5);
    const Transform* car = s.car->transform();
    EXPECT_NEAR(Vector3::Distance(car->position(), kParkingSpot), 0.0f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(car->rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.01f);
    EXPECT_EQ(s.car->GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::FreezeAll);
}

TEST_F(FinishAnimationTest, WithoutDriverOrRegisteredCarTheCutsOnlySwitchTheMainCameraOff) {
    world.BuildScene("FinishBare", [this] { BuildFinish(s, {.withDriver = false, .registerCar = false}); });
    world.Step(2);
    Cross(1);
    // A car does stand in the scene, but the handle stays empty because the car was not
    // registered.
    EXPECT_FALSE(s.finish->playerCar);
    // Three calls would walk through all the victory cameras in the complete scene. Here none of
    // them may come on.
    for (int cut = 0; cut < 3; ++cut) {
        s.finish->SwitchCamera();
    }
    world.Step(1);
    EXPECT_FALSE(s.mainCam->enabled());
    EXPECT_EQ(Shown(s.victory), std::vector<bool>(3, false));
    EXPECT_NEAR(Vector3::Distance(s.car->transform()->position(), {0, 0.5f, 0}), 0.0f, 1e-4f) << "not parked";
    EXPECT_EQ(s.car->GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::None);
}

} // namespace
} // namespace tolva
