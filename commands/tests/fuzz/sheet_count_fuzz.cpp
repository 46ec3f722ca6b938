// Coverage-guided fuzzing of the sheet-count text: the reading rule must
// agree with an independent parser, and stepping must stay defined for every
// text. Built and run by scripts/fuzz.sh.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/tests/reference_reading.h"
#include "commands/worksheet_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t value = horomi::readSpinText(text);
    if (value != horomi::referenceRead(text)) {
        std::abort();
    }
    for (const std::int32_t delta : {1, -1}) {
        const std::string stepped = horomi::stepSpinText(text, delta);
        const std::int64_t want = std::int64_t{value} + delta;
        const std::int32_t read = horomi::readSpinText(stepped);
        if (want >= INT32_MIN && want <= INT32_MAX && read != want) {
            std::abort();
        }
        if (horomi::writeSpinText(read) != stepped) {
            std::abort();
        }
    }
    return 0;
}
