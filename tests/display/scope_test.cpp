// The SCOPE mode on the headless machine: traces built from the bytes in
// card memory ahead of each voice, on the stereo side its panning gives
// (both for a centre channel, none when muted), the amplitude bars with their
// damping and fall, the background put back from the tile, and the plasma
// strip scrolling and wrapping.
#include "display/scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "tests/display/mode_fixture.h"

namespace {

using mode_test::kMillisecond;
using mode_test::kSecond;
using mode_test::TestInstrument;
using mode_test::TestSong;

constexpr uint8_t kLit = 250;
constexpr uint8_t kLeft = 0, kCentre = 128, kRight = 255;

class Scope : public mode_test::ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    const std::vector<uint8_t> item = PackItem("ORBANDEL.PAK", 10);
    ASSERT_EQ(item.size(), 14u + 768 + 86 * 83);
    tile_.assign(item.begin() + 782, item.end());
  }
  void TearDown() override {
    ScopeLeaveMode();
    settings.plasma = false;
    ModeTest::TearDown();
  }
  // Channel c plays instrument c + 1 from row 0; the scope starts once
  // every voice is under way.
  void Start(const std::vector<TestInstrument>& instruments) {
    TestSong song;
    song.channels = static_cast<int>(instruments.size());
    song.instruments = instruments;
    for (size_t c = 0; c < instruments.size(); ++c) {
      song.notes.push_back({0, static_cast<int>(c), 49, static_cast<uint8_t>(c + 1)});
    }
    LoadAndPlay(mode_test::WriteTestXm(song));
    for (int ms = 0; ms < 2000 && GetChannelInstrument(0) == 0xFF; ++ms) Play(kMillisecond);
    Play(5 * kMillisecond);
    ScopeStartMode();
  }
  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) ScopeUpdateMode();
  }
  uint8_t Background(int x, int y) const {
    return tile_[static_cast<size_t>((y % 83) * 86 + x % 86)];
  }
  // Every point of the side's trace at y, point 300 (always 0) at the centre
  // line, and the background above and below, between the title and the bars.
  ::testing::AssertionResult FlatTrace(int side, int y) const {
    for (int point = 1; point <= 300; ++point) {
      const int x = ScopeTraceX(side, point);
      const int lit = point == 300 ? kScopeCentreY : y;
      if (Pixel(x, lit) != kLit) {
        return ::testing::AssertionFailure() << "point " << point << " is not at " << lit;
      }
      for (int row = 60; row < 256; ++row) {
        if (row != lit && Pixel(x, row) != Background(x, row)) {
          return ::testing::AssertionFailure()
                 << "point " << point << " at " << x << "," << row << " is " << int{Pixel(x, row)};
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  // The bar's height, from its lit rows over the base line (-1: ragged).
  int BarHeight(int side, int bar) const {
    const int x = ScopeBarX(side, bar);
    int height = 0;
    while (height < 64 && Pixel(x, kScopeBarBase - height - 1) == kLit) ++height;
    for (int column = x; column < x + 3; ++column) {
      for (int y = kScopeBarBase - 64; y < kScopeBarBase; ++y) {
        const bool lit = y >= kScopeBarBase - height;
        if (Pixel(column, y) != (lit ? kLit : Background(column, y))) return -1;
      }
    }
    return height;
  }
  bool NoBars(int side) const {
    for (int bar = 1; bar <= 62; ++bar) {
      if (BarHeight(side, bar) != 0) return false;
    }
    return true;
  }

  std::vector<uint8_t> tile_;
};

TEST_F(Scope, SilenceGivesFlatTracesAndNoBars) {
  Start({TestInstrument{}});
  StopPlaying();  // every voice stops
  Frames(1);
  EXPECT_EQ(XRes(), 640);
  EXPECT_EQ(PaletteEntry(250), "62,62,62");
  EXPECT_EQ(PaletteEntry(7), "1,1,1");
  EXPECT_TRUE(FlatTrace(0, kScopeCentreY));
  EXPECT_TRUE(FlatTrace(1, kScopeCentreY));
  EXPECT_TRUE(NoBars(0));
  EXPECT_TRUE(NoBars(1));
  EXPECT_EQ(Pixel(ScopeBarX(0, 1), kScopeBarBase), Background(ScopeBarX(0, 1), kScopeBarBase));
}

TEST_F(Scope, EachChannelOnItsSideAndACentreChannelOnBoth) {
  const struct {
    std::vector<TestInstrument> channels;
    int left_y, right_y;
  } cases[] = {
      {{{"left", 35, kLeft}}, 155, 150},
      {{{"right", -35, kRight}}, 150, 145},
      {{{"centre", 35, kCentre}}, 155, 155},
      // 35 + 14 on the left (49 / 7 = 7), the centre's 14 alone on the right (14 / 7 = 2).
      {{{"left", 35, kLeft}, {"centre", 14, kCentre}}, 157, 152},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.left_y * 1000 + test.right_y);
    UnloadModule();
    Start(test.channels);
    for (size_t c = 0; c < test.channels.size(); ++c) {
      const uint8_t panning = GetChannelPanning(static_cast<uint16_t>(c));
      ASSERT_EQ(panning <= 126   ? kLeft
                : panning >= 129 ? kRight
                                 : kCentre,
                test.channels[c].panning);
    }
    Frames(2);
    EXPECT_TRUE(FlatTrace(0, test.left_y));
    EXPECT_TRUE(FlatTrace(1, test.right_y));
    ScopeLeaveMode();
  }
}

TEST_F(Scope, AMutedChannelContributesNothing) {
  Start({{"left", 35, kLeft}, {"right", 21, kRight}});
  SetChannelMute(0, 1);
  Frames(2);
  EXPECT_TRUE(FlatTrace(0, kScopeCentreY));
  EXPECT_TRUE(FlatTrace(1, 153));
}

TEST_F(Scope, EightLoudChannelsASideReachAlmostAHundredAndFiftyRows) {
  // Short samples: the card's voice position reaches the first 64 KiB of its memory only.
  std::vector<TestInstrument> channels(8, TestInstrument{"up", 127, kLeft, {}, 4000});
  channels.resize(16, TestInstrument{"down", -128, kRight, {}, 4000});
  Start(channels);
  Frames(2);
  EXPECT_TRUE(FlatTrace(0, 150 + 8 * 127 / 7));  // row 295
  EXPECT_TRUE(FlatTrace(1, 150 - 8 * 128 / 7));  // row 4
  // Amplitudes of 1016 and 1024 count in no bar (the left trace runs through
  // the left bars' rows).
  EXPECT_TRUE(NoBars(1));
  for (int bar = 1; bar <= 62; ++bar) {
    EXPECT_EQ(Pixel(ScopeBarX(0, bar), 300), Background(ScopeBarX(0, bar), 300)) << bar;
  }
}

TEST_F(Scope, BarsOfTheSmallestAmplitudesAreDamped) {
  // Every point of the trace has the amplitude: its counter is 598, held at 63.
  const struct {
    int8_t level;
    int height;
  } bars[] = {{1, 25}, {2, 32}, {3, 42}, {4, 63}, {35, 63}, {62, 63}};
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.level);
    UnloadModule();
    Start({{"left", bar.level, kLeft}});
    Frames(2);
    EXPECT_EQ(BarHeight(0, bar.level), bar.height);
    for (int other = 1; other <= 62; ++other) {
      if (other != bar.level) {
        EXPECT_EQ(BarHeight(0, other), 0) << other;
      }
    }
    EXPECT_TRUE(NoBars(1));
    ScopeLeaveMode();
  }
}

TEST_F(Scope, ABarFallsTwoRowsAFrame) {
  Start({{"left", 35, kLeft}});
  Frames(2);
  ASSERT_EQ(BarHeight(0, 35), 63);
  SetChannelMute(0, 1);
  for (int height = 61; height >= 1; height -= 2) {
    Frames(1);
    ASSERT_EQ(BarHeight(0, 35), height);
  }
  Frames(1);
  EXPECT_EQ(BarHeight(0, 35), 0);
  // The base row it stood on stays lit.
  EXPECT_EQ(Pixel(ScopeBarX(0, 35), kScopeBarBase), kLit);
}

TEST_F(Scope, TracesFollowTheVoiceAndPutTheBackgroundBack) {
  // Half a second at +35, then half a second at -35, looped.
  std::vector<int8_t> bytes(8000, 35);
  std::fill(bytes.begin() + 4000, bytes.end(), -35);
  Start({{"left", 0, kLeft, bytes}});
  Frames(2);
  ASSERT_TRUE(FlatTrace(0, 155));
  bool turned = false;
  for (int frame = 0; frame < 100 && !turned; ++frame) {
    Frames(1);
    turned = FlatTrace(0, 145);
  }
  EXPECT_TRUE(turned);
}

TEST_F(Scope, PlasmaStripScrollsRightAndWraps) {
  settings.plasma = true;
  Start({{"right", 35, kRight}});
  EXPECT_EQ(ScopePlasmaColumn(), 0);
  const std::vector<uint8_t> before = Screen();
  Frames(3);
  EXPECT_EQ(ScopePlasmaColumn(), 3);
  // Each column averages the one left of it (column 639 for column 0) with
  // the right trace's amplitude, 35 everywhere.
  std::vector<int> expected(69);
  for (int y = 412; y < 480; ++y) expected[static_cast<size_t>(y - 412)] = At(before, 639, y);
  for (int column = 0; column < 3; ++column) {
    for (int y = 412; y < 480; ++y) {
      int& value = expected[static_cast<size_t>(y - 412)];
      value = (value + 35) / 2;
      ASSERT_EQ(Pixel(column, y), value) << column << "," << y;
    }
  }
  EXPECT_EQ(Pixel(3, 440), At(before, 3, 440));
  Frames(637);
  EXPECT_EQ(ScopePlasmaColumn(), 0);
  const uint8_t last = Pixel(639, 450);
  Frames(1);
  EXPECT_EQ(Pixel(0, 450), (last + 35) / 2);
  // Without the flag the strip stands still.
  settings.plasma = false;
  Frames(5);
  EXPECT_EQ(ScopePlasmaColumn(), 1);
}

}  // namespace
