#include "FX/CKScreenImageBudget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Takes `takes` times, then gives `gives` times: how many takes succeeded and how many are held.
struct sBudgetCase {
    std::int32_t most;
    std::int32_t takes;
    std::int32_t gives;
    std::int32_t granted;
    std::int32_t held;
};

class CKScreenImageBudgetTest : public testing::TestWithParam<sBudgetCase> {};

TEST_P(CKScreenImageBudgetTest, GrantsNoMoreThanTheMostAndCountsWhatIsGivenBack) {
    const sBudgetCase& c = GetParam();
    CKScreenImageBudget budget(c.most);
    std::int32_t granted = 0;
    for (std::int32_t i = 0; i < c.takes; ++i) {
        granted += budget.Take() ? 1 : 0;
    }
    for (std::int32_t i = 0; i < c.gives; ++i) {
        budget.Give();
    }
    EXPECT_EQ(granted, c.granted);
    EXPECT_EQ(budget.Held(), c.held);
    // What was given back can be taken again, up to the most.
    EXPECT_EQ(budget.Take(), c.held < budget.Most());
}

INSTANTIATE_TEST_SUITE_P(Cases, CKScreenImageBudgetTest,
                         testing::Values(sBudgetCase{1, 3, 0, 1, 1}, sBudgetCase{1, 1, 1, 1, 0},
                                         // More given back than taken leaves none held, not
                                         // fewer than none.
                                         sBudgetCase{2, 1, 3, 1, 0}, sBudgetCase{0, 2, 0, 0, 0},
                                         // A negative most is none.
                                         sBudgetCase{-1, 1, 0, 0, 0}, sBudgetCase{3, 5, 1, 3, 2}));

} // namespace
