/*
 * Checks that the registry holds one player vehicle, that a later registration replaces the
 * earlier one, and that a destroyed vehicle is no longer returned.
 */
#include "platform/kits/vehicle/vehicle_registry.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

using test::TestWorld;

TEST(VehicleRegistryTest, TheRegisteredVehicleIsGoneAsSoonAsItIsDestroyed) {
    VehicleRegistry::ResetForTests();
    TestWorld world;
    world.BuildScene("Registry", [] {});
    EXPECT_EQ(VehicleRegistry::activePlayerVehicle(), nullptr);

    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    VehicleRegistry::RegisterPlayerVehicle(first);
    EXPECT_EQ(VehicleRegistry::activePlayerVehicle(), first);
    VehicleRegistry::RegisterPlayerVehicle(second);
    EXPECT_EQ(VehicleRegistry::activePlayerVehicle(), second);

    Destroy(second);
    // Asked before the world steps, so the answer must not wait for the end of the frame. It does
    // not fall back to `first`, which still exists.
    EXPECT_EQ(VehicleRegistry::activePlayerVehicle(), nullptr);
    world.Step();
    EXPECT_EQ(VehicleRegistry::activePlayerVehicle(), nullptr);
    VehicleRegistry::ResetForTests();
}

} // namespace
} // namespace tolva
