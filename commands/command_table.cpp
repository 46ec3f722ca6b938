/*
 * Holds the fixed table that binds each button's name, place and caption to the command it runs,
 * and derives the name a screen reader speaks for it. Small constexpr builders turn a grid and a
 * family list, or a mix size, into a Command, so the table rows stay short and no command is put
 * together at run time. spokenName works from the command more than from the caption: the grid
 * gives the number of problems, and the families give the kind. A change to a row's grid or
 * families therefore changes what is spoken, while its caption has to be edited by hand.
 */
#include "commands/command_table.h"

namespace horomi {
namespace {

using F = Family;

// The families a worksheet button appends, in order.
struct FamilyList {
    std::array<Family, 3> slots;
    // How many slots from the front are in use. The rest are value-initialized and still hold some
    // Family value, so they must not be read.
    std::size_t count;
};

// The families of each operator row.
constexpr FamilyList kPlusPlus{{F::TwoPlusTwoPlusTwo, F::NinePlusOnePlusTwo}, 2};
// The order counts twice: it is the order of appending, and the first family supplies the
// operations that spokenName names for the whole list. A family with another pattern of signs
// would be announced wrongly.
constexpr FamilyList kMinusMinus{
    {F::NineMinusTwoMinusTwo, F::TenMinusTwoMinusTwo, F::TwelveMinusTwoMinusTwo}, 3};
constexpr FamilyList kMinusPlus{
    {F::NineMinusThreePlusTwo, F::TenMinusThreePlusTwo, F::TwelveMinusTwoPlusTwo}, 3};
constexpr FamilyList kPlusMinus{{F::ThreePlusThreeMinusTwo, F::NinePlusOneMinusTwo}, 2};
// A count of 1 is what makes spokenName use the family's own caption instead of the names of its
// operations.
constexpr FamilyList only(Family f) { return {{f}, 1}; }

// Sheet sizes: "20" 10 x 2, "30" 10 x 3, "45" 15 x 3, "60" 15 x 4, "80" 20 x 4.
constexpr Command worksheet(std::int32_t rows, std::int32_t columns, FamilyList families) {
    // Values are matched to Command's fields by position, so this and the two builders below
    // depend on the order of its members. The slots are copied, so the command does not refer back
    // to the list.
    return {CommandKind::Worksheet, rows, columns, families.slots, families.count, 0};
}
// The grid and families stay empty, so rows times columns is 0 here and says nothing about the
// size of a mixed sheet.
constexpr Command mixed(std::int32_t mixSizeIndex) {
    return {CommandKind::Mixed, 0, 0, {}, 0, mixSizeIndex};
}
constexpr Command printerSettings() { return {CommandKind::PrinterSettings, 0, 0, {}, 0, 0}; }

// Any code other than CodePlus is spoken as subtraction, so a third operation would need its own
// case here.
std::string_view operationName(std::int32_t op) { return op == CodePlus ? "たし算" : "ひき算"; }

}  // namespace

// The order of rows is the keyboard order, not that of the names: BitBtn38 follows BitBtn40. A row
// too many does not compile, but one too few leaves an empty row at the end, with no name and a
// worksheet command of 0 x 0. The mixed button "20" passes 0 and so prints the size already
// selected, which is size 1 again after any mixed print.
const std::array<ButtonRow, kButtonCount> kButtons{{
    {"BitBtn4", {95, 68, 49, 41}, "20", ButtonFace::Large, worksheet(10, 2, kPlusPlus)},
    {"BitBtn5", {95, 120, 49, 41}, "20", ButtonFace::Large, worksheet(10, 2, kMinusMinus)},
    {"BitBtn6", {95, 172, 49, 41}, "20", ButtonFace::Large, worksheet(10, 2, kMinusPlus)},
    {"BitBtn7", {95, 224, 49, 41}, "20", ButtonFace::Large, worksheet(10, 2, kPlusMinus)},
    {"BitBtn8", {816, 19, 153, 25}, "プリンタ設定", ButtonFace::Plain, printerSettings()},
    {"BitBtn9", {155, 68, 49, 41}, "30", ButtonFace::Large, worksheet(10, 3, kPlusPlus)},
    {"BitBtn10", {155, 120, 49, 41}, "30", ButtonFace::Large, worksheet(10, 3, kMinusMinus)},
    {"BitBtn11", {155, 172, 49, 41}, "30", ButtonFace::Large, worksheet(10, 3, kMinusPlus)},
    {"BitBtn12", {155, 224, 49, 41}, "30", ButtonFace::Large, worksheet(10, 3, kPlusMinus)},
    {"BitBtn13", {215, 68, 49, 41}, "45", ButtonFace::Large, worksheet(15, 3, kPlusPlus)},
    {"BitBtn14", {215, 120, 49, 41}, "45", ButtonFace::Large, worksheet(15, 3, kMinusMinus)},
    {"BitBtn15", {215, 172, 49, 41}, "45", ButtonFace::Large, worksheet(15, 3, kMinusPlus)},
    {"BitBtn16", {215, 224, 49, 41}, "45", ButtonFace::Large, worksheet(15, 3, kPlusMinus)},
    {"BitBtn17", {275, 68, 49, 41}, "60", ButtonFace::Large, worksheet(15, 4, kPlusPlus)},
    {"BitBtn18", {275, 120, 49, 41}, "60", ButtonFace::Large, worksheet(15, 4, kMinusMinus)},
    {"BitBtn19", {275, 172, 49, 41}, "60", ButtonFace::Large, worksheet(15, 4, kMinusPlus)},
    {"BitBtn20", {275, 224, 49, 41}, "60", ButtonFace::Large, worksheet(15, 4, kPlusMinus)},
    {"BitBtn21", {335, 68, 49, 41}, "80", ButtonFace::Large, worksheet(20, 4, kPlusPlus)},
    {"BitBtn22", {335, 120, 49, 41}, "80", ButtonFace::Large, worksheet(20, 4, kMinusMinus)},
    {"BitBtn23", {335, 172, 49, 41}, "80", ButtonFace::Large, worksheet(20, 4, kMinusPlus)},
    {"BitBtn24", {335, 224, 49, 41}, "80", ButtonFace::Large, worksheet(20, 4, kPlusMinus)},
    {"BitBtn25", {96, 276, 49, 41}, "20", ButtonFace::Large, mixed(0)},
    {"BitBtn26", {155, 276, 49, 41}, "30", ButtonFace::Large, mixed(2)},
    {"BitBtn27", {215, 276, 49, 41}, "45", ButtonFace::Large, mixed(3)},
    {"BitBtn28", {275, 276, 49, 41}, "60", ButtonFace::Large, mixed(4)},
    {"BitBtn29", {335, 276, 49, 41}, "80", ButtonFace::Large, mixed(5)},
    {"BitBtn30",
     {420, 68, 85, 41},
     "2+2+2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::TwoPlusTwoPlusTwo))},
    {"BitBtn31",
     {420, 120, 85, 41},
     "9-2-2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::NineMinusTwoMinusTwo))},
    {"BitBtn32",
     {420, 172, 85, 41},
     "9-3+2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::NineMinusThreePlusTwo))},
    {"BitBtn33",
     {420, 224, 85, 41},
     "3+3-2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::ThreePlusThreeMinusTwo))},
    {"BitBtn34",
     {550, 68, 85, 41},
     "9+1+2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::NinePlusOnePlusTwo))},
    {"BitBtn35",
     {550, 120, 85, 41},
     "10-2-2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::TenMinusTwoMinusTwo))},
    {"BitBtn36",
     {550, 172, 85, 41},
     "10-3+2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::TenMinusThreePlusTwo))},
    {"BitBtn37",
     {550, 224, 85, 41},
     "9+1-2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::NinePlusOneMinusTwo))},
    {"BitBtn39",
     {680, 120, 85, 41},
     "12-2-2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::TwelveMinusTwoMinusTwo))},
    {"BitBtn40",
     {680, 172, 85, 41},
     "12-2+2 20",
     ButtonFace::Small,
     worksheet(10, 2, only(F::TwelveMinusTwoPlusTwo))},
    {"BitBtn38",
     {512, 68, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::TwoPlusTwoPlusTwo))},
    {"BitBtn41",
     {512, 120, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::NineMinusTwoMinusTwo))},
    {"BitBtn42",
     {512, 172, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::NineMinusThreePlusTwo))},
    {"BitBtn43",
     {512, 224, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::ThreePlusThreeMinusTwo))},
    {"BitBtn44",
     {640, 68, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::NinePlusOnePlusTwo))},
    {"BitBtn45",
     {640, 120, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::TenMinusTwoMinusTwo))},
    {"BitBtn46",
     {640, 172, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::TenMinusThreePlusTwo))},
    {"BitBtn47",
     {640, 224, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::NinePlusOneMinusTwo))},
    {"BitBtn48",
     {768, 120, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::TwelveMinusTwoMinusTwo))},
    {"BitBtn49",
     {768, 172, 33, 41},
     "30",
     ButtonFace::Small,
     worksheet(10, 3, only(F::TwelveMinusTwoPlusTwo))},
}};

std::string spokenName(const ButtonRow& row) {
    const Command& command = row.command;
    switch (command.kind) {
        case CommandKind::PrinterSettings:
            return std::string(row.caption);
        // The number comes from the caption because a mixed command carries no grid to multiply.
        case CommandKind::Mixed:
            return "混合 " + std::string(row.caption) + "問";
        // Worksheets leave the switch and are worded below. Without a default, a compiler can warn
        // when a new kind is not handled.
        case CommandKind::Worksheet:
            break;
    }
    // A 15 x 4 grid gives "60問", whether the caption reads "60" or has more in it.
    const std::string perSheet = std::to_string(command.rows * command.columns) + "問";
    // The span points into the caller's row, which outlives this call. A worksheet command needs
    // at least one family, since front() on an empty span is undefined.
    const std::span<const Family> families = command.families();
    if (families.size() == 1) {
        return std::string(family(families.front()).caption) + " の " + perSheet;
    }
    // A row of several families shares their pattern of operations.
    const ProblemFamily& first = family(families.front());
    // For kMinusPlus on a 10 x 3 grid this gives "ひき算とたし算 30問".
    return std::string(operationName(first.op1)) + "と" + std::string(operationName(first.op2)) +
           " " + perSheet;
}

}  // namespace horomi
