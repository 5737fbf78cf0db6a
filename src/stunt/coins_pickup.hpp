#pragma once

#include "platform/core/object.hpp"

namespace tolva {

// A coin of a stunt level: its object has a trigger box and, as its first child, the visible model.
// The player's vehicle collects it once; it does not come back within the level.
class CoinsPickup : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
};

} // namespace tolva
