/*
 * Hides the whole list before showing the pick, so an object left on by an earlier enable does not
 * stay visible.
 */
#include "frontend/random_activate.hpp"

#include "platform/io/random.hpp"

namespace tolva {

void RandomActivate::OnEnable() {
    for (const Ref<GameObject>& object : btnsList) {
        if (object) {
            object->SetActive(false);
        }
    }
    if (btnsList.empty()) {
        return;
    }
    // The pick is used as an index, so the upper bound has to be exclusive: three objects give 0
    // to 2.
    const int picked = Random::Range(0, static_cast<int>(btnsList.size()));
    if (const Ref<GameObject>& object = btnsList[static_cast<std::size_t>(picked)]) {
        object->SetActive(true);
    }
}

} // namespace tolva
