// Checks the pictures of a windowed run: each is a whole PNG of the expected size that shows a real
// frame (many distinct colours, not a blank or a single clear colour).
//
//   tolva_screenshot_check WIDTH HEIGHT MIN_COLOURS FILE...
//
// With --views, it reads the notes the game wrote beside its numbered screenshots (DIR/shots.tsv) and
// checks every picture taken while a level was played: the view is not mostly one dark colour, and the
// game saw the player's car in it.
//
//   tolva_screenshot_check --views DIR
//
// Exit status 0 when every file passes, 1 otherwise (2 for bad arguments or no notes); one line per
// failing file says why, and one line per scene sums up.

#include "platform/graphics/png.hpp"
#include "screenshot_rules.hpp"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

int ToInt(std::string_view text) {
    int value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<tolva::Texture2D> ReadPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return tolva::DecodePNG(bytes);
}

int CheckViews(const std::filesystem::path& dir) {
    std::ifstream notes(dir / "shots.tsv");
    if (!notes) {
        std::fprintf(stderr, "no %s\n", (dir / "shots.tsv").string().c_str());
        return 2;
    }
    struct Tally {
        int shots = 0;
        int played = 0;
        int dark = 0;
        int hidden = 0;
    };
    std::map<std::string, Tally> scenes;
    bool allGood = true;
    std::string line;
    while (std::getline(notes, line)) {
        const auto note = tolva::test::ParseShotNote(line);
        if (!note) {
            std::printf("FAIL: a note of no known shape: '%s'\n", line.c_str());
            allGood = false;
            continue;
        }
        Tally& tally = scenes[note->scene];
        ++tally.shots;
        if (!note->playing) {
            continue;
        }
        ++tally.played;
        const auto picture = ReadPicture(dir / note->file);
        if (!picture) {
            std::printf("FAIL %s (%s): not a valid PNG\n", note->file.c_str(), note->scene.c_str());
            allGood = false;
            continue;
        }
        if (tolva::test::MostlyOneDarkColour(*picture)) {
            const auto dominant = tolva::test::Dominant(*picture);
            std::printf("FAIL %s (%s): %.0f %% of the view is one dark colour (%d, %d, %d)\n", note->file.c_str(),
                        note->scene.c_str(), dominant.share * 100.0, dominant.r, dominant.g, dominant.b);
            ++tally.dark;
            allGood = false;
        }
        if (!note->carSeen) {
            std::printf("FAIL %s (%s): the player's car is not in sight\n", note->file.c_str(), note->scene.c_str());
            ++tally.hidden;
            allGood = false;
        }
    }
    if (scenes.empty()) {
        std::fprintf(stderr, "%s holds no notes\n", (dir / "shots.tsv").string().c_str());
        return 2;
    }
    for (const auto& [scene, tally] : scenes) {
        std::printf("%s %s: %d shots, %d while playing, %d mostly dark, %d without the car\n",
                    tally.dark + tally.hidden == 0 ? "ok" : "FAIL", scene.c_str(), tally.shots, tally.played,
                    tally.dark, tally.hidden);
    }
    return allGood ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--views") {
        return CheckViews(argv[2]);
    }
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
