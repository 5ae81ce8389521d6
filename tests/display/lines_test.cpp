// The disappearing lines while an S3M of eight channels plays: the field
// and its grid, the columns and heights of the dashes, and their history
// from new (a ramp's top colour) through the cyan ramp to black.
#include "display/lines.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "graphics/desktop.h"
#include "shell/modes.h"
#include "shell/shell.h"
#include "tests/display/bar_line_fixture.h"

namespace {

uint8_t Pattern(int x, int y) { return static_cast<uint8_t>((x | y) % 6 + 63); }

// Eight channels; in row 1 channel 0 plays C-0 and channel 1 plays B-9,
// and nothing plays for the next 40 rows. (The mode looks at the notes when
// the row changes, and row 0 is the row the engine reports before it starts.) Channel 7 has a note
// in row 40 so that all eight channels are used.
module_writer::Bytes LowAndHighNotes() {
  module_writer::S3mSong song = bar_line_test::QuietS3m(8);
  song.patterns[0].cells[1][0] = {0x00, 1, 255, 0, 0};
  song.patterns[0].cells[1][1] = {0x9B, 1, 255, 0, 0};
  song.patterns[0].cells[40][7] = {0x40, 1, 255, 0, 0};
  return module_writer::WriteS3m(song);
}

class Lines : public bar_line_test::ModeTest {
 protected:
  void Start() {
    Play(LowAndHighNotes(), "TEST.S3M");
    SetScreen(kSelector800x600);
    SetLinesLayout(2, static_cast<int16_t>(16 - GetUsedChannelCount() / 2));
    LinesStartMode();
  }
};

TEST_F(Lines, FieldAndGrid) {
  Start();
  EXPECT_EQ(Pixel(16, 160), 73);
  EXPECT_EQ(Pixel(40, 542), 73);
  EXPECT_EQ(Pixel(784, 300), 73);
  EXPECT_EQ(Pixel(17, 300), 0);
  EXPECT_EQ(Pixel(783, 542), 0);
  EXPECT_EQ(Pixel(16, 159), 73);
  EXPECT_EQ(Pixel(500, 544), 73);
  EXPECT_EQ(Pixel(17, 543), Pattern(17, 543)) << "between the field and its bottom line";
  EXPECT_EQ(Pixel(15, 300), Pattern(15, 300));
  EXPECT_EQ(Pixel(785, 300), Pattern(785, 300));
  EXPECT_EQ(Pixel(400, 158), Pattern(400, 158));
  EXPECT_EQ(Pixel(0, 0), 80) << "the header band";
  // Shown only now, in the standard palette.
  EXPECT_EQ(PaletteEntry(73), "0,19,19");
  EXPECT_EQ(PaletteEntry(46), "46,46,0");
}

TEST_F(Lines, DashesAgeThroughTheCyanRampAndVanish) {
  Start();
  ASSERT_EQ(GetUsedChannelCount(), 8);
  EXPECT_EQ(LinesDashLeft(1), 305) << "eight used channels: offset 11";
  LinesUpdateMode();
  PlayToNextRow();
  ASSERT_EQ(GetRow(), 1);
  LinesUpdateMode();
  // Channel 1 (C-0) at rows 415 and 416 in the yellow ramp's top; channel 2
  // (B-9) at rows 260 and 261 in the blue ramp's top.
  for (const int y : {415, 416}) {
    EXPECT_EQ(Pixel(305, y), 46);
    EXPECT_EQ(Pixel(327, y), 46);
    EXPECT_EQ(Pixel(304, y), 73) << "the grid line stays";
    EXPECT_EQ(Pixel(328, y), 73);
  }
  EXPECT_EQ(Pixel(310, 414), 0);
  EXPECT_EQ(Pixel(310, 417), 0);
  EXPECT_EQ(Pixel(329, 260), 62);
  EXPECT_EQ(Pixel(351, 261), 62);
  EXPECT_EQ(Pixel(340, 262), 0);
  EXPECT_EQ(LinesHistory(1, 2), 255);
  EXPECT_EQ(LinesHistory(2, 2), 100);
  EXPECT_EQ(LinesHistory(1, 1), 0);

  // Nothing changes while the row stays.
  LinesUpdateMode();
  EXPECT_EQ(Pixel(305, 415), 46);
  EXPECT_EQ(LinesHistory(1, 2), 255);

  for (int age = 2; age <= 16; ++age) {
    PlayToNextRow();
    LinesUpdateMode();
    const uint8_t colour = age == 16 ? 0 : static_cast<uint8_t>(79 - age);
    EXPECT_EQ(Pixel(305, 415), colour) << "age " << age;
    EXPECT_EQ(Pixel(351, 261), colour) << "age " << age;
  }
  EXPECT_EQ(LinesHistory(1, 16), 0);
  PlayToNextRow();
  LinesUpdateMode();
  for (int age = 1; age <= 16; ++age) EXPECT_EQ(LinesHistory(1, age), 0);
  EXPECT_EQ(Pixel(305, 415), 0);
  EXPECT_EQ(Pixel(304, 415), 73);
  // Channels 21..32 have their columns right of the field, over the pattern.
  for (const int x : {785, 799}) EXPECT_EQ(Pixel(x, 160), Pattern(x, 160)) << x;
}

// The shell's mode start sets the screen and the layout itself.
TEST_F(Lines, TheShellSetsUpTheScreenAndTheLayout) {
  Play(LowAndHighNotes(), "TEST.S3M");
  shell.DisplayMode = LINES;
  StartShellMode();
  EXPECT_EQ(shell.DisplayMode, LINES);
  EXPECT_EQ(XRes(), 800);
  EXPECT_EQ(LinesDashLeft(1), 305);
  EXPECT_EQ(Pixel(304, 160), 73);
  LinesUpdateMode();
  PlayToNextRow();
  UpdateShellMode();
  EXPECT_EQ(Pixel(305, 415), 46);
  EXPECT_EQ(Pixel(305, 417), 0) << "dashes are two rows thick";
}

}  // namespace
