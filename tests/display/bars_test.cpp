// The graphic bars while modules from the module writer play: the layout,
// the colours the mode sets, bars growing over the names and shrinking back,
// the highlight of the names in use, and the FADING glow.
#include "display/bars.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/settings.h"
#include "engine/engine.h"
#include "tests/display/bar_line_fixture.h"

namespace {

using bar_line_test::kMillisecond;
using bar_line_test::kSecond;
using module_writer::ModCell;

constexpr uint8_t kBar = 87;
constexpr uint8_t kName = 89;
constexpr uint8_t kNameOnBar = 8;
constexpr uint8_t kHighlightOnBar = 10;
constexpr int kBottom = 590;  // the row bars stand on at 800x600

uint8_t Pattern(int x, int y) { return static_cast<uint8_t>((x | y) % 6 + 63); }

std::string Numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// Samples "instrument 01" .. "instrument 20". Channel 0 plays instrument 19
// (index 18, whose name lies under tall bars) at volume 64 every 8 rows;
// channel 1 plays instrument 2 from row 0 and instrument 1 from row 32.
module_writer::Bytes NamesMod() {
  module_writer::ModSong song;
  for (int i = 1; i <= 20; ++i)
    song.samples.push_back(bar_line_test::SquareSample(Numbered("instrument %02d", i)));
  song.patterns.assign(1, std::vector<ModCell>(64 * 4));
  for (int row = 0; row < 64; row += 8) song.At(0, row, 0) = {428, 19, 0, 0};
  song.At(0, 0, 1) = {428, 2, 0x0C, 1};
  song.At(0, 32, 1) = {428, 1, 0x0C, 1};
  return module_writer::WriteMod(song);
}

class Bars : public bar_line_test::ModeTest {
 protected:
  // Frames until channel 0's level is 64; false when that never happened.
  bool FramesUntilFullLevel() {
    for (pc::MachineTime time = 0; time < 3 * kSecond; time += kMillisecond) {
      Play(kMillisecond);
      BarsUpdateMode();
      if (GetChannelLevel(0) == 64) return true;
    }
    return false;
  }
};

TEST(BarsLayout, WidthsPlacesAndSides) {
  struct Case {
    int channels, j, left, width;
    bool right;
  };
  for (const Case& c :
       {Case{3, 0, 10, 250, false}, Case{3, 1, 270, 250, true}, Case{3, 2, 530, 250, true},
        Case{4, 1, 205, 185, false}, Case{4, 2, 400, 185, true}, Case{32, 31, 754, 14, true},
        Case{32, 15, 370, 14, false}, Case{0, 0, 10, 50, true}}) {
    const BarPlace place = BarLayout(c.j, c.channels, 800);
    EXPECT_EQ(place.left, c.left) << c.channels << " channels, bar " << c.j;
    EXPECT_EQ(place.width, c.width) << c.channels << " channels, bar " << c.j;
    EXPECT_EQ(BarOnRight(c.j, c.channels), c.right) << c.channels << " channels, bar " << c.j;
  }
  // With three channels the middle bar (a right-half bar) starts left of the middle.
  EXPECT_LT(BarLayout(1, 3, 800).left, 400);
}

TEST_F(Bars, ColoursSetAtStart) {
  struct Case {
    uint8_t background, highlight;
    const char* entry7;
    const char* entry10;
  };
  Play(NamesMod());
  for (const Case& c : {Case{1, 9, "20,20,20", "0,16,25"}, Case{2, 12, "0,20,20", "24,8,8"},
                        Case{3, 83, "32,32,32", "20,20,17"}}) {
    settings.bars_background = c.background;
    settings.instrument_highlight = c.highlight;
    BarsStartMode();
    EXPECT_EQ(XRes(), 800);
    EXPECT_EQ(PaletteEntry(kName), "62,63,54");
    EXPECT_EQ(PaletteEntry(7), c.entry7) << int{c.background};
    EXPECT_EQ(PaletteEntry(9), "0,40,63");
    EXPECT_EQ(PaletteEntry(kNameOnBar), "0,10,10");
    EXPECT_EQ(PaletteEntry(kHighlightOnBar), c.entry10) << int{c.highlight};
    EXPECT_EQ(PaletteEntry(kBar), "62,63,54");
  }
}

TEST_F(Bars, GrayBarsFollowTheLevelsOverTheNames) {
  Play(NamesMod());
  BarsStartMode();
  EXPECT_EQ(Pixel(190, 300), 7);
  EXPECT_EQ(ReadText(9, 120, 13, kName), "instrument 01");
  EXPECT_EQ(ReadText(18, 480, 12, kName), "nstrument 19");
  ASSERT_TRUE(FramesUntilFullLevel());

  // Bar 0 (x 10..195 with four channels) is 128 rows high; column 190 holds no text.
  for (int y = kBottom - 127; y <= kBottom; ++y) ASSERT_EQ(Pixel(190, y), kBar) << y;
  EXPECT_EQ(Pixel(190, kBottom - 128), 7);
  EXPECT_EQ(Pixel(190, kBottom + 1), 7);
  EXPECT_EQ(Pixel(9, 500), 7) << "left of the bar";
  EXPECT_EQ(Pixel(196, 500), 7) << "right of the bar";
  // Under the bar: name 18 is playing (highlight on a bar), name 17 is not.
  EXPECT_EQ(ReadText(18, 480, 12, kHighlightOnBar), "nstrument 19");
  EXPECT_TRUE(OnlyColours(10, kBottom - 127, 195, kBottom, {kBar, kNameOnBar, kHighlightOnBar}));
  EXPECT_FALSE(OnlyColours(10, 462, 195, 475, {kBar})) << "name 17 shows on the bar";
  // Above the bar: instrument 2 plays on channel 1, instrument 1 not yet.
  EXPECT_EQ(ReadText(9, 140, 13, 9), "instrument 02");
  EXPECT_EQ(ReadText(9, 120, 13, kName), "instrument 01");

  // A muted channel's level is 0: the bar shrinks away and the names come back.
  SetChannelMute(0, 1);
  Play(20 * kMillisecond);
  BarsUpdateMode();
  EXPECT_EQ(GetChannelLevel(0), 0);
  EXPECT_TRUE(OnlyColours(150, kBottom - 127, 195, kBottom, {7}));
  EXPECT_EQ(ReadText(18, 480, 12, 9), "nstrument 19");
  EXPECT_EQ(ReadText(18, 460, 12, kName), "nstrument 18");

  // From row 32 channel 1 plays instrument 1: its highlight moves there.
  while (GetRow() < 33) {
    Play(kMillisecond);
    BarsUpdateMode();
  }
  EXPECT_EQ(ReadText(9, 120, 13, 9), "instrument 01");
  EXPECT_EQ(ReadText(9, 140, 13, kName), "instrument 02");
}

TEST_F(Bars, PatternComesBackUnderAShrinkingBar) {
  settings.bars_background = 2;
  Play(NamesMod());
  BarsStartMode();
  EXPECT_EQ(Pixel(190, 500), Pattern(190, 500));
  EXPECT_EQ(Pixel(300, 300), Pattern(300, 300));
  ASSERT_TRUE(FramesUntilFullLevel());
  EXPECT_EQ(Pixel(190, 500), kBar);
  EXPECT_EQ(ReadText(18, 480, 12, kHighlightOnBar), "nstrument 19");
  SetChannelMute(0, 1);
  Play(20 * kMillisecond);
  BarsUpdateMode();
  for (int y = kBottom - 127; y <= kBottom; ++y) {
    for (int x = 150; x <= 195; ++x) ASSERT_EQ(Pixel(x, y), Pattern(x, y)) << x << "," << y;
  }
  EXPECT_EQ(ReadText(18, 480, 12, 9), "nstrument 19");
  EXPECT_EQ(Pixel(9, 480), Pattern(9, 480));
}

// Three channels; instrument 42 (index 41, right column, y = 480) is the
// only one with a name and plays on channel 1, whose bar 270..520 starts
// left of the middle but reads the right column's rows.
TEST_F(Bars, TheMiddleOfThreeBarsUsesTheRightColumnsRows) {
  module_writer::XmSong song;
  song.channels = 3;
  song.instruments.resize(42);
  module_writer::XmSample sample;
  sample.values.assign(1000, 0);
  for (size_t i = 0; i < sample.values.size(); ++i) sample.values[i] = (i / 50) % 2 ? 60 : -60;
  sample.loop_length = 1000;
  sample.loop_type = 1;
  song.instruments[41].name = "right side";
  song.instruments[41].samples.push_back(sample);
  song.patterns[0].cells.resize(64 * 3);
  for (int row = 0; row < 64; row += 8) song.patterns[0].At(row, 1, 3) = {49, 42, 0, 0, 0};
  Play(module_writer::WriteXm(song), "TEST.XM");
  BarsStartMode();
  EXPECT_EQ(ReadText(409, 480, 10, kName), "right side");
  bool full = false;
  for (pc::MachineTime time = 0; time < 3 * kSecond && !full; time += kMillisecond) {
    Play(kMillisecond);
    BarsUpdateMode();
    full = GetChannelLevel(1) == 64;
  }
  ASSERT_TRUE(full);
  EXPECT_EQ(Pixel(300, 480), kBar);
  EXPECT_EQ(ReadText(409, 480, 10, kHighlightOnBar), "right side");
}

TEST_F(Bars, FadingNamesGlowWithTheAverageLevel) {
  settings.bars_background = 3;
  module_writer::ModSong song;
  song.samples = {bar_line_test::SquareSample("both channels"),
                  bar_line_test::SquareSample("silent")};
  song.patterns.assign(1, std::vector<ModCell>(64 * 4));
  song.At(0, 0, 0) = {428, 1, 0x0C, 40};
  song.At(0, 0, 1) = {428, 1, 0x0C, 20};
  Play(module_writer::WriteMod(song));
  BarsStartMode();
  // The names stay dark until their instruments play.
  EXPECT_EQ(PaletteEntry(150), "0,0,0");
  EXPECT_EQ(ReadText(9, 120, 13, 150), "both channels");
  EXPECT_EQ(ReadText(9, 140, 6, 151), "silent");
  for (int ms = 0; ms < 500 && !(GetChannelLevel(0) == 40 && GetChannelLevel(1) == 20); ++ms) {
    Play(kMillisecond);
  }
  ASSERT_EQ(GetChannelLevel(0), 40);
  ASSERT_EQ(GetChannelLevel(1), 20);
  BarsUpdateMode();
  EXPECT_EQ(PaletteEntry(150), "29,30,25");
  EXPECT_EQ(PaletteEntry(151), "0,0,0");
  // The bars never change a name: the glowing name's pixels keep colour 150.
  EXPECT_EQ(ReadText(9, 120, 13, 150), "both channels");
}

}  // namespace
