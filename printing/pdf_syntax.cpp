#include "printing/pdf_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace horomi {
namespace {

// A number of up to 160 bits in 32-bit limbs, least significant first: room
// for a double's 53-bit mantissa times 10^6, shifted left by up to 87 bits.
using Limbs = std::array<std::uint32_t, 5>;

void multiplyLimbs(Limbs& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
}

bool bitOf(const Limbs& n, int bit) {
    return bit >= 0 && bit < 160 &&
           ((n[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1u) != 0;
}

// n shifted right by bits (or left, for a negative count), rounded half to even.
Limbs shiftRounded(const Limbs& n, int bits) {
    Limbs out{};
    for (int bit = 0; bit < 160; ++bit) {
        if (bitOf(n, bit + bits)) {
            out[static_cast<std::size_t>(bit / 32)] |= 1u << (bit % 32);
        }
    }
    if (bits > 0 && bitOf(n, bits - 1)) {
        bool below = false;  // any bit under the half
        for (int bit = 0; bit < bits - 1 && !below; ++bit) {
            below = bitOf(n, bit);
        }
        if (below || bitOf(out, 0)) {
            for (std::uint32_t& limb : out) {
                if (++limb != 0) {
                    break;
                }
            }
        }
    }
    return out;
}

// Divides n by 10 in place and returns the remainder.
std::uint32_t divideByTen(Limbs& n) {
    std::uint64_t remainder = 0;
    for (auto limb = n.rbegin(); limb != n.rend(); ++limb) {
        const std::uint64_t value = (remainder << 32) | *limb;
        *limb = static_cast<std::uint32_t>(value / 10);
        remainder = value % 10;
    }
    return static_cast<std::uint32_t>(remainder);
}

}  // namespace

// Worked out from the double's bits in integers: std::to_chars for a double
// is missing from some standard libraries (WebAssembly's among them), and
// printf's point follows the locale.
void appendReal(std::string& out, double value) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // |value| = mantissa * 2^(exponent - 53), exactly.
    Limbs n{};
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    n[0] = static_cast<std::uint32_t>(mantissa);
    n[1] = static_cast<std::uint32_t>(mantissa >> 32);
    multiplyLimbs(n, 1000000);
    n = shiftRounded(n, 53 - exponent);
    std::array<char, 64> digits{};
    std::size_t count = 0;
    bool zero = true;
    while (count < 8 || std::any_of(n.begin(), n.end(), [](std::uint32_t l) { return l != 0; })) {
        const std::uint32_t digit = divideByTen(n);
        zero = zero && digit == 0;
        digits[count++] = static_cast<char>('0' + digit);
        if (count == 6) {
            digits[count++] = '.';
        }
    }
    if (zero) {
        out += '0';
        return;
    }
    std::size_t first = 0;  // the last digit kept, in reverse order
    while (digits[first] == '0') {
        ++first;
    }
    if (digits[first] == '.') {
        ++first;
    }
    if (std::signbit(value)) {
        out += '-';
    }
    for (std::size_t i = count; i > first; --i) {
        out += digits[i - 1];
    }
}

}  // namespace horomi
