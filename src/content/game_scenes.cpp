#include "content/game_scenes.hpp"

#include "content/endless_scene.hpp"
#include "content/entry_scenes.hpp"
#include "content/front_end_scenes.hpp"
#include "content/stunt_scenes.hpp"
#include "core/game_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"

namespace tolva {

void RegisterGameScenes() {
    // The vehicle kit stops the player's car and the chase camera while the car is out of play. Bound on
    // every call, so a kit whose settings were reset (as tests do) is bound again.
    VehicleKitSettings::BindPlayerOutOfPlay([] { return GameManager::Instance().isFinished; });
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    RegisterEntryScenes();
    RegisterFrontEndScenes();
    RegisterStuntScenes();
    RegisterEndlessScene();
}

} // namespace tolva
