#include "platform/kits/vehicle/vehicle_registry.hpp"

namespace tolva {

void VehicleRegistry::RegisterPlayerVehicle(GameObject* vehicle) {
    s_playerVehicle = vehicle;
}

GameObject* VehicleRegistry::activePlayerVehicle() {
    GameObject* vehicle = s_playerVehicle.get();
    // A vehicle destroyed this frame is gone for the game already, though it is deleted at the frame's end.
    return vehicle != nullptr && !vehicle->isDestroyed() ? vehicle : nullptr;
}

void VehicleRegistry::ResetForTests() {
    s_playerVehicle = nullptr;
}

} // namespace tolva
