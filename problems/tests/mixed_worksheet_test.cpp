/*
 * Checks the quota table and the sheets assembled from it. Each sheet is built over a list that
 * already holds problems, then its records are traced back to their families and the counts
 * compared with the quota. The seed differs between runs unless HOROMI_TEST_SEED is set, and a
 * failure message shows it.
 */
#include "problems/mixed_worksheet.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "problems/testing/problem_key.h"
#include "problems/testing/scripted_seeds.h"

namespace horomi {
namespace {

TEST(MixedWorksheet, QuotaTableInvariants) {
    for (const MixQuota& q : MixQuotaTable) {
        // The last end has to meet the total, or the families' shares would not fill the sheet.
        EXPECT_EQ(q.ends.back(), q.total);
        EXPECT_EQ(q.rows * q.columns, q.total);
        for (std::size_t f = 0; f < kFamilyCount; ++f) {
            EXPECT_GE(q.quota(f), 0);
            EXPECT_LE(q.quota(f), 8);
        }
    }
    EXPECT_EQ(mixQuotaFor(0), nullptr);
    EXPECT_EQ(mixQuotaFor(6), nullptr);
    EXPECT_EQ(mixQuotaFor(3)->total, 45);
}

TEST(MixedWorksheet, EverySizeHoldsEachFamilysQuotaAndNoProblemTwice) {
    const std::uint64_t seed = testSeed();
    SCOPED_TRACE(seedTrace(seed));
    Splitmix64Seeds seeds(seed);
    RandomSource random(seeds);
    for (std::int32_t index = 1; index <= kMixSizeCount; ++index) {
        const MixQuota& quota = *mixQuotaFor(index);
        SCOPED_TRACE(quota.total);
        ProblemList list;
        family(Family::TwelveMinusTwoPlusTwo).run(list);  // what an earlier command left
        MixBuffer buffer{};
        assembleMixedSheet(list, buffer, quota, random);

        EXPECT_EQ(list.nextFree(), quota.total + 1);
        EXPECT_EQ(list.counterDisplay(), 82) << "the counter display lags behind";
        // Records are indexed from 0, so index quota.total is the slot just after the sheet's last
        // problem.
        EXPECT_TRUE(list.records()[static_cast<std::size_t>(quota.total)].isEmpty());
        std::array<std::int32_t, kFamilyCount> perFamily{};
        std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>>
            distinct;
        for (std::int32_t i = 0; i < quota.total; ++i) {
            const ProblemRecord& r = list.records()[static_cast<std::size_t>(i)];
            const std::size_t f = familyOf(r);
            // An unknown problem gives kFamilyCount, which would index past perFamily, so the test
            // must stop here.
            ASSERT_LT(f, kFamilyCount);
            ++perFamily[f];
            distinct.insert({r.num1, r.op1, r.num2, r.op2, r.num3});
        }
        // The set drops repeats, so a problem that came twice would leave it smaller than the
        // total.
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(quota.total));
        for (std::size_t f = 0; f < kFamilyCount; ++f) EXPECT_EQ(perFamily[f], quota.quota(f));
    }
}

TEST(MixedWorksheet, TheFortyFiveSheetAlternatesFourAndFive) {
    const MixQuota& q = *mixQuotaFor(3);
    // Five families of 4 and five of 5 make 20 + 25 = 45.
    const std::array<std::int32_t, kFamilyCount> want{4, 5, 4, 5, 4, 5, 4, 5, 4, 5};
    for (std::size_t f = 0; f < kFamilyCount; ++f) EXPECT_EQ(q.quota(f), want[f]);
}

}  // namespace
}  // namespace horomi
