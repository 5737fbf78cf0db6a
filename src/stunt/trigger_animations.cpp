#include "stunt/trigger_animations.hpp"

#include "core/tags.hpp"
#include "platform/collider.hpp"
#include "platform/kits/scenery_tween_animator.hpp"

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
