/*
 * The first keeper to wake registers itself in `instance`; later ones destroy their objects.
 */
#include "frontend/bg_sound_controller.hpp"

namespace tolva {

void BgSoundController::Awake() {
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
}

} // namespace tolva
