/*
 * Combines the settings of nested canvas groups for one object: alphas multiply, and the two flags
 * hold only if every visited group allows them.
 */
#include "platform/ui/canvas_group.hpp"

namespace tolva {

namespace {

// Visits the enabled groups from the object upwards until one ignores its parents.
template <class Visit>
void ForEachGroup(const GameObject& object, Visit visit) {
    for (const Transform* t = object.transform(); t != nullptr; t = t->parent()) {
        for (const CanvasGroup* group : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!group->enabled()) {
                continue;
            }
            visit(*group);
            // The test follows the visit, so an ignoring group still counts itself, but groups
            // after it on the same object are skipped too. A disabled group cannot stop the walk.
            if (group->ignoreParentGroups) {
                return;
            }
        }
    }
}

} // namespace

float CanvasGroup::AlphaAt(const GameObject& object) {
    float alpha = 1.0f;
    // Alphas of 0.5 and 0.4 give 0.2; no group gives 1.
    ForEachGroup(object, [&](const CanvasGroup& group) { alpha *= group.alpha; });
    return alpha;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool allowed = true;
    ForEachGroup(object, [&](const CanvasGroup& group) { allowed = allowed && group.interactable; });
    return allowed;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& group) { blocks = blocks && group.blocksRaycasts; });
    return blocks;
}

} // namespace tolva
