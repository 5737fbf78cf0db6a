/*
 * Checks the screenshot rules on small generated pictures and hand-written note lines, so no game
 * run or image file is needed. The blindness cases vary the fill colour and its share separately,
 * because a picture has to fail on both to be called blind.
 */
#include "screenshot_rules.hpp"

#include <gtest/gtest.h>

namespace tolva::test {
namespace {

// A picture whose first `share` of pixels are `fill` and the rest a spread of bright colours.
Texture2D Picture(Color fill, double share) {
    // 40 by 25 gives 1000 pixels, so a share of 0.35 fills the first 350.
    Texture2D picture(40, 25);
    auto& p = picture.pixels();
    const std::size_t pixels = p.size() / 4;
    const auto filled = static_cast<std::size_t>(share * static_cast<double>(pixels));
    for (std::size_t i = 0; i < pixels; ++i) {
        const bool isFill = i < filled;
        // The spread starts at 96, 128 and 64 per channel, whose luma is about 111, so the rest of
        // the picture cannot pass for dark.
        p[i * 4 + 0] = isFill ? static_cast<std::uint8_t>(fill.r * 255.0f) : static_cast<std::uint8_t>(96 + i % 160);
        p[i * 4 + 1] = isFill ? static_cast<std::uint8_t>(fill.g * 255.0f) : static_cast<std::uint8_t>(128 + i * 7 % 128);
        p[i * 4 + 2] = isFill ? static_cast<std::uint8_t>(fill.b * 255.0f) : static_cast<std::uint8_t>(64 + i * 13 % 192);
        p[i * 4 + 3] = 255;
    }
    return picture;
}

TEST(ScreenshotRules, AViewIsBlindWhenMostOfItIsOneDarkColour) {
    struct Case {
        const char* what;
        Color fill;
        double share;
        bool blind;
    };
    // The ramp colour becomes bytes (30, 25, 38), whose bucket middle (24, 24, 40) has a luma near
    // 26, below the limit of 64. The tarmac becomes 114 per channel, with a bucket middle of 120,
    // and stays above it.
    const Case cases[] = {
        {"all black: the camera inside the track", Color(0, 0, 0, 1), 1.0, true},
        {"most of it the dark underside of a ramp", Color(0.12f, 0.1f, 0.15f, 1), 0.6, true},
        {"a bright sky over half the view is a view", Color(0.45f, 0.7f, 0.95f, 1), 0.7, false},
        {"a dark road under a third of the view", Color(0.1f, 0.1f, 0.1f, 1), 0.35, false},
        {"a mid-grey tarmac filling the view is not dark", Color(0.45f, 0.45f, 0.45f, 1), 0.9, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MostlyOneDarkColour(Picture(c.fill, c.share)), c.blind) << c.what;
    }
    EXPECT_FALSE(MostlyOneDarkColour(Texture2D())) << "an empty picture";
}

TEST(ScreenshotRules, NotesReadBackAsTheGameWroteThemAndOthersAreRefused) {
    const auto note = ParseShotNote("shot-0003.png\tMyGamePlayGT\tplaying\tcar-hidden");
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->file, "shot-0003.png");
    EXPECT_EQ(note->scene, "MyGamePlayGT");
    EXPECT_TRUE(note->playing);
    EXPECT_FALSE(note->carSeen);
    const auto idle = ParseShotNote("shot-0001.png\tMyMainMenu\tidle\tcar-hidden");
    ASSERT_TRUE(idle.has_value());
    EXPECT_FALSE(idle->playing);

    // In order: an empty line, a field short, a field too many, an unknown play word, an unknown
    // car word and an empty file name.
    for (const char* bad : {"", "shot-0001.png\tMyGamePlayGT\tplaying", "shot.png\tA\tplaying\tcar-seen\textra",
                            "shot.png\tA\tdriving\tcar-seen", "shot.png\tA\tplaying\tseen", "\tA\tidle\tcar-seen"}) {
        EXPECT_FALSE(ParseShotNote(bad).has_value()) << "'" << bad << "'";
    }
}

} // namespace
} // namespace tolva::test
