// The header band and the quit-armed looks of the graphics modes.
#include "display/header_band.h"

#include "config/settings.h"
#include "display/panel_text.h"
#include "graphics/desktop.h"
#include "shell/shell.h"

uint8_t HeaderBandColour(uint8_t band_colour) {
  if (settings.header_colour == 0) return band_colour;
  if (band_colour == kHeaderLight) return kHeaderRed;
  if (band_colour == kHeaderRed) return kHeaderLight;
  return band_colour;
}

// The band is filled row by row, so it covers 20 rows even where a scan line
// is longer than the screen is wide; in the modes used both are the same.
void DrawHeader(uint8_t band_colour, uint8_t text_colour) {
  SetBank(0);
  SetColor(HeaderBandColour(band_colour));
  const auto right = static_cast<int16_t>(XRes() - 1);
  for (int16_t y = 0; y < static_cast<int16_t>(kHeaderRows); ++y) HLine(0, y, right);
  SetColor(text_colour);
  DrawTextCentred(kHeaderTitleY, HeaderTitle());
}

// DrawHeader turns 80 into 12 under the RED setting: the setting's own colour.
void DrawNormalHeader() { DrawHeader(kHeaderLight, 0); }

void HeaderSwapArmMode() { DrawHeader(kHeaderRed, 0); }

void HeaderSwapDisarmMode() { DrawNormalHeader(); }

void RedTintArmMode() {
  const auto& saved = shell.armed_palette;
  for (int entry = 0; entry < 256; ++entry) {
    const std::size_t at = static_cast<std::size_t>(entry) * 3;
    SetPaletteEntry(static_cast<uint8_t>(entry), saved[at], saved[at + 1] / 4, saved[at + 2] / 4);
  }
}
