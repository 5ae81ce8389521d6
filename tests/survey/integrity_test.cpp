// The integrity check's slots and progress steps.
#include "survey/integrity.h"

#include <gtest/gtest.h>

namespace {

// Four slots of 200 columns span a screen 800 wide, starting 30 rows above its bottom: 600 - 30 =
// 570. The scale of 2.0 turns 100 percent into 200 columns.
TEST(IntegrityProgress, SlotsCoverTheBottomStrip) {
  EXPECT_EQ(IntegritySlotFor(0, 600).x, 0);
  EXPECT_EQ(IntegritySlotFor(3, 600).x, 600);
  EXPECT_EQ(IntegritySlotFor(3, 600).y, 570);
  EXPECT_EQ(IntegritySlotFor(1, 600).height, 40);
  EXPECT_EQ(IntegritySlotFor(1, 600).scale, 2.0);
}

TEST(IntegrityProgress, EachStepInvertsOnlyTheNewColumns) {
  struct Case {
    int32_t last, position, size;
    int32_t new_last;
    int16_t first, end;
  };
  // 4096 of 100000 is 4 percent, so columns 0 to 8; 4500 is still 4 percent and adds none. A size
  // of 0 counts as finished instead of being divided by.
  const Case cases[] = {
      {0, 4096, 100000, 4, 0, 8},     {4, 4500, 100000, 4, 0, 0},
      {4, 50000, 100000, 50, 8, 100}, {50, 100000, 100000, 100, 100, 200},
      {0, 5, 0, 100, 0, 200},
  };
  for (const Case& c : cases) {
    const IntegrityStep step = IntegrityProgress(c.last, c.position, c.size, 2.0);
    EXPECT_EQ(step.last, c.new_last) << c.position;
    EXPECT_EQ(step.end_column - step.first_column, c.end - c.first) << c.position;
    // For a step without new columns the width of 0 is what counts; where it starts is left open.
    if (c.end != c.first) {
      EXPECT_EQ(step.first_column, c.first) << c.position;
      EXPECT_EQ(step.end_column, c.end) << c.position;
    }
  }
}

}  // namespace
