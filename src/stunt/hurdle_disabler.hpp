#pragma once

#include "platform/core/object.hpp"

namespace tolva {

// On a hurdle with a trigger: the hurdle is removed once it has fallen into a dead zone.
class HurdleDisabler : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
};

} // namespace tolva
