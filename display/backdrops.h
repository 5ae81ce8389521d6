#pragma once
// Backgrounds and palettes that several graphics modes share: a screen
// painted pixel by pixel, the cyan pattern behind the bars and the
// disappearing lines, and the grey ramp of the 3D bars and the two curves.
#include <cstdint>

#include "graphics/desktop.h"

// The pattern's colour at (x, y): the cyan ramp of the standard palette,
// entries 63..68.
constexpr uint8_t PatternColour(uint16_t x, uint16_t y) {
  return static_cast<uint8_t>((x | y) % 6 + 63);
}

// Every pixel of the screen in the colour the function gives for it, asked
// row by row from the top, left to right; each row goes to the screen at once.
using PixelColour = uint8_t (*)(uint16_t x, uint16_t y);
void PaintScreen(PixelColour colour);

// The pattern at every pixel of the screen.
void PaintPattern();

// Entry i := (i div 4, i div 4, i div 4): index 4k shows grey level k.
Palette GreyRampPalette();
