/*
 * Keeps a piece of scenery inactive and its animator disabled from start until an object tagged as
 * the player enters the trigger; later entries just ask for the same active state again.
 */
#include "stunt/trigger_animations.hpp"

#include "core/tags.hpp"
#include "platform/kits/tweens/scenery_tween_animator.hpp"
#include "platform/physics/collider.hpp"

namespace tolva {

void TriggerAnimations::Start() {
    if (sceneryAnimator) {
        sceneryAnimator->gameObject()->SetActive(false);
        sceneryAnimator->SetEnabled(false);
    }
}

void TriggerAnimations::OnTriggerEnter(Collider& other) {
    if (other.gameObject() == nullptr || !other.gameObject()->CompareTag(Tags::playerTag) || !sceneryAnimator) {
        return;
    }
    sceneryAnimator->gameObject()->SetActive(true);
    sceneryAnimator->SetEnabled(true);
}

} // namespace tolva
