#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "problems/problem_families.h"

namespace horomi {

enum class CommandKind {
    Worksheet,        // set the grid, append the families, shuffle, print
    Mixed,            // print mixed sheets of fixed family quotas
    PrinterSettings,  // open the printer settings
};

// What one button runs.
struct Command {
    CommandKind kind = CommandKind::Worksheet;
    // Worksheet: the grid of a sheet and the families appended, in order.
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::array<Family, 3> familySlots{};
    std::size_t familyCount = 0;
    // Mixed: the size it selects (1..5), printing and selecting size 1 again;
    // 0 prints the size already selected.
    std::int32_t mixSizeIndex = 0;

    std::span<const Family> families() const { return {familySlots.data(), familyCount}; }
    // Problems a worksheet command appends per press.
    std::int32_t problemCount() const { return horomi::problemCount(families()); }
};

// How a button's caption is set: Tahoma 19 px bold, 13 px bold, 13 px.
enum class ButtonFace { Large, Small, Plain };

// A rectangle of the window's client area in pixels at 96 dpi.
struct Place {
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

// One visible button: its object name, where it stands, what it shows and
// what it runs.
struct ButtonRow {
    std::string_view name;
    Place place;
    std::string_view caption;
    ButtonFace face;
    Command command;
};

inline constexpr std::size_t kButtonCount = 46;

// Every visible button, in keyboard order.
extern const std::array<ButtonRow, kButtonCount> kButtons;

// What a screen reader says for a button, in words the caption leaves to the
// row it stands in: the kind of problem and the problems per sheet
// ("たし算とたし算 20問", "9+1+2 の 20問", "混合 80問").
std::string spokenName(const ButtonRow& row);

}  // namespace horomi
