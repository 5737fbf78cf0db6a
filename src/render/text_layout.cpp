/*
 * Turns UTF-8 bytes into code points, and code points into placed glyphs for a text box.
 * LayoutText splits the text at newlines, BreakParagraph cuts each paragraph into lines that index
 * the whole text, and the lines are then placed downwards from the aligned top. Measure and the
 * placing loop add advances and kerning in the same way, so alignment agrees with the glyphs'
 * positions. The y axis points up, with the bottom of the box at 0.
 */
#include "render/text_layout.hpp"

#include <algorithm>

namespace tolva {

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The continuation bytes must all be there and all be continuation bytes; otherwise only the
        // lead byte is replaced, so a stray byte does not swallow the letter after it.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        // With ok false from the start, nothing past the end is read. Example: C3 A9 gives 3, then
        // 3 << 6 | 0x29 = 0xE9.
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        const std::size_t used = static_cast<std::size_t>(extra) + 1;
        static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        // Well-formed bytes, bad value: too long an encoding (C0 80 for 0), a surrogate or beyond
        // the Unicode range. The whole sequence becomes one replacement character.
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            i += used;
            continue;
        }
        out.push_back(cp);
        i += used;
    }
    return out;
}

namespace {

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0; // exclusive, trailing spaces not counted
    float width = 0.0f;
};

// Kerning counts only between letters inside the range, so a line's last letter is not kerned to
// the next line.
float Measure(std::u32string_view text, std::size_t begin, std::size_t end, const GlyphMetrics& metrics) {
    float width = 0.0f;
    for (std::size_t i = begin; i < end; ++i) {
        width += metrics.Advance(text[i]);
        if (i + 1 < end) {
            width += metrics.Kerning(text[i], text[i + 1]);
        }
    }
    return width;
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

void BreakParagraph(std::u32string_view text, std::size_t begin, std::size_t end, const GlyphMetrics& metrics,
                    const TextBox& box, std::vector<Line>& lines) {
    if (!box.wrap || box.width <= 0.0f) {
        lines.push_back({begin, end, Measure(text, begin, end, metrics)});
        return;
    }
    std::size_t lineBegin = begin;
    while (true) {
        // Greedy: take words while they fit; a word wider than the whole box is cut between letters.
        std::size_t lineEnd = lineBegin;
        std::size_t cursor = lineBegin;
        while (cursor < end) {
            std::size_t wordEnd = cursor;
            while (wordEnd < end && IsSpace(text[wordEnd])) {
                ++wordEnd;
            }
            while (wordEnd < end && !IsSpace(text[wordEnd])) {
                ++wordEnd;
            }
            // Measured from the start of the line, so the spaces and kerning between words count;
            // the 0.01 absorbs rounding.
            if (Measure(text, lineBegin, wordEnd, metrics) <= box.width + 0.01f) {
                lineEnd = wordEnd;
                cursor = wordEnd;
                continue;
            }
            if (lineEnd == lineBegin) {
                // Not even the first word fits: as many letters as do, at least one.
                std::size_t cut = lineBegin + 1;
                // With letters 10 wide and a box of 25, abcdef is cut to ab, cd and ef. The
                // minimum of one letter guarantees progress in a box narrower than that.
                while (cut < wordEnd && Measure(text, lineBegin, cut + 1, metrics) <= box.width + 0.01f) {
                    ++cut;
                }
                lineEnd = cut;
            }
            break;
        }
        std::size_t trimmed = lineEnd;
        while (trimmed > lineBegin && IsSpace(text[trimmed - 1])) {
            --trimmed;
        }
        lines.push_back({lineBegin, trimmed, Measure(text, lineBegin, trimmed, metrics)});
        // Tested after the push, so an empty paragraph still gives one empty line.
        if (lineEnd >= end) {
            return;
        }
        lineBegin = lineEnd;
        while (lineBegin < end && IsSpace(text[lineBegin])) {
            ++lineBegin;
        }
        // Only spaces were left, which must not open another line.
        if (lineBegin >= end) {
            return;
        }
    }
}

} // namespace

TextLayoutResult LayoutText(std::u32string_view text, const GlyphMetrics& metrics, const TextBox& box) {
    TextLayoutResult result;
    std::vector<Line> lines;
    std::size_t paragraph = 0;
    // Running to i == size closes the last paragraph, so even empty text gives one line and
    // lines.size() - 1 below cannot wrap round.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == U'\n') {
            std::size_t end = i;
            if (end > paragraph && text[end - 1] == U'\r') {
                --end;
            }
            BreakParagraph(text, paragraph, end, metrics, box, lines);
            paragraph = i + 1;
        }
    }
    result.lineCount = static_cast<int>(lines.size());
    const float step = metrics.lineHeight() * box.lineSpacing;
    const float blockHeight = metrics.ascent() + metrics.descent() + step * static_cast<float>(lines.size() - 1);
    float top = box.height;
    switch (box.alignY) {
    case TextAlignY::Top:
        top = box.height;
        break;
    case TextAlignY::Middle:
        // A box of 100 and a block of 34 give a top of 67, leaving 33 above and below.
        top = (box.height + blockHeight) * 0.5f;
        break;
    case TextAlignY::Bottom:
        top = blockHeight;
        break;
    }
    float baseline = top - metrics.ascent();
    for (const Line& line : lines) {
        result.widest = std::max(result.widest, line.width);
        float x = 0.0f;
        switch (box.alignX) {
        case TextAlignX::Left:
            x = 0.0f;
            break;
        case TextAlignX::Center:
            // Negative when a line is wider than the box, which then sticks out equally on both
            // sides.
            x = (box.width - line.width) * 0.5f;
            break;
        case TextAlignX::Right:
            x = box.width - line.width;
            break;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            result.glyphs.push_back({text[i], x, baseline});
            x += metrics.Advance(text[i]);
            if (i + 1 < line.end) {
                x += metrics.Kerning(text[i], text[i + 1]);
            }
        }
        // Overwritten per line, so the caret ends up after the last line's final glyph, or at its
        // aligned start if it is empty.
        result.caretX = x;
        result.caretBaseline = baseline;
        baseline -= step;
    }
    return result;
}

} // namespace tolva
