/*
 * Reduces the sheet-count box's UTF-8 text to ASCII digits and signs, then leaves reading and
 * stepping to the worksheet settings' rules. Both go through the same normalising, so full-width
 * input counts as its ASCII form does.
 */
#include "api/count_text.h"

#include "commands/worksheet_settings.h"

namespace horomi {

std::string normalizeCountText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Every character that changes is three bytes long in UTF-8.
        if (lead >= 0xE0 && lead < 0xF0 && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                // For example the bytes EF BC 93 give 0xF000 | 0x0F00 | 0x13 = 0xFF13, the
                // full-width 3, which goes out as "3".
                const auto c = static_cast<char16_t>(((lead & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) |
                                                     (b2 & 0x3Fu));
                const char16_t ascii = countTextAscii(c);
                if (ascii != c) {
                    out.push_back(static_cast<char>(ascii));
                    i += 3;
                    continue;
                }
            }
        }
        // Only one byte is passed over, so a broken sequence cannot swallow a good character
        // behind it.
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::int32_t readSheetCount(std::string_view text) {
    return readSpinText(normalizeCountText(text));
}

std::string stepCountText(std::string_view text, std::int32_t delta) {
    return stepSpinText(normalizeCountText(text), delta);
}

}  // namespace horomi
