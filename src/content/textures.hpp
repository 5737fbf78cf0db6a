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
    // Paints every texture now. A texture is otherwise painted the first time it is drawn, which in a
    // window would be a frame or two late: the windowed game paints them all before its first frame.
    static void PaintAll();
};

} // namespace tolva
