/*
 * Draws one palette index and passes that colour on with the whole game object; an empty palette
 * changes nothing.
 */
#include "stunt/random_ai_car_color.hpp"

#include "core/helper.hpp"
#include "platform/io/random.hpp"

namespace tolva {

void RandomAICarColor::Start() {
    if (carColors.empty()) {
        return;
    }
    const int index = Random::Range(0, static_cast<int>(carColors.size()));
    Helper::SetColors(gameObject(), carColors[static_cast<std::size_t>(index)]);
}

} // namespace tolva
