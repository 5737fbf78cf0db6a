/*
 * Checks UTF-8 decoding and text layout with a made-up font whose sizes are round numbers, so
 * expected positions can be worked out by hand. The layout tests pass a string, the metrics and a
 * box to LayoutText, then read back the placed glyphs, line count, widest line or caret.
 * Coordinates have y pointing up with 0 at the bottom of the box, so the first baseline is the box
 * height less the ascent and each further line sits 12 lower.
 */
#include "render/text_layout.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

// Every letter 10 wide, a space 5; "AV" kerns by -2. Ascent 8, descent 2, lines 12 apart.
class FixedMetrics : public GlyphMetrics {
public:
    float Advance(char32_t c) const override { return c == U' ' ? 5.0f : 10.0f; }
    float Kerning(char32_t a, char32_t b) const override { return a == U'A' && b == U'V' ? -2.0f : 0.0f; }
    float ascent() const override { return 8.0f; }
    float descent() const override { return 2.0f; }
    float lineHeight() const override { return 12.0f; }
};

// Picks a line out by exact float equality, which holds because the metrics and box sizes here are
// whole numbers. A baseline with no glyphs gives an empty string, so a wrong baseline shows up as
// a text mismatch.
std::u32string LineOf(const TextLayoutResult& layout, float baseline) {
    std::u32string line;
    for (const PlacedGlyph& g : layout.glyphs) {
        if (g.baseline == baseline) {
            line.push_back(g.codepoint);
        }
    }
    return line;
}

TEST(DecodeUtf8, TurnsBytesIntoCodePointsAndReplacesBrokenSequences) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    // A hex escape swallows each hex digit after it, so the letter following a broken byte must
    // not be one of a to f; z is not.
    const Case cases[] = {
        {"abc", U"abc"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x82\xAC 5", U"\u20AC 5"},
        {"\xF0\x9F\x8F\x81", U"\U0001F3C1"},
        {"a\xFFz", U"a\uFFFDz"},       // a byte that starts nothing
        {"a\xC3z", U"a\uFFFDz"},       // a lead byte without its continuation keeps the next letter
        {"\xE2\x82", U"\uFFFD\uFFFD"}, // cut off at the end
        {"\xC0\xAF", U"\uFFFD"},       // an overlong slash
        {"\xED\xA0\x80", U"\uFFFD"},   // a UTF-16 surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.bytes;
    }
}

TEST(LayoutText, WrapsAtSpacesAndCutsWordsTooLongForTheBox) {
    const FixedMetrics metrics;
    TextBox box;
    box.width = 50.0f; // five letters
    box.height = 100.0f;
    // "GO GO" is 20 + 5 + 20 = 45 wide and fits in 50, while adding a space and "GOAL" would make
    // 90. The space at the break lands on neither line.
    const TextLayoutResult words = LayoutText(U"GO GO GOAL", metrics, box);
    ASSERT_EQ(words.lineCount, 2);
    EXPECT_EQ(LineOf(words, 92.0f), U"GO GO"); // first baseline: top minus ascent
    EXPECT_EQ(LineOf(words, 80.0f), U"GOAL");

    // Ten letters are 100 wide, so the cut falls after five; a line exactly as wide as the box
    // still fits.
    const TextLayoutResult longWord = LayoutText(U"CHECKPOINT", metrics, box);
    ASSERT_EQ(longWord.lineCount, 2);
    EXPECT_EQ(LineOf(longWord, 92.0f), U"CHECK");
    EXPECT_EQ(LineOf(longWord, 80.0f), U"POINT");

    // Eight letters and two spaces give 80 + 10 = 90 on the single line.
    box.wrap = false;
    const TextLayoutResult overflow = LayoutText(U"GO GO GOAL", metrics, box);
    EXPECT_EQ(overflow.lineCount, 1);
    EXPECT_FLOAT_EQ(overflow.widest, 90.0f); // wider than the box, and still all there
}

TEST(LayoutText, NewlinesBreakAndEmptyLinesKeepTheirPlace) {
    const FixedMetrics metrics;
    TextBox box;
    box.width = 200.0f;
    box.height = 50.0f;
    // Three baselines come out at 42, 30 and 18. The carriage return leaves no glyph behind, and
    // the empty line at 30 pushes "DONE" down to 18.
    const TextLayoutResult layout = LayoutText(U"LEVEL\r\n\nDONE", metrics, box);
    ASSERT_EQ(layout.lineCount, 3);
    EXPECT_EQ(LineOf(layout, 42.0f), U"LEVEL");
    EXPECT_EQ(LineOf(layout, 18.0f), U"DONE");
}

TEST(LayoutText, AlignsEachLineInTheBox) {
    const FixedMetrics metrics;
    struct Case {
        TextAlignX x;
        TextAlignY y;
        float firstX;
        float baseline;
    };
    // "AV": 10 + 10 - 2 = 18 wide; one line 10 tall in a 100 x 40 box.
    const Case cases[] = {
        {TextAlignX::Left, TextAlignY::Top, 0.0f, 32.0f},
        {TextAlignX::Center, TextAlignY::Middle, 41.0f, 17.0f},
        {TextAlignX::Right, TextAlignY::Bottom, 82.0f, 2.0f},
    };
    // Centred, x starts at (100 - 18) / 2 = 41. Vertically the spare 30 is halved to 15, and the
    // descent of 2 lifts the baseline to 17.
    for (const Case& c : cases) {
        TextBox box;
        box.width = 100.0f;
        box.height = 40.0f;
        box.alignX = c.x;
        box.alignY = c.y;
        const TextLayoutResult layout = LayoutText(U"AV", metrics, box);
        ASSERT_EQ(layout.glyphs.size(), 2u);
        EXPECT_FLOAT_EQ(layout.glyphs[0].x, c.firstX);
        EXPECT_FLOAT_EQ(layout.glyphs[1].x, c.firstX + 8.0f); // kerned
        EXPECT_FLOAT_EQ(layout.glyphs[0].baseline, c.baseline);
    }
}

TEST(LayoutText, TheCaretFollowsTheLastLetterAndSitsAtTheStartOfAnEmptyText) {
    const FixedMetrics metrics;
    TextBox box;
    box.width = 100.0f;
    box.height = 20.0f;
    box.alignX = TextAlignX::Center;
    // An empty text still counts as one line, so the caret has a baseline, 20 - 8 = 12, and a
    // centred line of no width puts it at 50.
    const TextLayoutResult empty = LayoutText(U"", metrics, box);
    EXPECT_EQ(empty.lineCount, 1);
    EXPECT_FLOAT_EQ(empty.caretX, 50.0f);
    EXPECT_FLOAT_EQ(empty.caretBaseline, 12.0f);
    // 30 wide and centred, the text starts at 35 and ends at 65.
    const TextLayoutResult name = LayoutText(U"ABC", metrics, box);
    EXPECT_FLOAT_EQ(name.caretX, 35.0f + 30.0f);
}

} // namespace
} // namespace tolva
