#pragma once

// Shows one object of a list, picked at random each time the component is enabled.

#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

class RandomActivate : public Component {
public:
    std::vector<Ref<GameObject>> btnsList;

    void OnEnable() override;
    void Refs(RefVisitor& v) override { v(btnsList); }
};

} // namespace tolva
