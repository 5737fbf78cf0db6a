#pragma once

#include "platform/core/object.hpp"

namespace tolva {

class SceneryTweenAnimator;

// A trigger volume that wakes an animated piece of scenery when the player's vehicle drives into it.
class TriggerAnimations : public Component {
public:
    Ref<SceneryTweenAnimator> sceneryAnimator;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void Refs(RefVisitor& visitor) override { visitor(sceneryAnimator); }
};

} // namespace tolva
