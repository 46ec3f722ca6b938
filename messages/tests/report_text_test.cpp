/*
 * Checks which last bytes make reportText append a full stop, with bytes on both sides of "."
 * (0x2E): ")" is 0x29 and adds nothing, "0" is 0x30 and adds one. The Japanese full stop ends in a
 * byte above 0x7F, so it gets one as well.
 */
#include "messages/report_text.h"

#include <string>

#include <gtest/gtest.h>

namespace horomi {
namespace {

TEST(ReportText, AppendsAFullStopOnlyAfterCharactersThatComeAfterIt) {
    struct Row {
        const char* name;
        std::string message;
        std::string shown;
    };
    const Row rows[] = {
        {"a letter", "abc", "abc."},
        {"a full stop already", "done.", "done."},
        {"a closing parenthesis, before '.'", "(x)", "(x)"},
        {"an exclamation mark, before '.'", "ok!", "ok!"},
        {"a digit, after '.'", "50000", "50000."},
        {"a Japanese character", "ください", "ください."},
        {"a Japanese full stop", "減らしてください。", "減らしてください。."},
        {"broken UTF-8 at the end", "a\xE3\x81", "a\xE3\x81."},
        {"nothing", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(reportText(row.message), row.shown) << row.name;
    }
}

}  // namespace
}  // namespace horomi
