// The bent strokes' B-spline, and the frequency and volume curves while
// modules from the module writer play: the bands and targets, the colours
// brightening frame by frame, and the start-over at the right edge.
#include "display/curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/bspline.h"
#include "engine/engine.h"
#include "tests/display/bar_line_fixture.h"

namespace {

bool Same(const SplinePoint& a, const SplinePoint& b) { return a.x == b.x && a.y == b.y; }

TEST(StrokeSpline, ControlPoints) {
  // Downward (y1 < y2): the middle x is the smaller x plus a sixth of the difference.
  StrokeControls down = StrokeControlPoints(0, 40, 30, 100);
  EXPECT_TRUE(Same(down[0], {0, 40}) && Same(down[2], {0, 40}));
  EXPECT_TRUE(Same(down[3], {5, 70}));
  EXPECT_TRUE(Same(down[4], {30, 100}) && Same(down[6], {30, 100}));
  // Upward: the larger x plus that sixth.
  StrokeControls up = StrokeControlPoints(10, 100, 40, 40);
  EXPECT_TRUE(Same(up[3], {45, 70}));
}

TEST(StrokeSpline, PointsAlongTheCurve) {
  const StrokeControls controls = StrokeControlPoints(0, 40, 5, 100);
  EXPECT_TRUE(Same(StrokePoint(controls, 0, 0), {0, 40})) << "it leaves the first point";
  EXPECT_TRUE(Same(StrokePoint(controls, 3, 255), {5, 100})) << "and arrives at the second";
  // Halfway through segment 1 the weights are 1/48, 23/48, 23/48, 1/48 of
  // the points (0, 40), (0, 40), (0, 70), (5, 100): (0.1, 55.6).
  EXPECT_TRUE(Same(StrokePoint(controls, 1, 128), {0, 56}));
  // Each segment ends where the next begins.
  for (int segment = 0; segment < 3; ++segment) {
    const SplinePoint end = StrokePoint(controls, segment, 255);
    const SplinePoint next = StrokePoint(controls, segment + 1, 0);
    EXPECT_LE(std::abs(end.x - next.x) + std::abs(end.y - next.y), 1) << segment;
  }
}

class Curves : public bar_line_test::ModeTest {
 protected:
  bool AllNoise() const {
    const std::vector<uint8_t> pixels = ScreenPixels();
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p >= 20 && p <= 44; });
  }
};

// Four channels, each playing C-2 every fourth row except channel 3, which
// stays silent.
module_writer::Bytes ThreeOfFour() {
  module_writer::ModSong song = shell_test::NoteMod(1, 4);
  for (int row = 0; row < 64; ++row) song.At(0, row, 3) = {};
  song.At(0, 63, 3) = {0, 0, 0x0C, 0};
  return module_writer::WriteMod(song);
}

TEST_F(Curves, StartOnNoiseInBands) {
  Play(ThreeOfFour());
  VolcStartMode();
  EXPECT_EQ(XRes(), 800);
  EXPECT_EQ(PaletteEntry(4), "1,1,1");
  EXPECT_EQ(PaletteEntry(255), "63,63,63");
  EXPECT_TRUE(AllNoise());
  for (int i = 0; i < 4; ++i) {
    const CurveTrace trace = CurveTraceOf(i);
    EXPECT_EQ(trace.colour, 34);
    EXPECT_EQ(trace.x, 0);
    EXPECT_EQ(trace.y, 150 * i + 40) << "band height 600 / 4";
  }
}

TEST_F(Curves, VolumeTargetsAndTheSilentChannel) {
  Play(ThreeOfFour());
  VolcStartMode();
  for (int frame = 1; frame <= 30; ++frame) {
    CurvesUpdateMode();
    EXPECT_EQ(CurveTraceOf(0).x, 5 * frame);
    // The frame reads the engine after its pause, so what it read is the
    // engine's state now; before the first note a channel holds 40.
    const auto target = [](uint8_t ch) {
      const bool note = GetChannelOctave(ch) != 0 || GetChannelSemitone(ch) != 0;
      return note ? 64 - GetChannelLevel(ch) : 40;
    };
    EXPECT_EQ(CurveTraceOf(0).y, target(0)) << frame;
    EXPECT_EQ(CurveTraceOf(2).y, 300 + target(2)) << frame;
    EXPECT_EQ(CurveTraceOf(3).y, 490) << "a silent channel holds 40 in its band";
  }
  // The trace's newest point is drawn two pixels wide in its last piece's colour.
  const CurveTrace silent = CurveTraceOf(3);
  EXPECT_EQ(silent.colour, 34 + 4 * 30);
  EXPECT_EQ(Pixel(150, 490), silent.colour - 1);
  EXPECT_EQ(Pixel(151, 490), silent.colour - 1);
  EXPECT_LE(Pixel(152, 490), 44);
}

TEST_F(Curves, FrequencyTargetsAndNotesAboveTheScreen) {
  module_writer::S3mSong song = bar_line_test::QuietS3m(4);
  for (int row = 0; row < 64; row += 8) {
    song.patterns[0].cells[row][0] = {0x85, 1, 255, 0, 0};  // octave 8, semitone 5
    song.patterns[0].cells[row][1] = {0x23, 1, 255, 0, 0};  // octave 2, semitone 3
  }
  song.patterns[0].cells[63][3] = {255, 0, 255, 1, 6};
  Play(module_writer::WriteS3m(song), "TEST.S3M");
  FreqcStartMode();
  for (int frame = 0; frame < 20; ++frame) CurvesUpdateMode();
  ASSERT_EQ(GetChannelOctave(1), 2);
  EXPECT_EQ(CurveTraceOf(1).y, 150 + 120 - 35);
  ASSERT_EQ(GetChannelOctave(0), 8);
  EXPECT_EQ(CurveTraceOf(0).y, 0) << "held at the top of its band";
  EXPECT_EQ(CurveTraceOf(3).y, 450 + 40);
}

TEST_F(Curves, HalfHeightTargetsFromTwelveChannels) {
  StartModule(module_writer::WriteMod(shell_test::NoteMod(1, 12)));
  FreqcStartMode();
  EXPECT_EQ(CurveTraceOf(1).y, 50 + 20) << "band height 50, 40 div 2";
  for (int frame = 0; frame < 20; ++frame) CurvesUpdateMode();
  const int note = 16 * GetChannelOctave(1) + GetChannelSemitone(1);
  ASSERT_NE(note, 0);
  EXPECT_EQ(CurveTraceOf(1).y, 50 + (120 - note) / 2);
}

TEST_F(Curves, TheScreenStartsOverAfterTheRightEdge) {
  Play(ThreeOfFour());
  FreqcStartMode();
  for (int frame = 1; frame <= 160; ++frame) CurvesUpdateMode();
  EXPECT_EQ(CurveTraceOf(0).x, 800);
  EXPECT_FALSE(AllNoise());
  EXPECT_GT(CurveTraceOf(3).colour, 200) << "brightened towards white";
  CurvesUpdateMode();
  EXPECT_TRUE(AllNoise());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CurveTraceOf(i).x, 0);
    EXPECT_EQ(CurveTraceOf(i).colour, 34);
    EXPECT_EQ(CurveTraceOf(i).y, 150 * i + 40);
  }
}

}  // namespace
