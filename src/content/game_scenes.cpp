#include "content/game_scenes.hpp"

#include "content/entry_scenes.hpp"
#include "content/stunt_scenes.hpp"
#include "platform/engine.hpp"

namespace tolva {

void RegisterGameScenes() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    RegisterEntryScenes();
    RegisterStuntScenes();
}

} // namespace tolva
