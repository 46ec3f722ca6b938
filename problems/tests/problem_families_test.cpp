/*
 * Compares the problems that each family appends with a hand-written table, then checks how
 * families behave when run one after another. The table is matched to kProblemFamilies by
 * position, so both must keep the same order. Each family first runs on a fresh list, where its
 * size, its first and last problem, its order and its spread over num1 are checked. The later
 * tests share one list between runs, so positions there depend on the counts of the families run
 * before.
 */
#include "problems/problem_families.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace horomi {
namespace {

using Triple = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

struct FamilyCase {
    const char* caption;
    std::int32_t count;
    Triple first;
    Triple last;
    std::vector<std::int32_t> perNum1;  // problems per num1, ascending num1
};

// The perNum1 counts follow from the limits on a problem. In 2+2+2 the sum is at most 10: for num1
// = 1 the other two add up to 9 or less, which gives 36 pairs, and for num1 = 8 only 1 and 1
// remain. In 3+3-2 the first sum is at most 9 and the answer at least 1, so num1 = 8 allows only 8
// + 1 minus 1 to 8, eight problems.
const FamilyCase kCases[] = {
    {"2+2+2", 120, {1, 1, 1}, {8, 1, 1}, {36, 28, 21, 15, 10, 6, 3, 1}},
    {"9+1+2", 81, {1, 9, 1}, {9, 1, 9}, std::vector<std::int32_t>(9, 9)},
    {"9-2-2", 120, {2, 1, 1}, {9, 8, 1}, {1, 3, 6, 10, 15, 21, 28, 36}},
    {"10-2-2", 45, {10, 1, 1}, {10, 9, 1}, {45}},
    {"12-2-2", 81, {11, 1, 1}, {19, 9, 9}, std::vector<std::int32_t>(9, 9)},
    {"9-3+2", 240, {2, 1, 1}, {9, 8, 9}, {9, 17, 24, 30, 35, 39, 42, 44}},
    {"3+3-2", 204, {1, 1, 1}, {8, 1, 8}, {36, 35, 33, 30, 26, 21, 15, 8}},
    {"9+1-2", 81, {1, 9, 1}, {9, 1, 9}, std::vector<std::int32_t>(9, 9)},
    {"10-3+2", 45, {10, 1, 1}, {10, 9, 9}, {45}},
    {"12-2+2", 81, {11, 1, 1}, {19, 9, 9}, std::vector<std::int32_t>(9, 9)},
};

Triple numbers(const ProblemRecord& r) { return {r.num1, r.num2, r.num3}; }

TEST(ProblemFamilies, EachFamilyRunOnAnEmptyListMatchesItsTable) {
    ASSERT_EQ(std::size(kCases), kProblemFamilies.size());
    for (std::size_t f = 0; f < kFamilyCount; ++f) {
        const FamilyCase& want = kCases[f];
        const ProblemFamily& family = kProblemFamilies[f];
        SCOPED_TRACE(want.caption);
        EXPECT_EQ(family.caption, want.caption);
        EXPECT_EQ(family.count, want.count);

        ProblemList list;
        family.run(list);
        ASSERT_EQ(list.nextFree(), want.count + 1);
        EXPECT_EQ(list.counterDisplay(), want.count + 1);
        EXPECT_EQ(numbers(list.records()[0]), want.first);
        EXPECT_EQ(numbers(list.records()[static_cast<std::size_t>(want.count - 1)]), want.last);
        EXPECT_TRUE(list.records()[static_cast<std::size_t>(want.count)].isEmpty());

        std::map<std::int32_t, std::int32_t> perNum1;
        // Lower than any real triple, so the first comparison holds. The comparison is strict and
        // so also rules out a repeat within the family.
        Triple previous{0, 0, 0};
        for (std::int32_t i = 0; i < want.count; ++i) {
            const ProblemRecord& r = list.records()[static_cast<std::size_t>(i)];
            EXPECT_EQ(r.op1, family.op1);
            EXPECT_EQ(r.op2, family.op2);
            EXPECT_EQ(r.eq, CodeEquals);
            EXPECT_LT(previous, numbers(r)) << "not in ascending order at " << i;
            previous = numbers(r);
            const std::int32_t afterOp1 = r.op1 == CodePlus ? r.num1 + r.num2 : r.num1 - r.num2;
            const std::int32_t answer = r.op2 == CodePlus ? afterOp1 + r.num3 : afterOp1 - r.num3;
            EXPECT_GE(afterOp1, 0);
            EXPECT_GE(answer, 0);
            ++perNum1[r.num1];
        }
        std::vector<std::int32_t> counts;
        // The map walks num1 upwards, which gives the order perNum1 is written in. A num1 without
        // problems has no entry here, not a zero.
        for (const auto& [num1, n] : perNum1) counts.push_back(n);
        EXPECT_EQ(counts, want.perNum1);
    }
}

TEST(ProblemFamilies, AllTenInOrderGive1098DistinctProblems) {
    ProblemList list;
    for (const ProblemFamily& family : kProblemFamilies) family.run(list);
    EXPECT_EQ(list.nextFree(), 1099);

    // The operators belong to the key, since 2 - 1 + 1 and 2 + 1 - 1 hold the same three numbers.
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>> seen;
    int zeroAnswers = 0;
    for (std::int32_t i = 0; i < 1098; ++i) {
        const ProblemRecord& r = list.records()[static_cast<std::size_t>(i)];
        seen.insert({r.num1, r.op1, r.num2, r.op2, r.num3});
        if (r.op1 == CodeMinus && r.op2 == CodeMinus && r.num1 - r.num2 - r.num3 == 0)
            ++zeroAnswers;
    }
    EXPECT_EQ(seen.size(), 1098u);
    // In 9-2-2 each num1 from 2 to 9 reaches zero in num1 - 1 ways, 1 + 2 + ... + 8 = 36. In
    // 10-2-2 there are 9 ways, from 1 and 9 to 9 and 1.
    EXPECT_EQ(zeroAnswers, 36 + 9);
}

TEST(ProblemFamilies, AppendAfterWhatTheListHolds) {
    ProblemList list;
    family(Family::TwoPlusTwoPlusTwo).run(list);
    family(Family::NinePlusOnePlusTwo).run(list);
    ASSERT_EQ(list.count(), 201);

    family(Family::TwoPlusTwoPlusTwo).run(list);
    EXPECT_EQ(numbers(list.records()[201]), Triple(1, 1, 1));  // slot 202
    EXPECT_EQ(numbers(list.records()[320]), Triple(8, 1, 1));  // slot 321
    for (std::int32_t i = 0; i < 120; ++i) {
        EXPECT_EQ(list.records()[static_cast<std::size_t>(i)],
                  list.records()[static_cast<std::size_t>(201 + i)]);
    }
}

}  // namespace
}  // namespace horomi
