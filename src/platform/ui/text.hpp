#pragma once

// A UI label. The model keeps what to show; the windowed renderer lays out and draws the glyphs.

#include "platform/ui/graphic.hpp"

#include <string>

namespace tolva {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
public:
    Text() { color = Color::FromBytes(50, 50, 50); }

    // UTF-8.
    std::string text;
    // The font the renderer should use; empty for its default.
    std::string font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    // Lets the renderer shrink or grow the size within these bounds so the text fits its rectangle.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
};

} // namespace tolva
