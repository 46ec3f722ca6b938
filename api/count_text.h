#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horomi {

// The sheet-count box's text rules, shared by every front-end. The box holds
// whatever text was typed or pasted; only a press reads it.

// The ASCII character of a full-width digit or sign, or of the minus sign
// U+2212; any other UTF-16 unit unchanged.
constexpr char16_t countTextAscii(char16_t c) {
    if (c >= u'０' && c <= u'９') {
        return static_cast<char16_t>(u'0' + (c - u'０'));
    }
    switch (c) {
        case u'＋':
            return u'+';
        case u'－':
        case u'\u2212':
            return u'-';
        default:
            return c;
    }
}

// Whether typing may enter c in the box: an ASCII digit, sign or "." or a
// character countTextAscii makes one of them. Pasted text is not held to it.
constexpr bool countTextAccepts(char16_t c) {
    const char16_t ascii = countTextAscii(c);
    return (ascii >= u'0' && ascii <= u'9') || ascii == u'+' || ascii == u'-' || ascii == u'.';
}

// The UTF-8 text with every character countTextAscii changes replaced by its
// ASCII character; everything else, broken UTF-8 included, byte for byte.
std::string normalizeCountText(std::string_view text);

// The sheets a press makes of the box's text: the reading rule of
// commands/worksheet_settings.h after normalising (not a number reads as 0).
std::int32_t readSheetCount(std::string_view text);

// Up/Down on the box: the normalised text read, stepped by delta and written
// back, without bounds but without wrapping round.
std::string stepCountText(std::string_view text, std::int32_t delta);

}  // namespace horomi
