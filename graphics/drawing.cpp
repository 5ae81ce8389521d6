// Lines, boxes, circles and text in the current colour.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphics/desktop.h"
#include "graphics/private/input.h"
#include "graphics/private/screen.h"
#include "support/fatal.h"
#include "support/format.h"

// Draws single-colour shapes and bitmap text onto the current screen. SetColor and SetFont leave
// behind a colour and a font that later calls pick up. Shapes work out their pixels and write them
// through Plot, while horizontal runs go to FillPixels. The text routines share one walk over the
// set font bits and differ in what they do with each pixel; none of them clears the cell behind a
// character.
Font DesktopFont{};
TextHook TextBeforeHook = nullptr;
TextHook TextAfterHook = nullptr;

namespace {

// GetColor gives back all 16 bits, but drawing takes the low byte alone: 0x0107 draws in colour 7.
uint16_t current_colour = 0;
// A pointer, not a copy: the font given to SetFont must stay alive while it is current, and
// refilling it changes later text.
const Font* current_font = &DesktopFont;

uint8_t Colour() { return static_cast<uint8_t>(current_colour); }

// Coordinates are 16-bit: a negative one reaches PutPixel as a large unsigned one.
void Plot(int x, int y, uint8_t colour) {
  PutPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
}

void RunHook(TextHook hook) {
  if (hook != nullptr) hook();
}

// Calls plot(column, row) for every set font bit of the text, character n
// (from 1) at columns x + 9n .. x + 9n + 7, bit 7 leftmost.
template <typename PlotBit>
void ForEachTextBit(int x, int y, std::string_view text, PlotBit&& plot) {
  const Font& font = *current_font;
  for (size_t n = 1; n <= text.size(); ++n) {
    // The cast keeps codes above 127 positive where char is signed: code 200 starts at byte 200 *
    // 16 = 3200.
    const size_t glyph = size_t{static_cast<uint8_t>(text[n - 1])} * 16;
    for (int row = 0; row < 16; ++row) {
      const uint8_t bits = font[glyph + static_cast<size_t>(row)];
      if (bits == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (bits & (1u << bit)) plot(x + 9 * static_cast<int>(n - 1) + 16 - bit, y + row);
      }
    }
  }
}

}  // namespace

void SetColor(uint16_t colour) { current_colour = colour; }

// The right and bottom edges are exclusive, unlike Rectangle's, and the area is clipped to the
// screen: x from 0 to 2 changes columns 0 and 1.
void InvertPixels(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int right = std::min<int>(x2, XRes());
  const int bottom = std::min<int>(y2, YRes());
  for (int x = std::max<int>(x1, 0); x < right; ++x) {
    for (int y = std::max<int>(y1, 0); y < bottom; ++y) {
      const auto column = static_cast<uint16_t>(x);
      const auto row = static_cast<uint16_t>(y);
      PutPixel(column, row, static_cast<uint8_t>(255 - GetPixel(column, row)));
    }
  }
}

uint16_t GetColor() { return current_colour; }

// Bresenham's method: the longer axis moves on every step, the shorter one when error is not
// negative. From (0, 0) to (4, 2) error runs 0, -4, 0, -4, which adds (1, 1), (2, 1), (3, 2) and
// (4, 2) to the first point.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const uint8_t colour = Colour();
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  const int sx = x2 >= x1 ? 1 : -1;
  const int sy = y2 >= y1 ? 1 : -1;
  int x = x1;
  int y = y1;
  Plot(x, y, colour);
  // Both ends the same point: the loops below step before they test and
  // would never meet the end again.
  if (dx == 0 && dy == 0) return;
  if (dy < dx) {
    int error = 2 * dy - dx;
    do {
      const bool step = error >= 0;
      if (step) y += sy;
      x += sx;
      error += 2 * dy - (step ? 2 * dx : 0);
      Plot(x, y, colour);
    } while (x != x2);
  } else {
    int error = 2 * dx - dy;
    do {
      const bool step = error >= 0;
      y += sy;
      if (step) x += sx;
      error += 2 * dx - (step ? 2 * dy : 0);
      Plot(x, y, colour);
    } while (y != y2);
  }
}

// Both ends are drawn. x1 > x2 draws nothing, whereas VLine takes its ends in either order.
void HLine(int16_t x1, int16_t y, int16_t x2) {
  if (x1 > x2) return;
  graphics_internal::FillPixels(static_cast<uint16_t>(x1), static_cast<uint16_t>(y),
                                static_cast<uint32_t>(x2 - x1 + 1), Colour());
}

void VLine(int16_t x, int16_t y1, int16_t y2) {
  const uint8_t colour = Colour();
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) Plot(x, y, colour);
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  HLine(x1, y1, x2);
  HLine(x1, y2, x2);
  const uint8_t colour = Colour();
  for (int y = y1; y <= y2; ++y) {
    Plot(x1, y, colour);
    Plot(x2, y, colour);
  }
}

// Follows one eighth of the outline and mirrors it into the rest; c shrinks when the summed errors
// of the two candidate points are positive. The plotted offsets are i - 1 and c - 1, so the
// outline reaches radius - 1 from the centre: radius 2 sets just the four pixels beside it.
void Circle(int16_t x, int16_t y, int16_t radius) {
  const uint8_t colour = Colour();
  if (radius == 0) return;
  if (radius == 1) {
    Plot(x, y, colour);
    return;
  }
  const int r = radius;
  int i = 0;
  int c = r;
  do {
    const int d1 = (i + 1) * (i + 1) + c * c - r * r;
    const int d2 = (i + 1) * (i + 1) + (c - 1) * (c - 1) - r * r;
    ++i;
    if (static_cast<int16_t>(d1 + d2) > 0) --c;
    const int a = i - 1;
    const int b = c - 1;
    for (const int sa : {a, -a}) {
      for (const int sb : {b, -b}) {
        Plot(x + sa, y + sb, colour);
        Plot(x + sb, y + sa, colour);
      }
    }
  } while (i < c);
}

// --- text ---------------------------------------------------------------------------

void SetFont(const Font* font) { current_font = font != nullptr ? font : &DesktopFont; }

void LoadFont(uint8_t item, Font& destination) {
  if (!graphics_internal::ReadPackItem(DesignPack, item, 0, destination)) {
    FatalError("MDWVision.TGrafDesktop: Font item " + Decimal(item) + " of " + DesignPack.PackName +
               " is shorter than 4096 bytes!");
  }
}

void DrawText(int16_t x, int16_t y, std::string_view text) {
  // Runs before the colour and font are read, so a hook that changes either affects this text.
  RunHook(TextBeforeHook);
  const uint8_t colour = Colour();
  ForEachTextBit(x, y, text, [&](int column, int row) { Plot(column, row, colour); });
  RunHook(TextAfterHook);
}

void DrawTextCentred(int16_t y, std::string_view text) {
  // Counts one cell more than the text has, because the first character starts 9 columns right of
  // x. With XRes 640 and 10 characters, x is 320 - 49 = 271 and drawing starts at column 280.
  const int x = XRes() / 2 - static_cast<int>((text.size() + 1) * 9) / 2;
  DrawText(static_cast<int16_t>(x), y, text);
}

void DrawTextMapped(int16_t x, int16_t y, std::string_view text, PixelMap map) {
  ForEachTextBit(x, y, text, [&](int column, int row) {
    const auto px = static_cast<uint16_t>(column);
    const auto py = static_cast<uint16_t>(row);
    PutPixel(px, py, map(GetPixel(px, py)));
  });
}

// Erases by redrawing the old characters in background, so old_text must be what stands there, in
// the same font. Padding lets a shorter new text wipe the old one's tail, as when "99" replaces
// "100".
void ReplaceText(int16_t x, int16_t y, uint8_t background, std::string_view old_text,
                 std::string_view new_text) {
  const size_t length = std::max(old_text.size(), new_text.size());
  std::string old_padded(old_text);
  std::string new_padded(new_text);
  old_padded.resize(length, ' ');
  new_padded.resize(length, ' ');
  const uint8_t colour = Colour();
  // Character by character, so a pixel both texts share ends in the new colour.
  for (size_t n = 0; n < length; ++n) {
    const int cell_x = x + 9 * static_cast<int>(n);
    ForEachTextBit(cell_x, y, std::string_view(old_padded).substr(n, 1),
                   [&](int column, int row) { Plot(column, row, background); });
    ForEachTextBit(cell_x, y, std::string_view(new_padded).substr(n, 1),
                   [&](int column, int row) { Plot(column, row, colour); });
  }
}
