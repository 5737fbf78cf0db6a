#pragma once

#include "platform/core/object.hpp"

namespace tolva {

// The scene's one player vehicle, for the parts of a level that need to find it (finish sequences,
// cameras). Registering a new vehicle replaces the old one.
class VehicleRegistry {
public:
    static void RegisterPlayerVehicle(GameObject* vehicle);
    // The registered vehicle, or nullptr once it is destroyed (or when none was registered).
    static GameObject* activePlayerVehicle();
    static void ResetForTests();

private:
    static inline Ref<GameObject> s_playerVehicle;
};

} // namespace tolva
