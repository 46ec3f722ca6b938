#include "printing/pdf_syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "printing/testing/case_names.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

struct RealCase {
    const char* name;
    double value;
    std::string_view written;
};

const RealCase kRealCases[] = {
    {"zero", 0.0, "0"},
    {"negative zero", -0.0, "0"},
    {"a negative that rounds to zero", -4e-7, "0"},
    {"a whole number", 595.0, "595"},
    {"the scale of 1200 dpi", 72.0 / 1200, "0.06"},
    {"a negative scale", -72.0 / 1200, "-0.06"},
    {"trailing zeros dropped", 12.5, "12.5"},
    {"six decimals kept", 0.123456, "0.123456"},
    {"the seventh decimal rounds", 0.1234567, "0.123457"},
    {"an exact half rounds to even, down", 0.0078125, "0.007812"},
    {"an exact half rounds to even, up", 0.0234375, "0.023438"},
    {"a carry through every digit", 9.9999996, "10"},
    {"large", 1e12 + 0.5, "1000000000000.5"},
    {"below a millionth rounds to zero", 1e-7, "0"},
};

class PdfReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(PdfReal, IsWrittenInFixedNotation) {
    std::string out = "x";
    appendReal(out, GetParam().value);
    std::string expected = "x";
    expected += GetParam().written;
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Values, PdfReal, ::testing::ValuesIn(kRealCases), NamedByRow{});

// The bytes of std::to_chars in fixed notation with six decimals, trimmed as
// the PDF writer trims them.
std::string viaToChars(double value) {
    std::array<char, 128> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, 6);
    const char* begin = digits.data();
    const char* end = result.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    if (end - begin == 2 && begin[0] == '-' && begin[1] == '0') ++begin;
    return std::string(begin, end);
}

// Where the standard library has it, the writer gives exactly its bytes, for
// page coordinates, values of every size and values on a rounding edge.
TEST(PdfRealAgainstToChars, GivesTheSameBytesForRandomValues) {
    const std::uint64_t seed = testSeed();
    SCOPED_TRACE(seedTrace(seed));
    std::mt19937_64 random(seed);
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        switch (i % 4) {
            case 0:
                value = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
                break;
            case 1:  // device pixels at 1200 dpi in points
                value =
                    std::uniform_int_distribution<int>(-20000000, 20000000)(random) * 72.0 / 1200;
                break;
            case 2:  // any size down to the tiniest
                value = std::ldexp(static_cast<double>(random() >> 11),
                                   -static_cast<int>(random() % 100));
                break;
            default:  // near a half of the last decimal
                value =
                    std::round(std::uniform_real_distribution<double>(-1e3, 1e3)(random) * 1e6) /
                        1e6 +
                    5e-7;
                break;
        }
        std::string written;
        appendReal(written, value);
        ASSERT_EQ(written, viaToChars(value)) << "value " << value;
    }
}

}  // namespace
}  // namespace horomi
