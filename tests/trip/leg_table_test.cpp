/*
 * Checks how legs are counted and cleared in a table whose slot 0 is the origin. A slot is empty
 * when its latitude is zero, and counting ends at the first empty one, so legs behind a gap stay
 * stored but uncounted. Clearing takes that count and leaves those legs alone, ready to return
 * once the gap is filled.
 */
#include "trip/leg_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/fakes/case_name.h"

namespace rp {
namespace {

LegTable withLegs(std::initializer_list<int> filled) {
  LegTable table;
  for (const int leg : filled) {
    table[leg] = LegSlot{41, 30, 41.5F, 71, 0, 71, 1, 2, 3};
  }
  return table;
}

struct CountCase {
  const char* name;
  LegTable table;
  int count;
};

class CountLegs : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountLegs, StopsAtTheFirstEmptySlotAfterTheOrigin) {
  EXPECT_EQ(countLegs(GetParam().table), GetParam().count);
}

LegTable allFifty() {
  LegTable table;
  for (int leg = 0; leg <= kLastLeg; ++leg) {
    table[leg].latitude = 1;
  }
  return table;
}

LegTable negativeZeroAtTwo() {
  LegTable table = withLegs({0, 1, 2, 3});
  // Negative zero compares equal to zero, so slot 2 reads as empty and the count is 1 although
  // slot 3 is filled.
  table[2].latitude = -0.0F;
  return table;
}

// With slots 1, 2 and 5 filled, slot 3 ends the count at 2. An empty origin makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Tables, CountLegs,
    ::testing::Values(CountCase{"Fresh", LegTable{}, 0}, CountCase{"AllFifty", allFifty(), 50},
                      CountCase{"GapAfterTwo", withLegs({0, 1, 2, 5}), 2},
                      CountCase{"OriginEmpty", withLegs({1, 2, 3}), 3},
                      CountCase{"OnlyOrigin", withLegs({0}), 0},
                      CountCase{"NegativeZeroIsEmpty", negativeZeroAtTwo(), 1}),
    rp::testing::caseName);

TEST(ClearLegs, ZeroesSlotsUpToTheCountAndKeepsTheRest) {
  LegTable table = withLegs({0, 1, 2, 5});
  clearLegs(table, countLegs(table));
  for (int leg = 0; leg <= 2; ++leg) {
    EXPECT_EQ(table[leg].latitude, 0.0F);
    EXPECT_EQ(table[leg].legMiles, 0.0F);
    EXPECT_EQ(table[leg].cumulativeMiles, 0.0F);
    EXPECT_EQ(table[leg].bearing, 0.0F);
  }
  EXPECT_EQ(table[5].latitude, 41.5F);
  EXPECT_EQ(table[5].bearing, 3.0F);
  // Filling 1 to 4 again brings leg 5 back into the trip.
  for (int leg = 1; leg <= 4; ++leg) {
    table[leg].latitude = 10;
  }
  EXPECT_EQ(countLegs(table), 5);
}

TEST(ClearLegs, CountZeroClearsOnlyTheOrigin) {
  LegTable table = withLegs({0, 1});
  // Clearing runs from slot 0 through the count, so zero still clears one slot.
  clearLegs(table, 0);
  EXPECT_EQ(table[0].latitude, 0.0F);
  EXPECT_EQ(table[1].latitude, 41.5F);
}

}  // namespace
}  // namespace rp
