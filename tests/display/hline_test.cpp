// The highline: the circle's points, the background and the palette set at
// start, and the palette cycle of a channel's lines after a note, with and
// without the fade flag.
#include "display/hline.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "platform/machine/clock.h"
#include "shell/shell.h"
#include "tests/display/bar_line_fixture.h"

namespace {

using bar_line_test::kSecond;
using module_writer::ModCell;

// Four channels; only channel 0 plays, one note in row 0.
module_writer::Bytes OneNote() {
  module_writer::ModSong song;
  song.samples = {bar_line_test::SquareSample("square wave")};
  song.patterns.assign(1, std::vector<ModCell>(64 * 4));
  song.At(0, 0, 0) = {428, 1, 0, 0};
  return module_writer::WriteMod(song);
}

class Highline : public bar_line_test::ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    ResetHighline();
  }
  // Frames until channel 0's note has been seen and then `after` frames
  // more; calls check(frames since the last frame that saw the note) after
  // each frame from the first that saw it.
  template <typename Check>
  void FramesAfterTheNote(int after, Check&& check) {
    int since = -1;
    for (pc::MachineTime start = MachineNow(); MachineNow() - start < 3 * kSecond;) {
      const bool triggered = GetChannelTriggered(0) == 1;
      HlineUpdateMode();
      if (triggered) {
        since = 0;
      } else if (since >= 0) {
        ++since;
      }
      if (since >= 0) check(since);
      if (since == after) return;
    }
    ADD_FAILURE() << "the note was not seen";
  }
  std::string Line(uint8_t p, uint8_t q) const { return PaletteEntry(HlineLineEntry(p, q)); }
};

TEST_F(Highline, ScreenAndPaletteAtStart) {
  Play(OneNote());
  HlineStartMode();
  EXPECT_EQ(XRes(), 1024);
  EXPECT_EQ(HlinePointCount(), 15) << "at least 15 points";
  EXPECT_EQ(HlineLineEntry(13, 14), 209);
  EXPECT_EQ(PaletteEntry(77), "0,63,63");
  EXPECT_EQ(PaletteEntry(200), "0,0,0");
  EXPECT_EQ(PaletteEntry(230), "0,30,30");
  EXPECT_EQ(PaletteEntry(255), "0,55,55");
  EXPECT_EQ(PaletteEntry(80), "54,55,46");
  EXPECT_EQ(Line(0, 1), "0,0,0");
  // ((x xor y) * 180 + (x and y)) mod 18 + 200 in 16-bit arithmetic.
  EXPECT_EQ(Pixel(3, 5), 201);
  EXPECT_EQ(Pixel(1023, 0), 204) << "the product wraps at 65536";
  EXPECT_EQ(Pixel(1023, 767), 211);
  // The circle (its outline has radius 383) and point 0 at angle 0.
  EXPECT_EQ(Pixel(512, 1), 80);
  EXPECT_EQ(Pixel(128 + 1, 384), 80);
}

TEST_F(Highline, LinesFlashAndFadeInDimCyan) {
  Play(OneNote());
  HlineStartMode();
  FramesAfterTheNote(30, [&](int since) {
    const std::string expected = since == 0    ? "54,55,46"
                                 : since == 1  ? "0,22,22"
                                 : since == 22 ? "0,1,1"
                                 : since >= 23 ? "0,0,0"
                                               : Line(0, 5);
    EXPECT_EQ(Line(0, 5), expected) << since << " frames after the note";
    EXPECT_EQ(Line(0, 14), Line(0, 1)) << "every line from point 0 alike";
    // Channels 1..14 do not play (4..14 do not even exist).
    EXPECT_EQ(Line(1, 2), "0,0,0");
    EXPECT_EQ(Line(4, 5), "0,0,0");
  });
}

TEST_F(Highline, TheFadeFlagFadesFromTheLightColour) {
  shell.highline_fade = true;
  Play(OneNote());
  HlineStartMode();
  FramesAfterTheNote(60, [&](int since) {
    const std::string expected = since == 0    ? "54,55,46"
                                 : since == 1  ? "53,54,45"
                                 : since == 54 ? "0,1,0"
                                 : since >= 55 ? "0,0,0"
                                               : Line(0, 3);
    EXPECT_EQ(Line(0, 3), expected) << since << " frames after the note";
  });
}

TEST_F(Highline, MoreChannelsBringMorePointsThatStay) {
  StartModule(module_writer::WriteMod(shell_test::NoteMod(1, 16)));
  HlineStartMode();
  ASSERT_EQ(HlinePointCount(), 16);
  EXPECT_EQ(HlineLineEntry(14, 15), 239);
  bool lit = false;
  for (int frame = 0; frame < 100 && !lit; ++frame) {
    HlineUpdateMode();
    lit = Line(14, 15) == "54,55,46";
  }
  EXPECT_TRUE(lit) << "the line from point n - 2 to point n - 1 lights with channel n - 2";
  UnloadModule();
  Play(OneNote());
  HlineStartMode();
  EXPECT_EQ(HlinePointCount(), 16) << "the count never falls back";
}

}  // namespace
