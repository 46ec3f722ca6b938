#include "messages/report_text.h"

namespace horomi {

std::string reportText(std::string_view message) {
    std::string text(message);
    // A last byte of 0x80 or more ends a character beyond ASCII (or broken
    // text, which reads as U+FFFD): every one of them comes after ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

}  // namespace horomi
