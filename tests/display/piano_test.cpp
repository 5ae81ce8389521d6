// The PIANO mode on the headless machine: the keyboards from the pack
// picture, keys lit and taken back at the exact pixels, one keyboard per
// instrument or all on the first, notes and keyboards beyond the screen,
// the palette from the pianocolors setting, and a key ending the row wait.
#include "display/piano.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "tests/display/mode_fixture.h"

namespace {

using mode_test::kMillisecond;
using mode_test::kSecond;
using mode_test::Points;
using mode_test::TestInstrument;
using mode_test::TestNote;
using mode_test::TestSong;

constexpr uint8_t Note(int octave, int semitone) { return mode_test::XmNote(octave, semitone); }

struct Key {
  int keyboard;
  int index;
  bool black;
};

class Piano : public mode_test::ModeTest {
 protected:
  void Start(const TestSong& song) {
    StartBeforeEngine(song, PianoStartMode);
    blank_ = Screen();
    started_ = MachineNow();
  }
  // Frames until one has shown row. Each frame waits for the next row
  // itself, except before the song's first row has played (every song here
  // has a note on channel 0 there).
  void ShowRow(uint8_t row) {
    for (int frame = 0; frame < 20000; ++frame) {
      PianoUpdateMode();
      if (GetRow() == row && GetChannelInstrument(0) != 0xFF) return;
      Play(kMillisecond);
    }
    ADD_FAILURE() << "row " << int{row} << " never came";
  }
  int KbX() const { return PianoKeyboardX(); }
  // The points of a key's area, as the mode lights it.
  Points Area(Key key) const {
    const int centre = KbX() + 15 * key.index;
    const int top = 70 * key.keyboard + 30;
    Points points;
    for (int y = key.black ? top + 2 : top + 1; y <= (key.black ? top + 28 : top + 54); ++y) {
      for (int x = key.black ? centre - 4 : centre - 14; x <= (key.black ? centre + 4 : centre + 1);
           ++x) {
        if (x >= 0 && x < XRes() && y < YRes()) points.insert({x, y});
      }
    }
    return points;
  }
  // What a lit key shows where the blank screen had pixel.
  static uint8_t LitPixel(Key key, int x, int y, uint8_t pixel) {
    if (key.black) {
      return pixel == 0 ? static_cast<uint8_t>(((x ^ y) * 60 + (x & y)) % 10 + 177) : pixel;
    }
    return pixel >= 31 && pixel <= 63 ? static_cast<uint8_t>(pixel + 50) : pixel;
  }
  // Every point of the key shows it lit, and something did change.
  ::testing::AssertionResult Lit(Key key, bool visible = true) const {
    int changed = 0;
    for (const auto& [x, y] : Area(key)) {
      const uint8_t expected = LitPixel(key, x, y, At(blank_, x, y));
      if (Pixel(x, y) != expected) {
        return ::testing::AssertionFailure()
               << x << "," << y << " is " << int{Pixel(x, y)} << ", lit it is " << int{expected};
      }
      changed += expected != At(blank_, x, y);
    }
    if (visible && changed == 0)
      return ::testing::AssertionFailure() << "nothing of the key lights";
    return ::testing::AssertionSuccess();
  }
  // The keyboards' rows (below the panel) changed only inside these keys.
  ::testing::AssertionResult OnlyKeysChanged(const std::vector<Key>& keys) const {
    Points allowed;
    for (const Key& key : keys) {
      const Points area = Area(key);
      allowed.insert(area.begin(), area.end());
    }
    for (const auto& point : Changed(blank_, Screen())) {
      const bool name_row = (point.second - 17) % 70 < 16;  // rows 70n + 87 .. 70n + 102
      if (point.second >= 100 && !name_row && !allowed.count(point)) {
        return ::testing::AssertionFailure()
               << point.first << "," << point.second << " changed outside the keys";
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<uint8_t> blank_;
  pc::MachineTime started_ = 0;
};

TEST_F(Piano, KeyboardsFromThePackPictureInTheirRamp) {
  Start(TestSong{});
  ASSERT_EQ(XRes(), 1024);  // the machine's card has 2 MiB of video memory
  ASSERT_EQ(PianoKeyboardCount(), 9);
  EXPECT_EQ(KbX(), (1024 - 740) / 2);
  const std::vector<uint8_t> item = PackItem("ORBANDEL.PAK", 8);
  ASSERT_EQ(item.size(), 14u + 768 + 740 * 57);
  for (int keyboard = 1; keyboard <= 9; ++keyboard) {
    for (int row = 0; row < 57; ++row) {
      for (int column = 0; column < 740; column += 7) {
        const uint8_t byte =
            item[782 + static_cast<size_t>(row) * 740 + static_cast<size_t>(column)];
        ASSERT_EQ(Pixel(KbX() + column, 70 * keyboard + 30 + row), (byte / 4) & 63)
            << keyboard << ": " << column << "," << row;
      }
    }
  }
  // The rest of the screen is colour 255; the panel's band is drawn over it.
  EXPECT_EQ(Pixel(KbX() - 1, 150), 255);
  EXPECT_EQ(Pixel(KbX() + 740, 700), 255);
  EXPECT_EQ(Pixel(500, 750), 255);
  EXPECT_EQ(Pixel(500, 0), 80);
}

TEST_F(Piano, PaletteIsTheRampTintedByThePianoColours) {
  settings.piano_colour_offsets = {0, -10, -30};
  Start(TestSong{});
  const struct {
    uint8_t index;
    std::string rgb;
  } entries[] = {{0, "0,0,0"},      {20, "20,10,0"},   {63, "63,53,33"}, {100, "36,26,6"},
                 {113, "49,39,19"}, {177, "49,39,19"}, {255, "63,53,33"}};
  for (const auto& entry : entries)
    EXPECT_EQ(PaletteEntry(entry.index), entry.rgb) << int{entry.index};
}

// Row 0 starts E-4 and C#4 of instrument 1; row 4 starts G-4 of it, which
// takes both back. In between the keys stay lit.
TEST_F(Piano, KeysLightAndStayUntilTheirInstrumentPlaysAgain) {
  TestSong song;
  song.notes = {{0, 0, Note(4, 4), 1}, {0, 1, Note(4, 1), 1}, {4, 0, Note(4, 7), 1}};
  Start(song);
  const Key e4{1, 7 * 4 + 2 - 6, false}, c_sharp4{1, 7 * 4 + 0 - 6, true},
      g4{1, 7 * 4 + 4 - 6, false};
  ASSERT_EQ(PianoKeyIndex(4, 4), e4.index);
  // The first row shows as the song plays it, not a pass of the pattern later.
  ShowRow(0);
  EXPECT_LT(MachineNow() - started_, 500 * kMillisecond);
  EXPECT_TRUE(Lit(e4));
  EXPECT_TRUE(Lit(c_sharp4));
  EXPECT_TRUE(OnlyKeysChanged({e4, c_sharp4}));
  ShowRow(2);
  EXPECT_TRUE(Lit(e4));
  EXPECT_TRUE(Lit(c_sharp4));
  ShowRow(4);
  EXPECT_TRUE(Lit(g4));
  EXPECT_TRUE(OnlyKeysChanged({g4}));
}

TEST_F(Piano, EveryInstrumentItsKeyboardOrAllOnTheFirst) {
  TestSong song;
  song.instruments = {TestInstrument{"bass"}, TestInstrument{"lead tone"}, TestInstrument{"pad"}};
  song.notes = {{0, 0, Note(4, 4), 3}, {0, 1, Note(4, 7), 1}, {0, 2, Note(4, 11), 2}};
  for (const bool all_in_one : {false, true}) {
    SCOPED_TRACE(all_in_one);
    shell.one_score = all_in_one;
    UnloadModule();
    Start(song);
    ShowRow(0);
    const Key e4{1, 24, false}, g4{all_in_one ? 1 : 2, 26, false},
        b4{all_in_one ? 1 : 3, 28, false};
    EXPECT_TRUE(Lit(e4));
    EXPECT_TRUE(Lit(g4));
    EXPECT_TRUE(Lit(b4));
    EXPECT_TRUE(OnlyKeysChanged({e4, g4, b4}));
    // Names in the order of first appearance, right-aligned at the keyboards' right edge.
    const std::string names[] = {"pad", "bass", "lead tone"};
    for (int keyboard = 1; keyboard <= 3; ++keyboard) {
      const std::string& name = names[keyboard - 1];
      const int x = KbX() - 9 * static_cast<int>(name.size()) + 732 + 9;
      EXPECT_EQ(ReadText(x, 70 * keyboard + 87, static_cast<int>(name.size()), 87), name);
    }
  }
}

TEST_F(Piano, NotesAndKeyboardsBeyondTheScreen) {
  TestSong song;
  song.channels = 12;
  for (int instrument = 1; instrument <= 10; ++instrument) {
    song.instruments.push_back(TestInstrument{"instrument " + std::to_string(instrument)});
  }
  // B-0 is key 0; C#0 to A#0 wrap to keys 250..255; the tenth instrument's
  // keyboard would lie at y = 730 and below.
  song.notes = {
      {0, 0, Note(0, 11), 1}, {0, 1, Note(0, 1), 1}, {0, 2, Note(0, 5), 1}, {0, 3, Note(0, 10), 1}};
  for (int instrument = 2; instrument <= 10; ++instrument) {
    song.notes.push_back({0, instrument + 1, Note(4, 4), static_cast<uint8_t>(instrument)});
  }
  Start(song);
  ShowRow(0);
  EXPECT_EQ(PianoKeyIndex(0, 1), 250);
  EXPECT_EQ(PianoKeyIndex(0, 10), 255);
  const Key b0{1, 0, false};
  EXPECT_EQ(Area(b0).begin()->first, KbX() - 14);
  EXPECT_TRUE(Lit(b0, false));  // its few columns on the picture are its dark edge
  std::vector<Key> keys = {b0};
  for (int keyboard = 2; keyboard <= 9; ++keyboard) keys.push_back({keyboard, 24, false});
  for (size_t k = 1; k < keys.size(); ++k) EXPECT_TRUE(Lit(keys[k])) << k;
  EXPECT_TRUE(OnlyKeysChanged(keys));
  // Nothing was written past the screen's last row.
  const auto memory = harness().VideoMemory();
  const size_t end = size_t{ModeInfo.bytes_per_scan_line} * YRes();
  for (size_t at = end; at < 12 * 65536; at += 97) ASSERT_EQ(memory[at], 255) << at;
}

TEST_F(Piano, AKeyEndsTheWaitForALongRow) {
  TestSong song;
  song.speed = 31;
  song.tempo = 32;  // a row lasts 31 x 2.5 / 32 seconds
  song.notes = {{0, 0, Note(4, 4), 1}};
  Start(song);
  ShowRow(1);
  const pc::MachineTime start = MachineNow();
  harness().TypeKeyAt(start + 100 * kMillisecond, pc::HostKey::kA);
  PianoUpdateMode();
  EXPECT_LT(MachineNow() - start, 150 * kMillisecond);
  EXPECT_EQ(GetRow(), 1);
  EXPECT_TRUE(KeyAvailable());
  // Without a key the frame waits for the next row.
  ReadKey();
  PianoUpdateMode();
  EXPECT_EQ(GetRow(), 2);
  EXPECT_GT(MachineNow() - start, 2 * kSecond);
}

}  // namespace
