#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

// Paints a rival car's body in one colour picked at random when the car starts.
class RandomAICarColor : public Component {
public:
    std::vector<Color> carColors;

    void Start() override;
};

} // namespace tolva
