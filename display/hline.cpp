// The highline's screen (circle, lines, a background in the ramp 200..255)
// and its palette animation.
#include "display/hline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "display/backdrops.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "shell/shell.h"

namespace {

constexpr uint8_t kMinPoints = 15;
constexpr uint8_t kMaxPoints = 32;
constexpr uint8_t kLit = 63;
constexpr uint8_t kLight = 80;    // the circle, and the lines' flash
constexpr uint8_t kDimCyan = 77;  // the lines' colour while fading without the fade flag
constexpr uint8_t kRampFirst = 200;

TGrafDesktop desktop;
// The DAC as Init left it: the standard palette, 6-bit.
Palette reference{};
uint8_t point_count = kMinPoints;
// Per channel 0..63; once lit, never back to 0.
std::array<uint8_t, kMaxPoints> levels{};

struct Point {
  int16_t x = 0;
  int16_t y = 0;
};
std::array<Point, kMaxPoints> points{};

// 16-bit unsigned arithmetic: (x xor y) * 180 wraps for the larger coordinates.
uint8_t BackgroundColour(uint16_t x, uint16_t y) {
  // 180 is a multiple of 18, so the first term adds nothing to the remainder until the sum wraps.
  // At (1023, 0) 184140 wraps to 53068, which leaves 4 and gives colour 204. The result lies in
  // 200..217.
  const auto mixed = static_cast<uint16_t>((x ^ y) * 180 + (x & y));
  return static_cast<uint8_t>(mixed % 18 + kRampFirst);
}

void PlacePoints() {
  const int cx = XRes() / 2;
  const int cy = YRes() / 2;
  const double radius = YRes() / 2;
  const double step_degrees = 360.0 / point_count;
  for (uint8_t p = 0; p < point_count; ++p) {
    const double angle = p * step_degrees * std::numbers::pi / 180;
    // Screen y grows downwards, hence the minus: the points run counterclockwise from the right.
    // At 1024x768 point 0 is (896, 384).
    points[p] = {static_cast<int16_t>(std::lround(std::cos(angle) * radius) + cx),
                 static_cast<int16_t>(cy - std::lround(std::sin(angle) * radius))};
  }
}

// Takes off as much as the level has dropped from 63: at level 40 a component of 30 becomes 7, and
// one of 20 stops at 0.
uint8_t Faded(uint8_t component, uint8_t level) {
  const int value = component - (kLit - level);
  return static_cast<uint8_t>(std::max(value, 0));
}

}  // namespace

uint8_t HlinePointCount() { return point_count; }

// With 15 points the last line, 13 to 14, has entry 209 and no two lines share one. From 17 points
// on the numbers wrap, and lines with the same entry light up together.
uint8_t HlineLineEntry(uint8_t p, uint8_t q) {
  return static_cast<uint8_t>((point_count * p + q) % 256);
}

void ResetHighline() {
  point_count = kMinPoints;
  levels = {};
}

void HlineStartMode() {
  desktop.Init(kSelector1024x768, true);
  // Must come after Init and before the palette writes below, because every fade starts from these
  // unchanged colours.
  GetPalette(reference);
  SetColor(kLight);
  SetPaletteEntry(kDimCyan, 0, 63, 63);
  for (int i = kRampFirst; i <= 255; ++i) {
    const auto level = static_cast<uint8_t>(i - kRampFirst);
    SetPaletteEntry(static_cast<uint8_t>(i), 0, level, level);
  }
  PaintScreen(BackgroundColour);
  point_count = std::max(point_count, std::min(GetChannelCount(), kMaxPoints));
  PlacePoints();
  Circle(static_cast<int16_t>(XRes() / 2), static_cast<int16_t>(YRes() / 2),
         static_cast<int16_t>(YRes() / 2));
  for (uint8_t p = 0; p < point_count; ++p) {
    for (uint8_t q = p + 1; q < point_count; ++q) {
      const uint8_t entry = HlineLineEntry(p, q);
      // Black before the line is drawn, so it appears dark and waits for a note.
      SetPaletteEntry(entry, 0, 0, 0);
      SetColor(entry);
      Line(points[p].x, points[p].y, points[q].x, points[q].y);
    }
  }
}

void HlineUpdateMode() {
  for (uint8_t i = 0; i < point_count; ++i) {
    if (GetChannelTriggered(i) == 1) levels[i] = kLit;
  }
  WaitRetrace();
  for (uint8_t i = 0; i < point_count; ++i) {
    const uint8_t level = levels[i];
    if (level == 0) continue;
    // The first step of a flash always uses the light colour; the flag matters from level 62 down.
    const uint8_t base = shell.highline_fade || level == kLit ? kLight : kDimCyan;
    const uint8_t* rgb = &reference[size_t{base} * 3];
    for (uint8_t j = i + 1; j < point_count; ++j) {
      SetPaletteEntry(HlineLineEntry(i, j), Faded(rgb[0], level), Faded(rgb[1], level),
                      Faded(rgb[2], level));
    }
  }
  for (uint8_t& level : levels) {
    // Stops at 1, so the lines of a channel once lit keep a trace of colour where a component is
    // 63.
    if (level > 1) --level;
  }
}
