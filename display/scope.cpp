// The oscilloscope screen: traces and amplitude bars of both stereo sides
// from the bytes in card memory ahead of each voice, and the plasma strip.
#include "display/scope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "card/gus.h"
#include "config/settings.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/machine/cpu.h"
#include "support/fatal.h"
#include "support/messagepage.h"
#include "support/xmsmem.h"

namespace {

constexpr uint16_t kSelector = kSelector640x480;
constexpr uint8_t kTileItem = 10;
constexpr uint16_t kTileWidth = 86;
constexpr uint16_t kTileHeight = 83;
// In the pack item the pixels start after the header and the palette, at byte 14 + 768 = 782.
// ReadTile skips the palette, because ScopeStartMode sets a grey one of its own.
constexpr uint32_t kTileHeaderBytes = 14;
constexpr uint32_t kTilePaletteBytes = 768;

constexpr int kSides = 2;
constexpr int kSamples = 150;
// Trace points 0..299 hold values; point 300 is drawn too and stays 0.
constexpr int kPoints = 2 * kSamples;
constexpr int kDrawnPoints = 300;
// Summed samples are divided by this to give screen rows, truncating toward zero: a single voice
// at -128 moves the trace 18 rows up from kScopeCentreY.
constexpr int kTraceDivisor = 7;
constexpr int kBars = 62;
constexpr int kMaxBarHeight = 63;
constexpr int kBarFall = 2;
constexpr int kCounters = 256;
constexpr int kPlasmaRows = 69;
constexpr uint8_t kLit = 250;
constexpr uint8_t kHeldFrameCount = 9;

// The two buffers kept from frame to frame: previous traces (320 values a
// side) and previous bar heights (256 a side).
constexpr size_t kTraceStride = 320;
constexpr size_t kHeightStride = 256;
constexpr int32_t kKeptBytes = 2560 + 2048;

using Trace = std::array<int32_t, kDrawnPoints + 1>;

// The previous_ vectors describe what is on the screen now, in undivided trace values and bar
// rows, so they may change only together with the pixels. They are empty while the mode is not
// running, which ScopeFrame tests.
struct State {
  std::vector<int32_t> previous_trace;
  std::vector<int32_t> previous_height;
  std::array<Trace, kSides> trace{};
  std::array<std::array<int32_t, kCounters>, kSides> counters{};
  uint8_t frame_count = 0;
  uint16_t plasma_column = 0;
  uint8_t channels = 0;
};

State state;
TGrafDesktop desktop;
// The background tile's pixels, rows of 86, kept for the whole run.
std::array<uint8_t, kTileWidth * kTileHeight> tile{};

// The tile has to reach the screen with its pixel values unchanged, since PutBackground later
// restores single points straight from the tile bytes.
uint8_t SamePixel(uint8_t pixel) { return pixel; }

// The pattern repeats from the screen's origin, as TilePicture lays it from (0, 0): point (100,
// 90) is tile column 14, row 7, byte 616. Both coordinates must be non-negative, which
// PutBackground checks first.
uint8_t Background(int x, int y) {
  return tile[static_cast<size_t>((y % kTileHeight) * kTileWidth + x % kTileWidth)];
}

bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < XRes() && y < YRes(); }

void PutBackground(int x, int y) {
  if (OnScreen(x, y))
    PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), Background(x, y));
}

void ReadTile() {
  std::array<uint8_t, kTileHeaderBytes> header{};
  const bool read =
      ReadPackBytes(OrbandelPack, kTileItem, 0, header) &&
      ReadPackBytes(OrbandelPack, kTileItem, kTileHeaderBytes + kTilePaletteBytes, tile);
  // A failed read is caught below by the read flag, so the size taken from a header still zeroed
  // does no harm.
  const GfxSize size = GfxHeaderSize(header);
  if (!read || size.width != kTileWidth || size.height != kTileHeight) {
    FatalError("Scope.StartMode: Item 10 of " + OrbandelPack.PackName +
               " is not the 86 x 83 background tile!");
  }
}

// Sums the signed bytes ahead of every audible voice into its side(s):
// panning up to 126 is left, from 129 right, 127 and 128 both.
void ReadSamples(std::array<std::array<int32_t, kSamples + 1>, kSides>& samples) {
  for (auto& side : samples) side.fill(0);
  for (uint8_t channel = 0; channel < state.channels; ++channel) {
    if (GetChannelMuted(channel) == 1 || GusVoiceStopped(channel)) continue;
    const uint8_t panning = GetChannelPanning(channel);
    const bool left = panning <= 128;
    const bool right = panning >= 127;
    const uint32_t position = GusVoicePosition(channel);
    // Entry 0 of each side stays unused; entry j holds the byte j places after the voice position,
    // which is read once per voice.
    for (int j = 1; j <= kSamples; ++j) {
      int8_t byte = 0;
      {
        // The engine's interrupt selects card registers too.
        InterruptsOff off;
        byte = static_cast<int8_t>(GusPeek(position + static_cast<uint32_t>(j)));
      }
      if (left) samples[0][static_cast<size_t>(j)] += byte;
      if (right) samples[1][static_cast<size_t>(j)] += byte;
    }
  }
}

void BuildTraces() {
  std::array<std::array<int32_t, kSamples + 1>, kSides> samples{};
  ReadSamples(samples);
  for (int side = 0; side < kSides; ++side) {
    Trace& trace = state.trace[static_cast<size_t>(side)];
    const auto& sample = samples[static_cast<size_t>(side)];
    trace.fill(0);
    trace[0] = sample[1];
    // Samples land on the odd points and the mean of two neighbours on the even point between
    // them: samples 1 and 2 of 10 and -5 give points 1 to 3 the values 10, 2 and -5.
    for (size_t j = 1; j <= kSamples; ++j) {
      trace[2 * j - 1] = sample[j];
      if (j > 1) trace[2 * j - 2] = (sample[j - 1] + sample[j]) / 2;
    }
    // Amplitudes above 255 are not counted; only counters 1..62 are shown.
    auto& counters = state.counters[static_cast<size_t>(side)];
    counters.fill(0);
    for (size_t point = 1; point < kPoints; ++point) {
      const int32_t amplitude = std::abs(trace[point]);
      // Each point adds two rows to its bar, so 32 points of equal amplitude already reach the cap
      // of 63. Silence collects in counter 0, which has no bar.
      if (amplitude < kCounters) counters[static_cast<size_t>(amplitude)] += 2;
    }
  }
}

void PaintPlasmaColumn() {
  const uint16_t column = state.plasma_column;
  const auto previous = static_cast<uint16_t>(column == 0 ? XRes() - 1 : column - 1);
  const Trace& right = state.trace[1];
  for (int y = 2; y <= kPlasmaRows + 1; ++y) {
    const auto row = static_cast<uint16_t>(y + kScopePlasmaTop - 2);
    // Each pixel averages its left neighbour with the right trace's amplitude, so older values
    // fade by half per column: neighbour 100 and trace value -40 give 70. Column 0 takes the last
    // screen column as its neighbour.
    const int value = (GetPixel(previous, row) + std::abs(right[static_cast<size_t>(y - 1)])) / 2;
    PutPixel(column, row, static_cast<uint8_t>(std::min(value, 255)));
  }
  state.plasma_column = static_cast<uint16_t>(column + 1 == XRes() ? 0 : column + 1);
}

// A bar of height h fills rows kScopeBarBase - h to kScopeBarBase inclusive. Growing from 0 to 5
// lights rows 320 to 325; falling from 5 to 3 restores only rows 320 and 321.
void DrawBar(int x, int old_height, int new_height) {
  for (int column = x; column < x + 3; ++column) {
    if (new_height > old_height) {
      for (int y = kScopeBarBase - new_height; y <= kScopeBarBase - old_height; ++y) {
        PutPixel(static_cast<uint16_t>(column), static_cast<uint16_t>(y), kLit);
      }
    } else {
      for (int y = kScopeBarBase - old_height; y < kScopeBarBase - new_height; ++y) {
        PutBackground(column, y);
      }
    }
  }
}

// The most frequent small amplitudes are damped (bars 1 to 4 divided by
// 2.5, 2, 1.5 and 1), and a bar falls by at most 2 rows a frame.
void DrawBars() {
  for (int side = 0; side < kSides; ++side) {
    const auto& counters = state.counters[static_cast<size_t>(side)];
    for (int bar = 1; bar <= kBars; ++bar) {
      // The cap comes before the damping, so bar 1 reaches at most 25 rows, bar 2 32 and bar 3 42.
      int height = std::min(counters[static_cast<size_t>(bar)], kMaxBarHeight);
      if (bar <= 4) height = static_cast<int>(std::lround(height / (3.0 - bar / 2.0)));
      int32_t& previous = state.previous_height[static_cast<size_t>(side) * kHeightStride +
                                                static_cast<size_t>(bar)];
      // With 40 rows shown and 10 newly counted, the bar goes to 38. The stored height is the one
      // drawn, not the one counted, so the fall continues from there in the next frame.
      height = std::max(height, previous - kBarFall);
      if (height != previous) DrawBar(ScopeBarX(side, bar), previous, height);
      previous = height;
    }
  }
}

void DrawTraces() {
  for (int side = 0; side < kSides; ++side) {
    const Trace& trace = state.trace[static_cast<size_t>(side)];
    for (int point = 1; point <= kDrawnPoints; ++point) {
      int32_t& previous = state.previous_trace[static_cast<size_t>(side) * kTraceStride +
                                               static_cast<size_t>(point)];
      const int32_t value = trace[static_cast<size_t>(point)];
      // Nothing has been drawn before frame 1, so there even points equal to the zeroed previous
      // value must be plotted.
      if (value == previous && state.frame_count != 1) continue;
      const int x = ScopeTraceX(side, point);
      // The old point is erased before the new one is set, because both can fall on the same row.
      // Each point has its own column, so erasing leaves the other trace points alone.
      PutBackground(x, kScopeCentreY + previous / kTraceDivisor);
      const int y = kScopeCentreY + value / kTraceDivisor;
      // Loud sums can leave the screen: nine voices at -128 add up to -1152, which gives row -14.
      if (OnScreen(x, y)) PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), kLit);
      previous = value;
    }
  }
}

}  // namespace

int ScopePlasmaColumn() { return state.plasma_column; }

void ScopeStartMode() {
  NeedMemory(kKeptBytes);
  // Zeroed buffers match a fresh screen without bars or traces.
  state.previous_trace.assign(kSides * kTraceStride, 0);
  state.previous_height.assign(kSides * kHeightStride, 0);
  ReadTile();
  desktop.Init(kSelector, true);
  Palette grey{};
  // Three successive bytes share one level from 0 to 63, so a pixel value is also its brightness:
  // kLit, 250, becomes grey 62.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i / 3 / 4);
  SetPalette(grey);
  TilePicture(0, 0, XRes(), YRes(), kTileItem, SamePixel);
  OpenStylePack("oldstyle", 1.0);
  std::string title;
  GetSongName(title);
  DrawStyleTextCentred(20, title);
  SetFont(&DesktopFont);
  // The count is taken once, and ReadSamples uses it until the mode is started again.
  state.channels = GetChannelCount();
  state.frame_count = 0;
  state.plasma_column = 0;
}

void ScopeUpdateMode() {
  WaitRetrace();
  ScopeFrame();
}

void ScopeFrame() {
  if (state.previous_trace.empty()) return;
  // The count stops at 9 so that it cannot wrap round and reach 1 again, which would make
  // DrawTraces redraw every point.
  if (state.frame_count < kHeldFrameCount) ++state.frame_count;
  // This comes first because the plasma strip, the bars and the traces all draw from the values it
  // computes.
  BuildTraces();
  if (settings.plasma) PaintPlasmaColumn();
  DrawBars();
  DrawTraces();
}

// Emptying the buffers turns any later ScopeFrame into a no-op until ScopeStartMode fills them
// again.
void ScopeLeaveMode() {
  state.previous_trace = {};
  state.previous_height = {};
}
