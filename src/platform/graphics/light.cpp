/*
 * Tests a light's culling mask; layers outside 0..31 count as unlit, whatever the mask.
 */
#include "platform/graphics/light.hpp"

namespace tolva {

Light::~Light() = default;

bool Light::Affects(int layer) const {
    if (layer < 0 || layer > 31) {
        return false;
    }
    return (static_cast<unsigned>(cullingMask) >> static_cast<unsigned>(layer) & 1u) != 0;
}

} // namespace tolva
