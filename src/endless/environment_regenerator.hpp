#pragma once

// The endless road is a fixed set of scenery patches laid end to end along z. Each time the player's
// car leaves the end of a patch, the rearmost patch moves to the front, so the road never ends.

#include "platform/core/object.hpp"

namespace tolva {

// Orders scene objects by the z of their positions, rearmost first.
class SortListByTransformZ {
public:
    // 1 if `a` is further ahead than `b`, -1 if behind, 0 if level.
    int Compare(const GameObject& a, const GameObject& b) const;
    bool operator()(const Ref<GameObject>& a, const Ref<GameObject>& b) const { return Compare(*a, *b) < 0; }
};

class EnvironmentRegenerator : public Component {
public:
    // Reordered by z on every regeneration.
    RefList<GameObject> patches;
    float patchLengthZ = 300.0f;
    int currentPatch = 1;

    void Refs(RefVisitor& v) override { v(patches); }

    void Regenerate();
    Vector3 FindNextPatchPosition() const;
    static SortListByTransformZ SortListByTransformZAscending() { return {}; }
};

// The end of a patch: the first exit of the player's car moves the rearmost patch to the front. Later
// exits of the same pass (another collider of the car, or the one still inside when this patch itself
// was the one moved away) do nothing: only the car's next entry arms the trigger again.
class PatchEndTrigger : public Component {
public:
    Ref<EnvironmentRegenerator> environmentRegenerator;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Refs(RefVisitor& v) override { v(environmentRegenerator); }

    bool armed() const { return m_armed; }

private:
    bool m_armed = true;
};

} // namespace tolva
