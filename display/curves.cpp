// The two curve modes: the noise background, the traces' targets and their
// B-spline pieces.
#include "display/curves.h"

#include <array>

#include "display/backdrops.h"
#include "display/bspline.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "platform/machine/clock.h"
#include "platform/video/video.h"
#include "support/random.h"

namespace {

constexpr uint8_t kBiosMode320x200 = 0x13;
constexpr int kMaxChannels = 32;
constexpr uint8_t kStartColour = 34;
constexpr uint8_t kBrightest = 255;
constexpr uint8_t kTurnColour = 60;
constexpr uint16_t kStepX = 5;
constexpr uint16_t kSilentTarget = 40;
constexpr pc::MachineTime kFramePause = 10 * pc::kNanosecondsPerMillisecond;

TGrafDesktop desktop;
bool volume_curve = false;
uint16_t band_height = 0;
uint16_t divisor = 1;
std::array<CurveTrace, kMaxChannels> traces{};
// The colour step of the frame being drawn, shared by all its traces.
int colour_step = 1;

// A dark grey noise: grey levels 5 to 11.
uint8_t Noise(uint16_t, uint16_t) { return static_cast<uint8_t>(Random(25) + 20); }

void StartOver() {
  for (size_t i = 0; i < traces.size(); ++i) {
    traces[i] = {kStartColour, 0, static_cast<uint16_t>(band_height * i + kSilentTarget / divisor)};
  }
  PaintScreen(Noise);
}

void StartCurves(bool volume) {
  volume_curve = volume;
  VideoSetMode(kBiosMode320x200);
  desktop.Init(kSelector800x600, true);
  Randomize();
  SetPalette(GreyRampPalette());
  const uint8_t channels = GetChannelCount();
  band_height = channels == 0 ? YRes() : static_cast<uint16_t>(YRes() / channels);
  divisor = channels < 12 ? 1 : 2;
  StartOver();
}

// 16-bit unsigned arithmetic; a pitch above octave 7, semitone 8 would wrap
// to a value far below the screen and is held at the top of its band.
uint16_t Target(uint8_t channel) {
  const uint8_t octave = GetChannelOctave(channel);
  const uint8_t semitone = GetChannelSemitone(channel);
  const int note = 16 * octave + semitone;
  if (note == 0) return kSilentTarget;
  if (volume_curve) return static_cast<uint16_t>(64 - GetChannelLevel(channel));
  const int pitch = 120 - note;
  return static_cast<uint16_t>(pitch < 0 ? 0 : pitch);
}

// After each piece the colour moves by the frame's step: it turns down at
// white (255) and up again at 60; a colour of 0 (past white) becomes 1.
void StepColour(uint8_t& colour) {
  colour = static_cast<uint8_t>(colour + colour_step);
  if (colour == kBrightest) colour_step = -1;
  if (colour == kTurnColour) colour_step = 1;
  if (colour == 0) colour = 1;
}

// Each point is two pixels side by side; a point that falls on the last
// one plotted in the same colour changes nothing and is skipped.
void DrawCurve(CurveTrace& trace, uint16_t x2, uint16_t y2) {
  const StrokeControls controls = StrokeControlPoints(trace.x, trace.y, x2, y2);
  SplinePoint last{-1, -1};
  for (int segment = 0; segment < kSplineSegments; ++segment) {
    for (int step = 0; step < kSplineSteps; ++step) {
      const SplinePoint point = StrokePoint(controls, segment, step);
      if (point.x == last.x && point.y == last.y) continue;
      last = point;
      const auto x = static_cast<uint16_t>(point.x);
      const auto y = static_cast<uint16_t>(point.y);
      PutPixel(x, y, trace.colour);
      PutPixel(static_cast<uint16_t>(x + 1), y, trace.colour);
    }
    StepColour(trace.colour);
    last = {-1, -1};
  }
}

}  // namespace

void FreqcStartMode() { StartCurves(false); }
void VolcStartMode() { StartCurves(true); }

CurveTrace CurveTraceOf(int channel) { return traces[static_cast<size_t>(channel)]; }

void CurvesUpdateMode() {
  WaitUntil(MachineNow() + kFramePause);
  colour_step = 1;
  bool at_edge = false;
  const uint8_t channels = GetChannelCount();
  for (uint8_t i = 0; i < channels && i < kMaxChannels; ++i) {
    CurveTrace& trace = traces[i];
    if (trace.x >= XRes()) at_edge = true;
    const auto x2 = static_cast<uint16_t>(trace.x + kStepX);
    const auto y2 = static_cast<uint16_t>(Target(i) / divisor + band_height * i);
    DrawCurve(trace, x2, y2);
    trace.x = x2;
    trace.y = y2;
  }
  if (at_edge) StartOver();
}
