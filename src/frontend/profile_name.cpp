/*
 * Turns raw typed bytes into a name in one pass from front to back. ProfileNameFrom asks DecodeOne
 * for the next sequence, drops or keeps it, and moves on by its length until the input or the
 * character limit runs out.
 */
#include "frontend/profile_name.hpp"

namespace tolva {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, with its code point; 0 when the
// bytes there do not form one (overlong forms, surrogates and values past U+10FFFF included).
int DecodeOne(std::string_view text, char32_t& codePoint) {
    // Reads through unsigned char so that bytes from 0x80 up do not turn negative where char is
    // signed. The text must not be empty, as byte 0 is read before any length check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < static_cast<std::size_t>(length)) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 41 = 233, which
        // is U+00E9.
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte form
    // needs.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

std::string ProfileNameFrom(std::string_view typed) {
    std::string name;
    int characters = 0;
    while (!typed.empty() && characters < kProfileNameMaxCharacters) {
        char32_t c = 0;
        const int length = DecodeOne(typed, c);
        if (length == 0) {
            // Only one byte goes, since the next may start a valid sequence.
            typed.remove_prefix(1);
            continue;
        }
        if (!IsControl(c)) {
            if (c >= 'a' && c <= 'z') {
                name += static_cast<char>(c - 'a' + 'A');
            } else {
                name.append(typed.substr(0, static_cast<std::size_t>(length)));
            }
            ++characters;
        }
        typed.remove_prefix(static_cast<std::size_t>(length));
    }
    return name.empty() ? std::string(kDefaultProfileName) : name;
}

} // namespace tolva
