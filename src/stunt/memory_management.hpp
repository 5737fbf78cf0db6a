#pragma once

#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <vector>

namespace tolva {

// The loader of a heavy scene: switches its objects on one at a time, a short pause of real time
// apart, so no single frame builds them all; then removes itself.
class MemoryManagement : public Component {
public:
    float delayValue = 0.02f; // seconds of real time between steps
    std::vector<Ref<GameObject>> componentsToEnableWithDelay;
    WaitForSecondsRealtime delay{0.02}; // made at start from delayValue, reused for every pause

    void Start() override;
    void Refs(RefVisitor& visitor) override { visitor(componentsToEnableWithDelay); }

private:
    Sequence EnableObjects();
};

} // namespace tolva
