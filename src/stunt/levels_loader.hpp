#pragma once

#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

// Two lists kept on a scene object for level designers; nothing reads them at run time.
class LevelsLoader : public Component {
public:
    std::vector<Ref<GameObject>> gtLevels;
    std::vector<Ref<GameObject>> playerCars;

    void Refs(RefVisitor& visitor) override { visitor(gtLevels, playerCars); }
};

} // namespace tolva
