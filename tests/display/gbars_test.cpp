// The 3D bars: the quadrilateral fill and the boxes on a picture of their
// own, then the mode on the BIOS's 320x200 screen over a background item,
// with the zero-bar flag and without an XMS driver.
#include "display/gbars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "graphics/pictures.h"
#include "platform/dos/dos.h"
#include "platform/video/video.h"
#include "shell/shell.h"
#include "tests/display/bar_line_fixture.h"
#include "tests/graphics/picture_writer.h"

namespace {

using bar_line_test::kMillisecond;
using Quad = std::array<ScreenCorner, 4>;

// An all-zero stage, so a pixel that reads nonzero was written by the code under test. The tests
// keep to this by filling with nonzero colours.
std::vector<uint8_t> EmptyStage() { return std::vector<uint8_t>(kStageBytes, 0); }

// There is no range check: x = 320 would read column 0 of the next row, so callers keep x within 0
// to 319.
uint8_t At(const std::vector<uint8_t>& stage, int x, int y) {
  return stage[static_cast<size_t>(y * kStageWidth + x)];
}

// Pins down which pixels belong to a quad. Its left and right edges are both drawn, its top row is
// drawn and its bottom row is not, so the second quad covers columns 30 to 50 and rows 10 to 29.
TEST(GbarsFill, RectanglesSharingAnEdgeLeaveNoGap) {
  std::vector<uint8_t> stage = EmptyStage();
  FillQuadrilateral(stage, Quad{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}}, 1);
  FillQuadrilateral(stage, Quad{{{30, 10}, {50, 10}, {50, 30}, {30, 30}}}, 2);
  for (int y = 10; y <= 29; ++y) {
    EXPECT_EQ(At(stage, 9, y), 0) << y;
    for (int x = 10; x <= 29; ++x) ASSERT_EQ(At(stage, x, y), 1) << x << "," << y;
    // Column 30 lies on the shared edge. The second quad is drawn later, so it must own that
    // column whether or not the first one reached it.
    for (int x = 30; x <= 50; ++x) ASSERT_EQ(At(stage, x, y), 2) << x << "," << y;
    EXPECT_EQ(At(stage, 51, y), 0) << y;
  }
  // The bottom row, where the edges end, is not filled.
  for (int x = 0; x < 60; ++x) {
    // Row 9 is just above both quads and row 30 holds their lower corners; neither may be touched.
    EXPECT_EQ(At(stage, x, 9), 0);
    EXPECT_EQ(At(stage, x, 30), 0);
  }
}

// The shared edge runs from (10,0) to (25,40), 15 pixels across in 40 rows, so it often falls
// between two pixels: at row 20 it is at 10 + 20 * 15 / 40 = 17.5. Both faces must round it so
// that no pixel between them stays empty.
TEST(GbarsFill, FacesSharingASlantedEdgeLeaveNoGap) {
  std::vector<uint8_t> stage = EmptyStage();
  FillQuadrilateral(stage, Quad{{{0, 0}, {10, 0}, {25, 40}, {0, 40}}}, 1);
  FillQuadrilateral(stage, Quad{{{10, 0}, {40, 0}, {45, 40}, {25, 40}}}, 2);
  for (int y = 0; y < 40; ++y) {
    EXPECT_EQ(At(stage, 0, y), 1) << y;
    // Finds the rightmost lit pixel of the row; from column 0 up to there no pixel may be empty.
    // Which face owns a pixel on the slanted edge is left open.
    int last = 0;
    for (int x = 0; x < kStageWidth; ++x) {
      if (At(stage, x, y) != 0) last = x;
    }
    // The right edge starts at x = 40 and leans outwards, so a smaller value means the second face
    // was cut short.
    EXPECT_GE(last, 40) << y;
    for (int x = 0; x <= last; ++x) ASSERT_NE(At(stage, x, y), 0) << x << "," << y;
  }
}

TEST(GbarsFill, AnticlockwiseCornersAndPlacesOffTheScreenDrawNothing) {
  std::vector<uint8_t> stage = EmptyStage();
  // The same square as in the clockwise case, but its corners go down the left side first. This
  // winding marks a face turned away from the viewer.
  FillQuadrilateral(stage, Quad{{{10, 10}, {10, 30}, {30, 30}, {30, 10}}}, 1);
  // Without clipping, x = 330 in row 10 would land at 10 * 320 + 330, which is column 10 of row
  // 11. Comparing the whole stage catches such a wrapped pixel.
  FillQuadrilateral(stage, Quad{{{330, 10}, {350, 10}, {350, 30}, {330, 30}}}, 1);
  FillQuadrilateral(stage, Quad{{{-40, 10}, {-10, 10}, {-10, 30}, {-40, 30}}}, 1);
  FillQuadrilateral(stage, Quad{{{10, 205}, {30, 205}, {30, 230}, {10, 230}}}, 1);
  EXPECT_EQ(stage, EmptyStage());
}

TEST(GbarsFill, ClippedToTheShownPicture) {
  std::vector<uint8_t> stage = EmptyStage();
  // The quad reaches past the picture on all four sides, so each row must be cut to columns 0 to
  // 319 and the rows to 0 to 199.
  FillQuadrilateral(stage, Quad{{{-20, -20}, {400, -20}, {400, 260}, {-20, 260}}}, 7);
  EXPECT_TRUE(std::all_of(stage.begin(), stage.begin() + 64000, [](uint8_t p) { return p == 7; }));
  // The stage is longer than the 320 * 200 = 64000 shown bytes. The fill has to stop at the last
  // shown row, not at the end of the buffer.
  EXPECT_TRUE(std::all_of(stage.begin() + 64000, stage.end(), [](uint8_t p) { return p == 0; }))
      << "nothing below row 199";
}

// Corners 0, 3, 4 and 7 are the base; 1, 2, 5 and 6 are the top above them. The pairs are 0-1,
// 3-2, 4-5 and 7-6, which is why the last case, with height 0, lists each point twice.
TEST(GbarsBox, CornersOfTheFixedView) {
  using Corners = std::array<ScreenCorner, 8>;
  // Compares exact pixels: the drawing tests below probe places worked out from these corners, so
  // a shift of the view has to show up here first.
  const auto same = [](const Corners& a, const Corners& b) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
  };
  EXPECT_TRUE(same(BoxCorners(0, 0, 64), Corners{{{33, 150},
                                                  {13, 113},
                                                  {33, 114},
                                                  {53, 151},
                                                  {16, 169},
                                                  {-7, 132},
                                                  {13, 133},
                                                  {36, 172}}}));
  EXPECT_TRUE(same(BoxCorners(3, 3, 64), Corners{{{231, 76},
                                                  {217, 36},
                                                  {245, 34},
                                                  {258, 75},
                                                  {219, 93},
                                                  {206, 52},
                                                  {234, 49},
                                                  {247, 92}}}));
  EXPECT_TRUE(same(BoxCorners(0, 1, 0), Corners{{{59, 124},
                                                 {59, 124},
                                                 {78, 124},
                                                 {78, 124},
                                                 {43, 141},
                                                 {43, 141},
                                                 {63, 142},
                                                 {63, 142}}}));
}

// Each probe is the middle of a face, the mean of its four corners rounded down. For the top,
// corners (13,113), (33,114), (-7,132) and (13,133) give (13,123). The top's pixel value is four
// times the box colour: 4 * 52 = 208.
TEST(GbarsBox, ShadesOfTheThreeSeenFaces) {
  std::vector<uint8_t> stage = EmptyStage();
  DrawBox(stage, 0, 0, 64, 52);
  EXPECT_EQ(At(stage, 14, 151), 128) << "face 1, shade 42";
  EXPECT_EQ(At(stage, 33, 142), 108) << "face 3, shade 35";
  EXPECT_EQ(At(stage, 13, 123), 208) << "the top in the box colour";
  // A fourth value would mean that a hidden face was drawn and not covered, or that a shade was
  // worked out differently in part of a face.
  for (const uint8_t pixel : stage) {
    ASSERT_TRUE(pixel == 0 || pixel == 128 || pixel == 108 || pixel == 208) << int{pixel};
  }
}

TEST(GbarsBox, ABoxAtTheLeftEdgeIsCutThere) {
  std::vector<uint8_t> stage = EmptyStage();
  DrawBox(stage, 0, 0, 64, 52);
  // Corner 5 lies at x = -7: the rows around it start at column 0 and do
  // not reach round into the end of the row above.
  EXPECT_NE(At(stage, 0, 132), 0);
  // Eight rows below corner 5 the edge towards corner 4 at (16,169) is still near x = -2, so
  // column 0 must be lit here as well.
  EXPECT_NE(At(stage, 0, 140), 0);
  // An unclipped x = -7 in row 132 would land in column 313 of row 131 and run on to column 319,
  // so the last column shows the error.
  for (int y = 100; y < 200; ++y) EXPECT_EQ(At(stage, 319, y), 0) << y;
}

// With height 0 the top corners fall on the base corners and the side faces shrink to lines, which
// must leave no pixel in their own shades. The probe (34,160) is the middle of the base, and 4 *
// 20 = 80.
TEST(GbarsBox, AZeroHeightBoxIsItsFlatTop) {
  std::vector<uint8_t> stage = EmptyStage();
  DrawBox(stage, 0, 0, 0, 20);
  EXPECT_EQ(At(stage, 34, 160), 80);
  const auto lit = std::count_if(stage.begin(), stage.end(), [](uint8_t p) { return p != 0; });
  // Makes sure a real area was filled; without it the next check would also pass for an empty
  // stage.
  EXPECT_GT(lit, 100);
  EXPECT_EQ(std::count(stage.begin(), stage.end(), uint8_t{80}), lit) << "only the top face";
}

// The mode itself over a background of ORBANDEL.PAK item 4.
class Gbars : public bar_line_test::ModeTest {
 protected:
  // The base class comes first because the pack is written to its host folder and then opened
  // through the machine's drive C.
  void SetUp() override {
    ModeTest::SetUp();
    WritePackWithBackground(kStageBytes);
  }
  // The leave hook runs after every test, even one that has already left the mode. The pack and
  // the zero-bar flag are globals, so they are reset for the next test.
  void TearDown() override {
    GbarsLeaveMode();
    OrbandelPack.Done();
    shell.zero_bar = false;
    ModeTest::TearDown();
  }
  // Builds the pack with a background of the given pixel count and opens it. Closing the former
  // pack first lets a test call this again with another size.
  void WritePackWithBackground(uint32_t pixel_bytes) {
    OrbandelPack.Done();
    background_.resize(pixel_bytes);
    for (size_t i = 0; i < background_.size(); ++i) {
      // Values 1 to 7 along diagonals: neighbours differ, so a picture moved by one pixel or one
      // row is noticed, and none of them equals a box shade. Pixel (60,132) gets 1 + 192 % 7 = 4.
      background_[i] = static_cast<uint8_t>(1 + (i % 320 + i / 320) % 7);
    }
    picture_writer::Bytes item = picture_writer::GfxHeader(320, 200, 0);
    // A 14-byte header and a 768-byte palette, left at zero, come before the pixels.
    item.resize(14 + 768, 0);
    item.insert(item.end(), background_.begin(), background_.end());
    // The three one-byte items are fillers that make the background item 4, the one the mode
    // reads.
    ASSERT_EQ(picture_writer::WritePack(HostPath("ORBANDEL.PAK").string(), {{1}, {2}, {3}, item}),
              "");
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
  }
  std::vector<uint8_t> Screen() const {
    const auto memory = harness_->VideoMemory();
    return std::vector<uint8_t>(memory.begin(), memory.begin() + 64000);
  }
  std::vector<uint8_t> ShownBackground() const {
    return std::vector<uint8_t>(background_.begin(), background_.begin() + 64000);
  }
  uint8_t ScreenAt(int x, int y) const { return harness_->VideoMemory()[y * 320 + x]; }
  // Frames until one draws channel 0 at level 64 (the frame reads the
  // levels before it waits for the retrace); false when none did.
  bool FramesUntilFullBox() {
    // The limit turns a channel that never reaches level 64 into a failed test instead of an
    // endless loop.
    for (int frame = 0; frame < 400; ++frame) {
      // Read before the frame, because the module plays on while the frame waits and the level
      // afterwards may no longer be the one drawn.
      const bool full = GetChannelLevel(0) == 64;
      GbarsUpdateMode();
      if (full) return true;
    }
    return false;
  }
  // The four channels of a module where only channel 0 plays, muted or not.
  void PlayFourChannels() {
    module_writer::ModSong song;
    song.samples = {bar_line_test::SquareSample("square wave")};
    song.patterns.assign(1, std::vector<module_writer::ModCell>(64 * 4));
    for (int row = 0; row < 64; row += 4) song.At(0, row, 0) = {428, 1, 0, 0};
    // A volume command without a note makes channel 3 count as used while it stays silent, so the
    // module has four channels and only channel 0 sounds.
    song.At(0, 0, 3) = {0, 0, 0x0C, 0};
    Play(module_writer::WriteMod(song));
    ASSERT_EQ(GetUsedChannelCount(), 4);
  }

  std::vector<uint8_t> background_;
};

TEST_F(Gbars, ScreenPaletteAndBackground) {
  PlayFourChannels();
  GbarsStartMode();
  EXPECT_EQ(VideoGetMode(), 0x13);
  // A grey ramp with four entries to each DAC level: 4 / 4 = 1, 128 / 4 = 32 and 255 / 4 = 63.
  EXPECT_EQ(PaletteEntry(4), "1,1,1");
  EXPECT_EQ(PaletteEntry(128), "32,32,32");
  EXPECT_EQ(PaletteEntry(255), "63,63,63");
  SetChannelMute(0, 1);
  // The engine needs some machine time to act on the mute before the next frame reads the levels.
  Play(20 * kMillisecond);
  GbarsUpdateMode();
  EXPECT_EQ(Screen(), ShownBackground()) << "no channel sounds: no box";
}

TEST_F(Gbars, BoxesComeAndGoOverAFreshBackground) {
  PlayFourChannels();
  GbarsStartMode();
  ASSERT_TRUE(FramesUntilFullBox());
  EXPECT_EQ(ScreenAt(14, 151), 128) << "face 1 of channel 0's box";
  EXPECT_EQ(ScreenAt(33, 142), 108) << "face 3";
  EXPECT_EQ(ScreenAt(13, 123), 208) << "the top in colour 64 div 2 + 20";
  // Places beyond the used channels stay empty: channel 4's (column 0, row 1).
  EXPECT_EQ(ScreenAt(60, 132), background_[132 * 320 + 60]);
  // (60,132) was the middle of channel 4's flat place. Now channel 0 is silenced too, so its box
  // from the earlier frames must be gone from the whole screen.
  SetChannelMute(0, 1);
  Play(20 * kMillisecond);
  GbarsUpdateMode();
  EXPECT_EQ(Screen(), ShownBackground()) << "the background comes back every frame";
}

TEST_F(Gbars, TheZeroBarFlagDrawsTheSilentChannelsFlat) {
  PlayFourChannels();
  // Every used channel is muted, so a box can come from the flag alone. Level 0 gives colour 0 div
  // 2 + 20 = 20, shown as 80.
  for (int ch = 0; ch < 4; ++ch) SetChannelMute(static_cast<uint16_t>(ch), 1);
  shell.zero_bar = true;
  GbarsStartMode();
  Play(20 * kMillisecond);
  GbarsUpdateMode();
  EXPECT_EQ(ScreenAt(34, 160), 80) << "channel 0's flat box in the box colour of level 0";
  EXPECT_EQ(ScreenAt(60, 132), background_[132 * 320 + 60]) << "no channel 4";
}

TEST_F(Gbars, WithoutAnXmsDriverTheBackgroundStillComesBack) {
  // The old machine is destroyed before its successor is built on the same host folder. The card
  // settings, the pack and the module are then set up again for the new one.
  harness_.reset();
  pc::MachineSettings machine_settings = pc::SteppedSettings();
  machine_settings.drives['C'] = folder_.path().string();
  machine_settings.xms_installed = false;
  harness_ = std::make_unique<pc::Harness>(machine_settings);
  SetGusPort(0x220);
  SetGusIrq(11);
  SetGusDma(0);
  WritePackWithBackground(kStageBytes);
  PlayFourChannels();
  // Measured with the module and the pack already loaded, so a difference at the end can only come
  // from starting and leaving the mode.
  const uint32_t free_before = DosTotalFreeMemory();
  GbarsStartMode();
  ASSERT_TRUE(FramesUntilFullBox());
  EXPECT_EQ(ScreenAt(14, 151), 128);
  SetChannelMute(0, 1);
  Play(20 * kMillisecond);
  GbarsUpdateMode();
  EXPECT_EQ(Screen(), ShownBackground());
  GbarsLeaveMode();
  EXPECT_EQ(DosTotalFreeMemory(), free_before) << "the leave hook frees the picture";
}

TEST_F(Gbars, AShortBackgroundItemStopsTheProgramWithAMessage) {
  // 64000 pixels fill the screen, yet the item has only 14 + 768 + 64000 = 64782 bytes. The mode
  // wants the whole stage, 65294 bytes with header and palette.
  WritePackWithBackground(64000);
  PlayFourChannels();
  // The start runs inside the harness because it is expected to end the program; the return is
  // reached only if the mode accepts the item.
  const pc::Harness::Result result = harness().Run([] {
    GbarsStartMode();
    return 1;
  });
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  EXPECT_NE(
      harness().ConsoleOutput().find(
          "GBars.StartMode: Background item 4 of C:\\ORBANDEL.PAK is shorter than 65294 bytes!"),
      std::string::npos)
      << harness().ConsoleOutput();
}

}  // namespace
