/*
 * Deactivates its own object, rather than destroying it, when a collider with the dead-zone tag
 * enters.
 */
#include "stunt/hurdle_disabler.hpp"

#include "core/tags.hpp"
#include "platform/physics/collider.hpp"

namespace tolva {

void HurdleDisabler::OnTriggerEnter(Collider& other) {
    if (other.gameObject() != nullptr && other.gameObject()->CompareTag(Tags::deadZoneTag)) {
        gameObject()->SetActive(false);
    }
}

} // namespace tolva
