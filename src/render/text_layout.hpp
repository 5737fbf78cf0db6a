#pragma once

// Where each glyph of a UI text goes: lines, word wrap and alignment inside the text's rectangle.
// Pure arithmetic over the font's metrics, so it is tested without a font or a window.

#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// UTF-8 to code points; a malformed sequence becomes U+FFFD and decoding carries on after it.
std::u32string DecodeUtf8(std::string_view text);

class GlyphMetrics {
public:
    virtual ~GlyphMetrics() = default;
    virtual float Advance(char32_t codepoint) const = 0;
    virtual float Kerning(char32_t /*left*/, char32_t /*right*/) const { return 0.0f; }
    virtual float ascent() const = 0;  // above the baseline, positive
    virtual float descent() const = 0; // below the baseline, positive
    virtual float lineHeight() const = 0;
};

enum class TextAlignX { Left, Center, Right };
enum class TextAlignY { Top, Middle, Bottom };

struct TextBox {
    float width = 0.0f;
    float height = 0.0f;
    TextAlignX alignX = TextAlignX::Left;
    TextAlignY alignY = TextAlignY::Top;
    bool wrap = true;
    float lineSpacing = 1.0f;
};

struct PlacedGlyph {
    char32_t codepoint = 0;
    float x = 0.0f;        // pen position, from the box's left edge
    float baseline = 0.0f; // from the box's bottom edge, y up
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    int lineCount = 0;
    float widest = 0.0f; // width of the longest line
    // Where the next typed letter would go: after the last glyph of the last line.
    float caretX = 0.0f;
    float caretBaseline = 0.0f;
};

// Lays the text out in a box whose lower-left corner is (0, 0). Lines that do not fit overflow the
// box (they are not dropped): a score that outgrows its label must still be read.
TextLayoutResult LayoutText(std::u32string_view text, const GlyphMetrics& metrics, const TextBox& box);

} // namespace tolva
