#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "problem_families.h"

namespace horomi {

// One worksheet button: its sheet size and the families it runs, in order.
struct WorksheetCommand {
    std::string_view control;  // the button's object name
    std::string_view caption;
    std::int32_t rows;
    std::int32_t columns;
    std::array<Family, 3> familySlots;
    std::size_t familyCount;

    std::span<const Family> families() const { return {familySlots.data(), familyCount}; }
    // Problems appended per press.
    std::int32_t problemCount() const { return horomi::problemCount(families()); }
};

inline constexpr std::size_t kWorksheetCommandCount = 40;
extern const std::array<WorksheetCommand, kWorksheetCommandCount> kWorksheetCommands;

// The five buttons of the mixed row. Every one but "20" selects its size,
// prints, and selects size 1 again; "20" prints whatever size is selected.
struct MixedCommand {
    std::string_view control;
    std::string_view caption;
    std::int32_t mixSizeIndex;  // 0: keep the selected size
};

inline constexpr std::array<MixedCommand, 5> kMixedCommands{{
    {"BitBtn25", "20", 0},
    {"BitBtn26", "30", 2},
    {"BitBtn27", "45", 3},
    {"BitBtn28", "60", 4},
    {"BitBtn29", "80", 5},
}};

}  // namespace horomi
