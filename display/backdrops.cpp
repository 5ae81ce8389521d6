#include "display/backdrops.h"

#include <vector>

void PaintScreen(PixelColour colour) {
  std::vector<uint8_t> row(XRes());
  for (uint16_t y = 0; y < YRes(); ++y) {
    for (uint16_t x = 0; x < row.size(); ++x) row[x] = colour(x, y);
    WriteRow(0, y, row);
  }
}

void PaintPattern() { PaintScreen(PatternColour); }

Palette GreyRampPalette() {
  Palette palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i / 3 / 4);
  return palette;
}
