/*
 * Checks that a texture with a paint function runs it only when pixels are first needed, and just
 * once. One counter is shared by three textures, so the expected totals build up from one block to
 * the next.
 */
#include "platform/graphics/material.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolva {
namespace {

TEST(TextureTest, APaintedTextureIsPaintedOnceWhenItsPixelsAreFirstUsedAndAResizeDropsThePaint) {
    int paints = 0;
    const auto red = [&paints] {
        ++paints;
        // The size matches the 2 x 2 textures below at four bytes a pixel. Green and blue stay
        // zero.
        std::vector<std::uint8_t> pixels(2 * 2 * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 255;
            pixels[i + 3] = 255;
        }
        return pixels;
    };

    Texture2D read(2, 2);
    read.PaintOnFirstUse(red);
    EXPECT_EQ(paints, 0) << "nothing is painted before it is needed";
    EXPECT_FALSE(read.painted());
    EXPECT_EQ(read.GetPixel(1, 1), Color::red());
    // Reading through a const reference must find the same painted pixels and not paint again.
    const Texture2D& constRead = read;
    EXPECT_EQ(constRead.pixels()[0], 255);
    EXPECT_EQ(paints, 1) << "painted once";
    EXPECT_TRUE(read.painted());

    Texture2D written(2, 2);
    written.PaintOnFirstUse(red);
    written.SetPixel(0, 0, Color::blue());
    EXPECT_EQ(written.GetPixel(0, 0), Color::blue()) << "a write lands on the painted picture";
    EXPECT_EQ(written.GetPixel(1, 0), Color::red());

    Texture2D resized(2, 2);
    resized.PaintOnFirstUse(red);
    resized.Resize(4, 4, Color::green());
    EXPECT_EQ(resized.GetPixel(3, 3), Color::green());
    // One paint for the texture that was read and one for the one written to; the resized one adds
    // none.
    EXPECT_EQ(paints, 2) << "the resized texture dropped its paint";
}

} // namespace
} // namespace tolva
