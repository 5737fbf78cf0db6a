#pragma once

// The game's pictures, drawn in code at first use and kept for the process: menu backdrops, the splash
// badge, coins, road and sky textures. Nothing is loaded from disk.

#include "platform/graphics/material.hpp"

#include <string_view>

namespace tolva {

class Textures {
public:
    // The named texture; an unknown name gives a small white texture (and a warning once).
    static TexturePtr Get(std::string_view name);
};

} // namespace tolva
