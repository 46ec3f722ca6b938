// Coverage-guided fuzzing of what the teacher's view reads from outside: a
// result's code, a class file and a names file. Nothing may crash or read
// out of bounds, and whatever is taken must come back the same when written
// and read again. Built and run by scripts/fuzz.sh.
//
// The first byte chooses what the rest is:
//   0: a code as typed or read by a camera;
//   1: the bits of a code, which are given a sound checksum and letters here,
//      so that the fuzzer reaches past the checksum into the fields;
//   2: a class file;
//   3: a names file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "api/class_results.h"
#include "api/result_code.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// A code of these bits: CRC-16/CCITT, then base 32 in the code's letters,
// written here apart from the code's own writer.
std::string lettersOf(std::vector<std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int i = 0; i < 8; ++i) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    bytes.push_back(static_cast<std::uint8_t>(crc));
    constexpr std::string_view kLetters = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    std::string text;
    const std::size_t bits = bytes.size() * 8;
    for (std::size_t at = 0; at < bits; at += 5) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + 5; ++i) {
            const unsigned bit = i < bits ? (bytes[i / 8] >> (7 - i % 8)) & 1U : 0U;
            value = (value << 1) | bit;
        }
        text += kLetters[value];
    }
    return text;
}

void checkResult(const horomi::PupilResult& result) {
    const std::string code = horomi::resultCode(result);
    const horomi::ParsedResult again = horomi::parseResultCode(code);
    check(again.result.has_value() && *again.result == result);
    horomi::ClassResults results;
    check(results.add(result) == horomi::Reading::Added);
    check(results.add(*again.result) == horomi::Reading::Duplicate);
    const std::optional<horomi::ClassResults> read = horomi::readClassFile(results.classFile());
    check(read.has_value() && read->csv() == results.csv());
}

void checkCode(std::string_view text) {
    const horomi::ParsedResult parsed = horomi::parseResultCode(text);
    if (parsed.result) {
        checkResult(*parsed.result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            checkCode(text);
            break;
        case 1:
            checkCode(lettersOf({data + 1, data + size}));
            break;
        case 2:
            if (const std::optional<horomi::ClassResults> read = horomi::readClassFile(text)) {
                const std::string file = read->classFile();
                const std::optional<horomi::ClassResults> again = horomi::readClassFile(file);
                check(again.has_value() && again->classFile() == file);
                check(horomi::readNamesFile(read->csv()).badLine == 0);
            }
            break;
        default: {
            const horomi::NamesFile names = horomi::readNamesFile(text);
            horomi::ClassResults results;
            for (const auto& [seat, name] : names.names) {
                check(results.setName(seat, name) && results.name(seat) == name);
            }
            check(horomi::readNamesFile(results.csv()).badLine == 0);
        }
    }
    return 0;
}

// With HOROMI_FUZZ_SEEDS=FOLDER, writes a few sound inputs there first: the
// codes of sheets of every kind of slot and answer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("HOROMI_FUZZ_SEEDS");
    if (folder == nullptr) {
        return 0;
    }
    using Kind = horomi::WrittenAnswer::Kind;
    horomi::PupilResult result;
    result.button = 3;
    result.rows = 10;
    result.columns = 2;
    result.seat = 12;
    result.seconds = 200;
    result.day = 530;
    for (std::int32_t i = 0; i < 20; ++i) {
        const std::int32_t n = 1 + i % 8;
        result.slots.push_back(
            {n, horomi::CodePlus, 1, horomi::CodePlus, 1, horomi::CodeEquals, 0});
        result.answers.push_back(i % 3 == 0   ? horomi::WrittenAnswer{Kind::Number, n + 2}
                                 : i % 3 == 1 ? horomi::WrittenAnswer{Kind::Empty, 0}
                                              : horomi::WrittenAnswer{Kind::Number, 50});
    }
    horomi::PupilResult other = result;
    other.slots[4] = {};
    other.answers.erase(other.answers.begin() + 4);
    other.slots[0] = {40, horomi::CodeMinus, 30, horomi::CodePlus, 5, horomi::CodeEquals, 0};
    other.button = horomi::kNoButton;
    horomi::ClassResults results;
    results.add(result);
    results.add(other);
    results.setName(3, "=1+2");
    const std::string seeds[] = {
        std::string(1, '\0') + horomi::resultCode(result),
        std::string(1, '\0') + horomi::resultCode(other),
        "\x02" + results.classFile(),
        "\x03" + results.csv(),
    };
    int n = 0;
    for (const std::string& seed : seeds) {
        std::ofstream(std::string(folder) + "/code-seed-" + std::to_string(n++), std::ios::binary)
            << seed;
    }
    return 0;
}
