#pragma once

// Fades, locks or lets the pointer through a whole UI subtree at once.

#include "platform/core/object.hpp"

namespace tolva {

class CanvasGroup : public Component {
public:
    // Multiplies the alpha of every graphic below.
    float alpha = 1.0f;
    // False makes every button and input field below refuse the pointer.
    bool interactable = true;
    // False lets the pointer pass through every graphic below.
    bool blocksRaycasts = true;
    // Stops the groups above this one from having a say.
    bool ignoreParentGroups = false;

    // What the enabled groups at and above an object allow, up to the first that ignores its parents.
    static float AlphaAt(const GameObject& object);
    static bool InteractableAt(const GameObject& object);
    static bool BlocksRaycastsAt(const GameObject& object);
};

} // namespace tolva
