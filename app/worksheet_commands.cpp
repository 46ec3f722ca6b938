/*
 * Defines the table that turns a button into a sheet size and a list of problem families.
 * Worksheets reads an entry's rows, columns and families and does the rest, so a new button needs
 * only an entry here, a larger kWorksheetCommandCount and a place in the window. The tests pick
 * some entries by index, such as 10 for BitBtn6, so the order of the table matters to them.
 */
#include "worksheet_commands.h"

namespace horomi {
namespace {

using F = Family;

// Two families in three slots: the last slot is filled with the zero value of Family, which is
// still a value that could be run. The entries that use this group therefore give a familyCount of
// 2, which keeps families() from reaching it.
constexpr std::array<Family, 3> kPlusPlus{F::TwoPlusTwoPlusTwo, F::NinePlusOnePlusTwo};
// All three slots are used, so the entries give 3. Families run in this order, though the list is
// shuffled before printing.
constexpr std::array<Family, 3> kMinusMinus{F::NineMinusTwoMinusTwo, F::TenMinusTwoMinusTwo,
                                            F::TwelveMinusTwoMinusTwo};
constexpr std::array<Family, 3> kMinusPlus{F::NineMinusThreePlusTwo, F::TenMinusThreePlusTwo,
                                           F::TwelveMinusTwoPlusTwo};
// Two families again, 204 + 81 = 285 problems a press, with a familyCount of 2.
constexpr std::array<Family, 3> kPlusMinus{F::ThreePlusThreeMinusTwo, F::NinePlusOneMinusTwo};

// Puts f in the first slot and leaves two filled with the zero value, so it has to be paired with
// a familyCount of 1.
constexpr std::array<Family, 3> only(Family f) { return {f}; }

}  // namespace

// Sheet sizes: "20" 10 x 2, "30" 10 x 3, "45" 15 x 3, "60" 15 x 4, "80" 20 x 4.
const std::array<WorksheetCommand, kWorksheetCommandCount> kWorksheetCommands{{
    // The four operator rows: all families of the row's pattern.
    {"BitBtn4", "20", 10, 2, kPlusPlus, 2},
    {"BitBtn9", "30", 10, 3, kPlusPlus, 2},
    {"BitBtn13", "45", 15, 3, kPlusPlus, 2},
    {"BitBtn17", "60", 15, 4, kPlusPlus, 2},
    {"BitBtn21", "80", 20, 4, kPlusPlus, 2},
    {"BitBtn5", "20", 10, 2, kMinusMinus, 3},
    {"BitBtn10", "30", 10, 3, kMinusMinus, 3},
    {"BitBtn14", "45", 15, 3, kMinusMinus, 3},
    {"BitBtn18", "60", 15, 4, kMinusMinus, 3},
    {"BitBtn22", "80", 20, 4, kMinusMinus, 3},
    {"BitBtn6", "20", 10, 2, kMinusPlus, 3},
    {"BitBtn11", "30", 10, 3, kMinusPlus, 3},
    {"BitBtn15", "45", 15, 3, kMinusPlus, 3},
    {"BitBtn19", "60", 15, 4, kMinusPlus, 3},
    {"BitBtn23", "80", 20, 4, kMinusPlus, 3},
    {"BitBtn7", "20", 10, 2, kPlusMinus, 2},
    {"BitBtn12", "30", 10, 3, kPlusMinus, 2},
    {"BitBtn16", "45", 15, 3, kPlusMinus, 2},
    {"BitBtn20", "60", 15, 4, kPlusMinus, 2},
    {"BitBtn24", "80", 20, 4, kPlusMinus, 2},
    // One family each: the wide button 10 x 2, the narrow "30" 10 x 3.
    {"BitBtn30", "2+2+2 20", 10, 2, only(F::TwoPlusTwoPlusTwo), 1},
    {"BitBtn38", "30", 10, 3, only(F::TwoPlusTwoPlusTwo), 1},
    {"BitBtn34", "9+1+2 20", 10, 2, only(F::NinePlusOnePlusTwo), 1},
    {"BitBtn44", "30", 10, 3, only(F::NinePlusOnePlusTwo), 1},
    {"BitBtn31", "9-2-2 20", 10, 2, only(F::NineMinusTwoMinusTwo), 1},
    {"BitBtn41", "30", 10, 3, only(F::NineMinusTwoMinusTwo), 1},
    {"BitBtn35", "10-2-2 20", 10, 2, only(F::TenMinusTwoMinusTwo), 1},
    {"BitBtn45", "30", 10, 3, only(F::TenMinusTwoMinusTwo), 1},
    {"BitBtn39", "12-2-2 20", 10, 2, only(F::TwelveMinusTwoMinusTwo), 1},
    {"BitBtn48", "30", 10, 3, only(F::TwelveMinusTwoMinusTwo), 1},
    {"BitBtn32", "9-3+2 20", 10, 2, only(F::NineMinusThreePlusTwo), 1},
    {"BitBtn42", "30", 10, 3, only(F::NineMinusThreePlusTwo), 1},
    {"BitBtn36", "10-3+2 20", 10, 2, only(F::TenMinusThreePlusTwo), 1},
    {"BitBtn46", "30", 10, 3, only(F::TenMinusThreePlusTwo), 1},
    {"BitBtn40", "12-2+2 20", 10, 2, only(F::TwelveMinusTwoPlusTwo), 1},
    {"BitBtn49", "30", 10, 3, only(F::TwelveMinusTwoPlusTwo), 1},
    {"BitBtn33", "3+3-2 20", 10, 2, only(F::ThreePlusThreeMinusTwo), 1},
    {"BitBtn43", "30", 10, 3, only(F::ThreePlusThreeMinusTwo), 1},
    {"BitBtn37", "9+1-2 20", 10, 2, only(F::NinePlusOneMinusTwo), 1},
    {"BitBtn47", "30", 10, 3, only(F::NinePlusOneMinusTwo), 1},
}};

}  // namespace horomi
