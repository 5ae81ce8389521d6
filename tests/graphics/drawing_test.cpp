// Lines, boxes, circles and text, checked pixel by pixel in video memory.
#include <gtest/gtest.h>

#include "graphics/desktop.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsMachine;
using graphics_test::Points;

// Points from x0..x1 on row y.
Points Row(int x0, int x1, int y) {
  Points points;
  for (int x = x0; x <= x1; ++x) points.insert({x, y});
  return points;
}
Points Column(int x, int y0, int y1) {
  Points points;
  for (int y = y0; y <= y1; ++y) points.insert({x, y});
  return points;
}
Points Joined(std::initializer_list<Points> parts) {
  Points all;
  for (const Points& part : parts) all.insert(part.begin(), part.end());
  return all;
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.StartDesktop();
    desktop_.Init(kSelector640x480, true);
    SetColor(7);
  }
  // Clears the screen, draws, and gives what is lit.
  template <typename Draw>
  Points Drawn(Draw&& draw) {
    // Each case starts from a blank screen, so one test can run many; the 480 rows match the mode
    // set in SetUp.
    SetColor(0);
    for (int y = 0; y < 480; ++y) HLine(0, static_cast<int16_t>(y), 639);
    SetColor(7);
    draw();
    // LitPixels looks at the screen's own rows, so a write below the last one would escape the
    // comparison; this check covers the memory after it.
    EXPECT_TRUE(machine_.NothingBeyondTheScreen());
    return machine_.LitPixels();
  }
  // Declared before desktop_, so the desktop is destroyed while the machine it draws on still
  // exists.
  GraphicsMachine machine_;
  TGrafDesktop desktop_;
};

TEST_F(Drawing, LinesIncludeBothEnds) {
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;
    Points expected;
  };
  // Exact halves step towards the far end, so direction matters. From (0, 0), x = 1 has y = 0.5
  // and lights row 1; drawn back from (4, 2), the same column lights row 0. Columns 0, 2 and 4
  // fall on whole rows and agree both ways.
  const Case cases[] = {
      {"x-major", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"x-major backwards", 4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"diagonal is y-major", 3, 3, 0, 6, {{3, 3}, {2, 4}, {1, 5}, {0, 6}}},
      {"vertical upwards", 2, 3, 2, 0, Column(2, 0, 3)},
      {"horizontal", 5, 9, 1, 9, Row(1, 5, 9)},
      {"a single point", 5, 5, 5, 5, {{5, 5}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Drawn([&] { Line(c.x1, c.y1, c.x2, c.y2); }), c.expected) << c.name;
  }
}

TEST_F(Drawing, EveryPrimitiveClipsAtEveryEdge) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    Points expected;
  };
  // Clipping drops the points off the screen and moves none. Of the eight points of a radius 3
  // circle, a centre at the origin leaves (0, 2), (2, 0) and (1, 1); the rectangle loses its right
  // side at 641 and its bottom at 481. HLine needs its ends in order, whereas VLine takes them
  // either way.
  const Case cases[] = {
      {"line across the left edge", [] { Line(-3, 10, 2, 10); }, Row(0, 2, 10)},
      {"line across the right edge", [] { Line(637, 10, 645, 10); }, Row(637, 639, 10)},
      {"line across the top edge", [] { Line(8, -4, 8, 1); }, Column(8, 0, 1)},
      {"line across the bottom edge", [] { Line(8, 478, 8, 490); }, Column(8, 478, 479)},
      {"hline from off the left", [] { HLine(-5, 20, 3); }, Row(0, 3, 20)},
      {"hline past the right", [] { HLine(630, 20, 700); }, Row(630, 639, 20)},
      {"hline below the screen", [] { HLine(0, 480, 639); }, {}},
      {"hline backwards draws nothing", [] { HLine(10, 20, 9); }, {}},
      {"vline either way round, clipped", [] { VLine(3, 490, 470); }, Column(3, 470, 479)},
      {"vline above the screen", [] { VLine(3, -9, 1); }, Column(3, 0, 1)},
      {"rectangle over the corner", [] { Rectangle(636, 476, 641, 481); },
       Joined({Row(636, 639, 476), Column(636, 476, 479)})},
      {"circle at the origin", [] { Circle(0, 0, 3); }, {{0, 2}, {2, 0}, {1, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Drawn(c.draw), c.expected) << c.name;
}

// A rectangle with y reversed shows no columns, although VLine on its own accepts its ends in
// either order, so the sides do not simply follow VLine's rule.
TEST_F(Drawing, RectangleDrawsAlongAxesInOrderOnly) {
  EXPECT_EQ(Drawn([] { Rectangle(1, 1, 3, 3); }),
            Joined({Row(1, 3, 1), Row(1, 3, 3), Column(1, 1, 3), Column(3, 1, 3)}));
  // x backwards: no rows, both columns.
  EXPECT_EQ(Drawn([] { Rectangle(3, 1, 1, 3); }), Joined({Column(1, 1, 3), Column(3, 1, 3)}));
  // y backwards: both rows, no columns.
  EXPECT_EQ(Drawn([] { Rectangle(1, 3, 3, 1); }), Joined({Row(1, 3, 1), Row(1, 3, 3)}));
}

TEST_F(Drawing, CircleRadii) {
  struct Case {
    int16_t radius;
    Points expected;  // around the centre (100, 100)
  };
  // The furthest points lie radius - 1 from the centre: radius 3 reaches 98 and 102, radius 1
  // shrinks to the centre itself, and radius 0 lights nothing.
  const Case cases[] = {
      {0, {}},
      {1, {{100, 100}}},
      {2, {{100, 99}, {100, 101}, {99, 100}, {101, 100}}},
      {3,
       {{100, 98}, {100, 102}, {98, 100}, {102, 100}, {99, 99}, {101, 99}, {99, 101}, {101, 101}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Drawn([&] { Circle(100, 100, c.radius); }), c.expected) << c.radius;
  // A large circle keeps to radius - 1 on the axes and stays symmetric.
  const Points big = Drawn([] { Circle(320, 240, 200); });
  EXPECT_TRUE(big.count({320 + 199, 240}) && big.count({320, 240 - 199}) &&
              big.count({320 - 199, 240}));
  EXPECT_FALSE(big.count({320 + 200, 240}));
  for (const auto& [x, y] : big) EXPECT_TRUE(big.count({640 - x, y}) && big.count({x, 480 - y}));
}

class Text : public Drawing {
 protected:
  void SetUp() override {
    // The base set-up makes DesktopFont current through StartDesktop, so it has to run before
    // SetFont picks the test font below.
    Drawing::SetUp();
    font_ = {};
    // Glyph 1: the top-left and bottom-right pixels. Glyph 0xDB: solid.
    font_[1 * 16 + 0] = 0x80;
    font_[1 * 16 + 15] = 0x01;
    for (int row = 0; row < 16; ++row) font_[0xDB * 16 + row] = 0xFF;
    // '1', '2' and '9' on row 0 only: 1 = 00011000, 2 = 01100110, 9 = 01111110.
    font_['1' * 16] = 0x18;
    font_['2' * 16] = 0x66;
    font_['9' * 16] = 0x7E;
    SetFont(&font_);
  }
  Font font_{};
};

TEST_F(Text, CharactersSitInNinePixelCellsFromNinePastX) {
  EXPECT_EQ(Drawn([] { DrawText(0, 0, "\x01\x01"); }),
            (Points{{9, 0}, {16, 15}, {18, 0}, {25, 15}}));
  // Column 8 of each cell is never drawn.
  const Points solid = Drawn([] { DrawText(-9, 100, "\xDB\xDB"); });
  // x = -9 cancels the nine-pixel lead, putting the cells at columns 0 and 9. Two solid glyphs of
  // 8 x 16 make 256 pixels; a drawn ninth column would add 32.
  EXPECT_EQ(solid.size(), 2u * 8 * 16);
  EXPECT_FALSE(solid.count({8, 100}));
  EXPECT_TRUE(solid.count({0, 100}) && solid.count({7, 115}) && solid.count({9, 100}) &&
              solid.count({16, 115}));
  // Off the right edge the characters are cut.
  EXPECT_EQ(Drawn([] { DrawText(630, 0, "\x01"); }), (Points{{639, 0}}));
}

TEST_F(Text, DrawTextCallsBothHooksEvenForEmptyText) {
  static int before_calls = 0;
  static int after_calls = 0;
  // Statics outlive the test body, so a repeated run in the same process would otherwise start
  // from the old counts.
  before_calls = after_calls = 0;
  TextBeforeHook = [] { ++before_calls; };
  TextAfterHook = [] { ++after_calls; };
  EXPECT_EQ(Drawn([] { DrawText(10, 10, ""); }), Points{});
  EXPECT_EQ(before_calls, 1);
  EXPECT_EQ(after_calls, 1);
}

TEST_F(Text, DrawTextCentredStartsAtHalfTheWidthLessHalfTheCells) {
  // Ten characters: x = 320 - (11 * 9) div 2 = 271, so the first cell is 280..287.
  const Points lit = Drawn([] { DrawTextCentred(50, std::string(10, '\xDB')); });
  EXPECT_EQ(lit.begin()->first, 280);
  EXPECT_EQ(lit.rbegin()->first, 271 + 9 * 10 + 7);
  EXPECT_FALSE(lit.count({288, 50}));
  EXPECT_TRUE(lit.count({289, 50}));
}

TEST_F(Text, ReplaceTextErasesTheOldAndDrawsTheNew) {
  DrawText(0, 0, "12");
  SetColor(12);
  ReplaceText(0, 0, 0, "12", "9");
  EXPECT_EQ(GetColor(), 12);
  // "9" in the first cell (columns 9..16), bits 6..1: columns 10..15. Its
  // pixels shared with the old "1" (columns 12, 13) end in the new colour.
  Points lit;
  for (const auto& point : machine_.LitPixels()) {
    lit.insert(point);
    EXPECT_EQ(machine_.Pixel(point.first, point.second), 12);
  }
  // The old '2' had lit columns 19, 20, 23 and 24; an exact match here shows that the old text is
  // erased even past the length of the new one.
  EXPECT_EQ(lit, Row(10, 15, 0));
  // Replacing with a background colour of its own leaves old-only pixels in it.
  ReplaceText(0, 0, 4, "9", "1");
  // The '1' covers columns 12 and 13. Columns 10 and 14 belonged to the '9' alone, so they take
  // the background 4.
  EXPECT_EQ(machine_.Pixel(10, 0), 4);
  EXPECT_EQ(machine_.Pixel(12, 0), 12);
  EXPECT_EQ(machine_.Pixel(14, 0), 4);
}

TEST_F(Text, DrawTextMappedRemapsTheScreenUnderTheBits) {
  SetColor(40);
  HLine(0, 0, 30);
  DrawTextMapped(0, 0, "\x01", [](uint8_t index) { return static_cast<uint8_t>(index + 1); });
  // The set bit at (9, 0) turns the line's 40 into 41, and the clear bit at (10, 0) leaves it at
  // 40. (16, 15) lies off the line, so its 0 becomes 1.
  EXPECT_EQ(machine_.Pixel(9, 0), 41);
  EXPECT_EQ(machine_.Pixel(10, 0), 40);
  EXPECT_EQ(machine_.Pixel(16, 15), 1);
}

}  // namespace
