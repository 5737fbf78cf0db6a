#include "render/gpu_texture_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolva {
namespace {

// An RGBA image whose red channel holds `values`, row by row; the other channels are fixed.
std::vector<std::uint8_t> Red(const std::vector<int>& values) {
    std::vector<std::uint8_t> pixels;
    for (int v : values) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(v), 10, 200, 255});
    }
    return pixels;
}

std::vector<int> RedOf(const std::vector<std::uint8_t>& pixels) {
    std::vector<int> out;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        out.push_back(pixels[i]);
    }
    return out;
}

// Mip levels made on the CPU: every texel of a level counts in the next, whatever the sizes.
TEST(HalveImage, EachTexelIsTheRoundedMeanOfTheBlockItCovers) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<int> red;
        std::vector<int> halved;
    };
    const std::vector<Case> cases = {
        {"2 x 2 to one texel, rounded", 2, 2, {0, 1, 1, 1}, {1}},
        {"4 x 2 to 2 x 1", 4, 2, {0, 100, 200, 255, 100, 0, 255, 200}, {50, 228}},
        {"an odd row keeps its last texel", 3, 1, {30, 60, 90}, {60}},
        {"5 x 1: blocks of 2 and 3", 5, 1, {10, 20, 30, 40, 50}, {15, 40}},
        {"a column of 1 x 4", 1, 4, {0, 40, 80, 120}, {20, 100}},
        {"1 x 1 stays", 1, 1, {77}, {77}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> out = HalveImage(Red(c.red).data(), c.width, c.height);
        EXPECT_EQ(RedOf(out), c.halved) << c.what;
        for (std::size_t i = 0; i < out.size(); i += 4) {
            EXPECT_EQ(out[i + 1], 10) << c.what;
            EXPECT_EQ(out[i + 2], 200) << c.what;
            EXPECT_EQ(out[i + 3], 255) << c.what;
        }
    }
}

} // namespace
} // namespace tolva
