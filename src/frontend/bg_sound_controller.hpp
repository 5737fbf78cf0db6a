#pragma once

#include "platform/core/object.hpp"

namespace tolva {

// Keeps the background music object alive across scene loads; a second keeper removes its own object,
// so two music tracks never play over each other.
class BgSoundController : public Component {
public:
    static inline Ref<BgSoundController> instance;
    static BgSoundController* Instance() { return instance.get(); }

    void Awake() override;
};

} // namespace tolva
