// The interrupt 33h driver and the host pointer.
#include "platform/input/mouse.h"

#include <gtest/gtest.h>

#include "platform/input/host_input.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

struct Position {
  uint16_t buttons = 0;
  uint16_t x = 0;
  uint16_t y = 0;
};

Position Read() {
  Position position;
  MouseGetState(position.buttons, position.x, position.y);
  return position;
}

TEST(Mouse, ResetAnswersAndCentres) {
  pc::Machine machine(SteppedHeadless());
  uint16_t buttons = 0;
  EXPECT_EQ(MouseResetDriver(buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  const Position position = Read();
  EXPECT_EQ(position.x, 320);
  EXPECT_EQ(position.y, 100);
  EXPECT_EQ(position.buttons, 0);
}

TEST(Mouse, AbsolutePointerFollowsTheRange) {
  pc::Machine machine(SteppedHeadless());
  uint16_t buttons = 0;
  MouseResetDriver(buttons);
  // As the deck mode sets it up for 800x600: twice the screen size.
  MouseSetHorizontalRange(1600, 0);  // the driver orders the pair
  MouseSetVerticalRange(0, 1200);
  MouseSetMickeyRatio(5, 5);
  struct Case {
    double x_fraction, y_fraction;
    uint8_t buttons;
    uint16_t x, y;
  };
  const Case cases[] = {
      {0.0, 0.0, 0, 0, 0},
      {0.5, 0.25, pc::kMouseLeft, 800, 300},
      {1.0, 1.0, pc::kMouseRight, 1600, 1200},
  };
  for (const Case& c : cases) {
    pc::MouseSetHostPointer(c.x_fraction, c.y_fraction, c.buttons);
    const Position position = Read();
    EXPECT_EQ(position.x, c.x);
    EXPECT_EQ(position.y, c.y);
    EXPECT_EQ(position.buttons, c.buttons);
  }
  // A smaller range clamps and places the pointer again.
  MouseSetHorizontalRange(0, 400);
  EXPECT_EQ(Read().x, 400);
}

TEST(Mouse, RelativeMotionUsesTheMickeyRatio) {
  pc::Machine machine(SteppedHeadless());
  uint16_t buttons = 0;
  MouseResetDriver(buttons);  // 8 mickeys per 8 pixels across, 16 down
  pc::MouseMoveHostPointer(16, 16, 0);
  Position position = Read();
  EXPECT_EQ(position.x, 320 + 16);
  EXPECT_EQ(position.y, 100 + 8);
  MouseSetMickeyRatio(16, 4);
  pc::MouseMoveHostPointer(-3, 3, 0);  // -1.5 and +6 pixels: the half pixel carries over
  position = Read();
  EXPECT_EQ(position.x, 336 - 1);
  EXPECT_EQ(position.y, 108 + 6);
  pc::MouseMoveHostPointer(-1, 0, 0);
  EXPECT_EQ(Read().x, 336 - 2);
  // Motion stops at the edge of the range.
  pc::MouseMoveHostPointer(100000, -100000, 0);
  position = Read();
  EXPECT_EQ(position.x, 639);
  EXPECT_EQ(position.y, 0);
  int16_t dx = 0;
  int16_t dy = 0;
  MouseGetMotion(dx, dy);
  EXPECT_EQ(dx, 32767);  // mickeys counted, clamped to a word
  EXPECT_EQ(dy, -32768);
  MouseGetMotion(dx, dy);
  EXPECT_EQ(dx, 0);
}

TEST(Mouse, ProgramPlacedPositionHoldsUntilTheHostMoves) {
  pc::Machine machine(SteppedHeadless());
  uint16_t buttons = 0;
  MouseResetDriver(buttons);
  pc::MouseSetHostPointer(0.5, 0.5, 0);
  EXPECT_EQ(Read().x, 320);
  MouseSetPosition(10, 20);
  EXPECT_EQ(Read().x, 10);
  pc::MouseSetHostPointer(0.25, 0.5, 0);
  EXPECT_EQ(Read().x, 160);
}

}  // namespace
