/*
 * Runs one coroutine that pauses before, between and after the activations: n entries take n + 2
 * pauses, because an empty entry still costs its own.
 */
#include "stunt/memory_management.hpp"

namespace tolva {

void MemoryManagement::Start() {
    delay = WaitForSecondsRealtime{delayValue};
    StartCoroutine(EnableObjects());
}

Sequence MemoryManagement::EnableObjects() {
    co_await delay;
    for (std::size_t i = 0; i < componentsToEnableWithDelay.size(); ++i) {
        if (componentsToEnableWithDelay[i]) {
            componentsToEnableWithDelay[i]->SetActive(true);
        }
        co_await delay;
    }
    co_await delay;
    Destroy(gameObject());
}

} // namespace tolva
