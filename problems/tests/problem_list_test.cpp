/*
 * Pins how the problem list fills, clears and overflows. Two numbers are followed side by side:
 * nextFree, the 1-based slot for the next append, and the counter display, which an append brings
 * level with nextFree but a clear leaves as it was. Records are read by 0-based index, so slot 1
 * is records()[0].
 */
#include "problems/problem_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace horomi {
namespace {

// Looks at the whole array and not just the slots below nextFree, so a stray record further up is
// noticed.
bool allSlotsEmpty(const ProblemList& list) {
    for (const ProblemRecord& r : list.records()) {
        if (!r.isEmpty()) return false;
    }
    return true;
}

TEST(ProblemList, StartsEmptyWithCounterDisplayZero) {
    ProblemList list;
    EXPECT_EQ(list.nextFree(), 1);
    EXPECT_EQ(list.counterDisplay(), 0);
    EXPECT_TRUE(allSlotsEmpty(list));
    EXPECT_TRUE(list.scratch().isEmpty());
}

TEST(ProblemList, AppendsLandAfterExistingProblemsAndDriveTheCounterDisplay) {
    ProblemList list;
    list.appendProblem(1, CodePlus, 2, CodeMinus, 3);
    EXPECT_EQ(list.records()[0], (ProblemRecord{1, CodePlus, 2, CodeMinus, 3, CodeEquals, 0}));
    EXPECT_EQ(list.nextFree(), 2);
    EXPECT_EQ(list.counterDisplay(), 2);

    list.appendProblem(19, CodeMinus, 9, CodePlus, 9);
    EXPECT_EQ(list.counterDisplay(), 3);
    list.appendProblem(10, CodeMinus, 1, CodeMinus, 1);
    EXPECT_EQ(list.counterDisplay(), 4);
    EXPECT_EQ(list.records()[1].num1, 19);
    EXPECT_EQ(list.records()[2].num1, 10);
    EXPECT_TRUE(list.records()[3].isEmpty());
    EXPECT_EQ(list.nextFree(), 4);
}

TEST(ProblemList, ClearZeroesEverySlotAndScratchButKeepsTheCounterDisplay) {
    ProblemList list;
    for (int i = 0; i < 40; ++i) list.appendProblem(i, CodePlus, 1, CodePlus, 1);
    list.setRecord(1200, {7, CodePlus, 1, CodePlus, 1, CodeEquals, 0});  // past nextFree
    list.swapThroughScratch(0, 1);  // leaves a record in scratch
    ASSERT_FALSE(list.scratch().isEmpty());

    list.clearProblems();
    EXPECT_TRUE(allSlotsEmpty(list));
    EXPECT_TRUE(list.scratch().isEmpty());
    EXPECT_EQ(list.nextFree(), 1);
    // 40 appends left the display at 41, and it keeps that value although nextFree is back at 1.
    EXPECT_EQ(list.counterDisplay(), 41);
}

TEST(ProblemList, AFullListDropsFurtherProblems) {
    ProblemList list;
    for (int i = 0; i < kProblemCapacity; ++i) list.appendProblem(1, CodePlus, 1, CodePlus, 1);
    EXPECT_EQ(list.nextFree(), 1501);
    EXPECT_EQ(list.freeSlots(), 0);

    // Differs from the records that fill the list, so an overwritten last slot would show as num1
    // = 9 below.
    list.appendProblem(9, CodeMinus, 9, CodeMinus, 9);
    EXPECT_EQ(list.nextFree(), 1501);
    EXPECT_EQ(list.counterDisplay(), 1501);
    EXPECT_EQ(list.records().back().num1, 1);
}

}  // namespace
}  // namespace horomi
