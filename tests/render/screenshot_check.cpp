// Checks the pictures of a windowed run: each is a whole PNG of the expected size that shows a real
// frame (many distinct colours, not a blank or a single clear colour).
//
//   tolva_screenshot_check WIDTH HEIGHT MIN_COLOURS FILE...
//
// Exit status 0 when every file passes, 1 otherwise; one line per file says why.

#include "platform/graphics/png.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

int ToInt(std::string_view text) {
    int value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT MIN_COLOURS FILE...\n", argv[0]);
        return 2;
    }
    const int width = ToInt(argv[1]);
    const int height = ToInt(argv[2]);
    const int minColours = ToInt(argv[3]);
    bool allGood = true;
    for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto picture = tolva::DecodePNG(bytes);
        if (!picture) {
            std::printf("FAIL %s: not a valid PNG\n", argv[i]);
            allGood = false;
            continue;
        }
        if (picture->width() != width || picture->height() != height) {
            std::printf("FAIL %s: %dx%d, expected %dx%d\n", argv[i], picture->width(), picture->height(), width,
                        height);
            allGood = false;
            continue;
        }
        std::unordered_set<std::uint32_t> colours;
        const auto& p = picture->pixels();
        for (std::size_t k = 0; k + 3 < p.size(); k += 4) {
            colours.insert(static_cast<std::uint32_t>(p[k]) << 16 | static_cast<std::uint32_t>(p[k + 1]) << 8 |
                           p[k + 2]);
        }
        const bool enough = static_cast<int>(colours.size()) >= minColours;
        std::printf("%s %s: %dx%d, %zu colours\n", enough ? "ok" : "FAIL", argv[i], width, height, colours.size());
        allGood = allGood && enough;
    }
    return allGood ? 0 : 1;
}
