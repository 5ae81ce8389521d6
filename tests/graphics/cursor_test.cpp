// The graphics cursor: drawn from the timer tick, clipped at the screen's
// edges, and the screen under it given back exactly.
#include "graphics/cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/desktop.h"
#include "platform/input/mouse.h"
#include "platform/machine/cpu.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsMachine;

// A tick comes about every 55 ms; this is more than two of them.
constexpr pc::MachineTime kTicks = 120 * pc::kNanosecondsPerMillisecond;

// Every pixel of the cursor image is 200, with transparent (0) column 0.
CursorImage SolidImage() {
  CursorImage image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = i % 32 == 0 ? 0 : 200;
  return image;
}

class Cursor : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.StartDesktop();
    desktop_.Init(kSelector640x480, true);
    MouseReset();
    // A background that differs at every point near the edges.
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x)
        PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), Background(x, y));
    }
    screen_ = Screen();
  }
  void TearDown() override { HideCursor(); }

  static uint8_t Background(int x, int y) {
    return static_cast<uint8_t>((x * 3 + y * 7) % 199 + 1);
  }
  std::vector<uint8_t> Screen() const {
    const auto memory = machine_.harness().VideoMemory();
    return std::vector<uint8_t>(memory.begin(), memory.begin() + 640 * 480);
  }
  // Moves the driver to the cursor's top-left corner (x, y) on the screen.
  static void MoveTo(uint16_t x, uint16_t y) {
    MouseSetPosition(static_cast<uint16_t>(2 * x), static_cast<uint16_t>(2 * y));
  }

  GraphicsMachine machine_;
  TGrafDesktop desktop_;
  std::vector<uint8_t> screen_;
};

TEST_F(Cursor, DrawnOnlyWhereItLiesOnTheScreenAndTakenAwayCleanly) {
  SetCursorImage(SolidImage());
  MoveTo(630, 470);
  machine_.harness().Advance(kTicks);
  for (int y = 460; y < 480; ++y) {
    for (int x = 620; x < 640; ++x) {
      const bool under = x > 630 && y >= 470;  // column 630 is the transparent one
      EXPECT_EQ(machine_.Pixel(x, y), under ? 200 : Background(x, y)) << x << "," << y;
    }
  }
  EXPECT_TRUE(machine_.NothingBeyondTheScreen());
  // Moving on puts back what was under it at the edge.
  MoveTo(0, 0);
  machine_.harness().Advance(kTicks);
  EXPECT_EQ(machine_.Pixel(635, 475), Background(635, 475));
  EXPECT_EQ(machine_.Pixel(5, 5), 200);
  HideCursor();
  EXPECT_EQ(Screen(), screen_);
  EXPECT_TRUE(machine_.NothingBeyondTheScreen());
}

TEST_F(Cursor, ShowingTwiceHooksTheTickOnce) {
  const InterruptHandler before = GetVector(0x1C);
  SetCursorImage(SolidImage());
  const InterruptHandler hooked = GetVector(0x1C);
  EXPECT_NE(hooked, before);
  ShowCursor();
  EXPECT_EQ(GetVector(0x1C), hooked);
  HideCursor();
  EXPECT_EQ(GetVector(0x1C), before);
  EXPECT_FALSE(CursorVisible);
}

TEST_F(Cursor, AfterHideAndShowTheFirstTickRedrawsWithoutMovement) {
  SetCursorImage(SolidImage());
  MoveTo(100, 100);
  machine_.harness().Advance(kTicks);
  EXPECT_EQ(machine_.Pixel(110, 110), 200);
  HideCursor();
  EXPECT_EQ(Screen(), screen_);
  ShowCursor();
  machine_.harness().Advance(kTicks);
  EXPECT_EQ(machine_.Pixel(110, 110), 200);
}

TEST_F(Cursor, TheTickPutsBackTheBankTheMainFlowHadMapped) {
  SetCursorImage(SolidImage());
  MoveTo(0, 0);  // drawn in bank 0
  SetBank(3);
  machine_.harness().Advance(kTicks);
  EXPECT_EQ(machine_.Pixel(5, 5), 200);
  uint16_t window = 0;
  VbeGetWindow(0, window);
  EXPECT_EQ(window, 3);
  EXPECT_EQ(BankCache, 3);
}

TEST_F(Cursor, HotSpotAndButtonsComeFromTheDriver) {
  SetCursorImage(SolidImage());
  MouseSetPosition(300, 201);
  EXPECT_EQ(MouseRawX(), 300);
  EXPECT_EQ(MouseX(), 160);
  EXPECT_EQ(MouseY(), 100);
  EXPECT_FALSE(MouseLeftDown());
  // The first show set the range to twice the screen.
  MouseSetPosition(5000, 5000);
  EXPECT_EQ(MouseRawX(), 1280);
  EXPECT_EQ(MouseRawY(), 960);
  SetMouseRange(100, 50, 10, 5);
  MouseSetPosition(0, 0);
  EXPECT_EQ(MouseRawX(), 10);
  EXPECT_EQ(MouseRawY(), 5);
}

}  // namespace
