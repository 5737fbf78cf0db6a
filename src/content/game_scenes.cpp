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
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    // The vehicle kit stops the player's car and the chase camera while the car is out of play.
    VehicleKitSettings::BindPlayerOutOfPlay([] { return GameManager::Instance().isFinished; });
    RegisterEntryScenes();
    RegisterFrontEndScenes();
    RegisterStuntScenes();
    RegisterEndlessScene();
}

} // namespace tolva
