// The disappearing lines: the field and its grid, and the dashes' history.
#include "display/lines.h"

#include <array>

#include "display/backdrops.h"
#include "display/header_band.h"
#include "engine/engine.h"
#include "graphics/desktop.h"

namespace {

constexpr int16_t kFieldLeft = 16;
constexpr int16_t kFieldRight = 784;
constexpr int16_t kFieldTop = 160;
constexpr int16_t kFieldBottom = 542;
constexpr int16_t kCellWidth = 24;
constexpr int16_t kDashWidth = 22;  // 23 pixels, left edge included
constexpr uint8_t kGridColour = 73;
constexpr uint8_t kBlack = 0;
constexpr uint8_t kLabelColour = 80;

uint8_t thickness = 2;
int16_t column_offset = 15;
int last_row = -1;  // none seen yet
Palette palette{};
// history[channel - 1][age - 1]
std::array<std::array<uint8_t, kLinesAges>, kLinesChannels> history{};

// Age 1 in the top of the red, yellow or blue ramp by channel number; ages 2
// to 15 down the cyan ramp (77 .. 64); age 16 in black, which erases it.
uint8_t DashColour(int channel, int age) {
  if (age == 1) {
    static constexpr uint8_t kNewColours[3] = {30, 46, 62};
    return kNewColours[channel % 3];
  }
  if (age == kLinesAges) return kBlack;
  return static_cast<uint8_t>(79 - age);
}

void DrawDash(int channel, uint8_t value, uint8_t colour) {
  const int left = LinesDashLeft(channel);
  SetColor(colour);
  for (int k = 0; k < thickness; ++k) {
    HLine(static_cast<int16_t>(left), static_cast<int16_t>(kFieldTop + value + k),
          static_cast<int16_t>(left + kDashWidth));
  }
}

void DrawField() {
  for (int16_t x = kFieldLeft; x <= kFieldRight; ++x) {
    SetColor((x - kFieldLeft) % kCellWidth == 0 ? kGridColour : kBlack);
    VLine(x, kFieldTop, kFieldBottom);
  }
  SetColor(kGridColour);
  HLine(kFieldLeft, kFieldTop - 1, kFieldRight);
  HLine(kFieldLeft, kFieldBottom + 2, kFieldRight);
}

}  // namespace

void SetLinesLayout(uint8_t dash_thickness, int16_t column_value) {
  thickness = dash_thickness;
  column_offset = static_cast<int16_t>(column_value - 1);
}

uint8_t LinesHistory(int channel, int age) { return history[channel - 1][age - 1]; }

int LinesDashLeft(int channel) { return kCellWidth * (column_offset + channel) + 17; }

void LinesStartMode() {
  GetPalette(palette);
  BlackPalette();
  history = {};
  last_row = -1;
  PaintPattern();
  SetColor(kLabelColour);
  DrawInfoPanel(kBlack);
  UpdateInfoPanel(true);
  DrawField();
  SetPalette(palette);
}

void LinesUpdateMode() {
  const uint8_t row = GetRow();
  if (row == last_row) return;
  UpdateInfoPanel(false);
  const uint8_t used = GetUsedChannelCount();
  for (uint8_t c = 0; c < used && c < kLinesChannels; ++c) {
    if (GetChannelTriggered(c) != 0) {
      history[c][0] =
          static_cast<uint8_t>(255 - (16 * GetChannelOctave(c) + GetChannelSemitone(c)));
    }
  }
  WaitRetrace();
  for (int channel = 1; channel <= kLinesChannels; ++channel) {
    for (int age = kLinesAges; age >= 1; --age) {
      const uint8_t value = history[channel - 1][age - 1];
      // No dash, nothing to erase either: the columns of channels beyond the
      // field's right edge lie on the pattern, where black would show.
      if (value == 0) continue;
      DrawDash(channel, value, DashColour(channel, age));
    }
  }
  for (auto& dashes : history) {
    for (int age = kLinesAges - 1; age >= 1; --age) dashes[age] = dashes[age - 1];
    dashes[0] = 0;
  }
  last_row = row;
}
