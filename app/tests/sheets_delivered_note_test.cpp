/*
 * Compares the note about delivered sheets with its exact text for a table of planned, delivered
 * and uncertain counts and both destinations. Nothing planned gives an empty note, and the
 * delivered count is capped at the planned one.
 */
#include "app/sheets_delivered_note.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <QString>

namespace horomi {
namespace {

TEST(SheetsDeliveredNoteTest, SaysHowManySheetsWentAndHowManyMayStillPrint) {
    // In the last row 5 done of 2 planned reads as 2 of 2. A doubtful sheet is named apart: 12
    // done and 1 maybe stays 12, with 1 added behind it.
    const struct {
        const char* name;
        std::int32_t planned, done, maybe;
        SheetDestination destination;
        const char* text;
    } rows[] = {
        {"none planned", 0, 0, 0, SheetDestination::PrintServer, ""},
        {"none sent", 3, 0, 0, SheetDestination::PrintServer, "（3 枚のうち 0 枚を送りました）"},
        {"some sent", 20, 12, 0, SheetDestination::PrintServer,
         "（20 枚のうち 12 枚を送りました）"},
        {"one may print", 20, 12, 1, SheetDestination::PrintServer,
         "（20 枚のうち 12 枚を送りました。ほかに 1 枚があとで印刷されることがあります）"},
        {"files", 3, 1, 0, SheetDestination::Files, "（3 枚のうち 1 枚をファイルに書きました）"},
        {"more done than planned", 2, 5, 0, SheetDestination::PrintServer,
         "（2 枚のうち 2 枚を送りました）"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(sheetsDeliveredNote(row.planned, row.done, row.maybe, row.destination),
                  QString::fromUtf8(row.text))
            << row.name;
    }
}

}  // namespace
}  // namespace horomi
