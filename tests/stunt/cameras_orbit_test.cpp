/*
 * Checks that the orbit camera turns by itself while its drag surface is free, and stands still
 * while that surface is held or when there is none. Each case builds a small scene, lets one frame
 * wire the parts together, presses the surface if the case asks for it, and compares the orbit
 * angle before and after two seconds.
 */
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/input/drag_surface.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "stunt/cam_rotation.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tolva {
namespace {

using test::TestWorld;

struct OrbitCase {
    const char* name;
    bool withDragSurface;
    bool held;
    float expectedTurn; // degrees over two seconds at speed 5
};

class CamRotationOrbit : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(CamRotationOrbit, TurnsTheCameraOnlyWhileNobodyDragsIt) {
    const OrbitCase& c = GetParam();
    TestWorld world;
    VehicleKitSettings::ResetForTests();
    FollowCamera* orbit = nullptr;
    DragSurface* surface = nullptr;
    CamRotation* rotation = nullptr;
    world.BuildScene("Garage", [&] {
        GameObject* car = GameObject::Create("Car");
        GameObject* rig = GameObject::Create("CameraRig");
        orbit = rig->AddComponent<FollowCamera>();
        orbit->mode = FollowCamera::Mode::Orbit;
        orbit->target = car;
        GameObject::Create("Camera", rig->transform())->AddComponent<Camera>();

        GameObject* dragArea = GameObject::Create("DragArea");
        if (c.withDragSurface) {
            surface = dragArea->AddComponent<DragSurface>();
            // The surface ignores the real pointer, so only the OnPointerDown call below can make
            // it held.
            surface->readPointer = false;
            orbit->dragSurface = surface;
        }
        rotation = dragArea->AddComponent<CamRotation>();
        rotation->cC_Camera = orbit;
    });
    world.Step();
    // The test never assigns this field: the rotation has to pick up the surface itself, and the
    // field stays null when there is none.
    EXPECT_EQ(rotation->mobileUIDrag.get(), surface);
    if (c.held) {
        surface->OnPointerDown();
    }
    const float before = orbit->orbitX;

    world.StepSeconds(2.0);
    // DeltaAngle keeps the difference right when the orbit passes a full turn: from 355 to 5
    // degrees is a turn of 10.
    EXPECT_NEAR(Mathf::DeltaAngle(before, orbit->orbitX), c.expectedTurn, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CamRotationOrbit,
                         ::testing::Values(OrbitCase{"Idle", true, false, 10.0f},
                                           OrbitCase{"Dragged", true, true, 0.0f},
                                           OrbitCase{"NoDragSurface", false, false, 0.0f}),
                         [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace tolva
