// The deck: ORBANDEL.PAK item 17, seven bevelled transport buttons of brushed
// steel (previous module, previous order, stop, pause, play, next order, next
// module) at a pitch of 40 pixels, 281 x 42 so that every button's area
// (41 x 42, sharing its edge columns with its neighbours) is picture; and
// DESIGN.PAK item 8, the 32 x 32 mouse arrow shown over it.
//
// The deck screen shows everything in the deck's palette, the old-style
// lettering too, so the palette is one ramp from black through navy and
// steel blue to white in which a higher index is always brighter. A pressed
// button is shown by moving its pixels 30 indices down and back, so every
// deck pixel lies in 30..225: 30 lower is the same picture darker, 30 higher
// the same picture brighter.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

constexpr int kDeckWidth = 281;
constexpr int kDeckHeight = 42;
constexpr int kPitch = 40;
constexpr int kShift = 30;
constexpr int kLowest = kShift;
constexpr int kHighest = 255 - kShift;

Palette DeckPalette() {
  constexpr GradientStop kStops[] = {
      {0, {0.00, 0.00, 0.00}},   {40, {0.03, 0.04, 0.12}},  {90, {0.12, 0.17, 0.36}},
      {140, {0.30, 0.41, 0.64}}, {190, {0.58, 0.71, 0.90}}, {225, {0.82, 0.91, 1.00}},
      {255, {1.00, 1.00, 1.00}},
  };
  return GradientPalette(kStops);
}

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;

bool Inside(const Polygon& polygon, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

// Coverage of a set of polygons at a pixel, from 4 x 4 samples.
double Coverage(const std::vector<Polygon>& shapes, int x, int y) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      for (const Polygon& shape : shapes) {
        if (Inside(shape, px, py)) {
          ++hits;
          break;
        }
      }
    }
  }
  return hits / 16.0;
}

Polygon Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
Polygon Triangle(double x, double y, double width, double height, bool right) {
  if (right) return {{x, y - height / 2}, {x + width, y}, {x, y + height / 2}};
  return {{x + width, y - height / 2}, {x, y}, {x + width, y + height / 2}};
}

// The symbol on button k, around the button's centre.
std::vector<Polygon> Symbol(int k, double cx, double cy) {
  const double h = 13;  // triangle height
  switch (k) {
    case 0:
      return {Rect(cx - 10, cy - h / 2, cx - 7.5, cy + h / 2), Triangle(cx - 7.5, cy, 9, h, false),
              Triangle(cx + 1.5, cy, 9, h, false)};
    case 1: return {Triangle(cx - 9, cy, 9, h, false), Triangle(cx, cy, 9, h, false)};
    case 2: return {Rect(cx - 6, cy - 6, cx + 6, cy + 6)};
    case 3:
      return {Rect(cx - 6.5, cy - 6.5, cx - 2, cy + 6.5),
              Rect(cx + 2, cy - 6.5, cx + 6.5, cy + 6.5)};
    case 4: return {Triangle(cx - 5, cy, 12, 15, true)};
    case 5: return {Triangle(cx - 9, cy, 9, h, true), Triangle(cx, cy, 9, h, true)};
    default:
      return {Triangle(cx - 10.5, cy, 9, h, true), Triangle(cx - 1.5, cy, 9, h, true),
              Rect(cx + 7.5, cy - h / 2, cx + 10, cy + h / 2)};
  }
}

// Brightness index of every deck pixel, before rounding.
GreyImage DeckLevels() {
  GreyImage level(kDeckWidth, kDeckHeight);
  for (int y = 0; y < kDeckHeight; ++y) {
    for (int x = 0; x < kDeckWidth; ++x) {
      const bool frame = y == 0 || y == kDeckHeight - 1 || x == 0 || x == kDeckWidth - 1;
      const bool groove = x % kPitch == 0;
      if (frame || groove) {
        level.at(x, y) = frame ? 34 : 38;
        continue;
      }
      // Position inside the button's cap (1..39 across, 1..40 down).
      const int u = x % kPitch, v = y;
      const int edge = std::min({u - 1, kPitch - 1 - u, v - 1, kDeckHeight - 2 - v});
      const double brushed = FractalNoise(x / 14.0, y / 1.2, 3, 1717) - 0.5;
      // Brushed steel falling darker downwards, with a soft sheen across the top.
      double face =
          146 - 40.0 * (v - 1) / 39 + brushed * 14 + 20 * std::exp(-std::pow((v - 9) / 5.0, 2));
      const bool corner = (u == 1 || u == kPitch - 1) && (v == 1 || v == kDeckHeight - 2);
      if (corner) {
        face = 38;  // rounded off: the groove shows through
      } else if (edge == 0) {
        // The cap's outer edge: lit from above and left, shadowed below and right.
        face = (u == 1 || v == 1) ? 205 : 62;
        if ((u == 1 && v == kDeckHeight - 2) || (u == kPitch - 1 && v == 1)) face = 120;
      } else if (edge == 1) {
        face = (u == 2 || v == 2) ? 178 : 82;
        if (u == 2 && v >= kDeckHeight - 3) face = 96;
        if (v == 2 && u >= kPitch - 2) face = 96;
      }
      level.at(x, y) = face;
    }
  }
  // The symbols: engraved, with a dark lower-right shadow and a lit face.
  for (int k = 0; k < 7; ++k) {
    const double cx = kPitch * k + 20.5, cy = 21;
    const std::vector<Polygon> symbol = Symbol(k, cx, cy);
    const std::vector<Polygon> shadow = Symbol(k, cx + 1, cy + 1);
    for (int y = 3; y < kDeckHeight - 3; ++y) {
      for (int x = kPitch * k + 3; x < kPitch * k + kPitch - 2; ++x) {
        const double s = Coverage(shadow, x, y), c = Coverage(symbol, x, y);
        double v = level.at(x, y);
        v += (58 - v) * s * 0.8;
        const double glow = 214 + 11 * (1 - (y - cy + 8) / 16.0);
        v += (glow - v) * c;
        level.at(x, y) = v;
      }
    }
  }
  return level;
}

// The arrow; its dark outline begins at column 10 of row 0, the hot spot.
const Polygon kArrow = {{11, 0},      {11, 20.5},   {16, 15.5},  {19.8, 23.5},
                        {22.6, 22.3}, {18.9, 14.6}, {25.5, 14.6}};

constexpr uint8_t kCursorTransparent = 146;  // the deck turns this into 0

Bytes Cursor(IndexedImage& picture) {
  picture = IndexedImage(32, 32);
  picture.palette = DeckPalette();
  const std::vector<Polygon> shape = {kArrow};
  Image<uint8_t> fill(32, 32, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) fill.at(x, y) = Coverage(shape, x, y) >= 0.5;
  }
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // A dark ring just outside the fill keeps the arrow visible on light buttons.
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
          near = near || (fill.contains(x + dx, y + dy) && fill.at(x + dx, y + dy));
      }
      uint8_t value = kCursorTransparent;
      if (fill.at(x, y)) {
        value = static_cast<uint8_t>(y < 8 ? 255 : 255 - (y - 7) * 4);
      } else if (near) {
        value = 32;
      }
      picture.at(x, y) = value;
    }
  }
  // Stored bottom row first.
  Bytes bytes;
  for (int y = 31; y >= 0; --y) {
    for (int x = 0; x < 32; ++x) bytes.push_back(picture.at(x, y));
  }
  return bytes;
}

}  // namespace

void AddDeckItems(Artwork& art) {
  const GreyImage levels = DeckLevels();
  IndexedImage deck(kDeckWidth, kDeckHeight);
  deck.palette = DeckPalette();
  for (std::size_t i = 0; i < levels.pixels.size(); ++i) {
    deck.pixels[i] = static_cast<uint8_t>(
        std::clamp(static_cast<int>(std::lround(levels.pixels[i])), kLowest, kHighest));
  }
  art.Add("ORBANDEL", 17, "17-deck.gfx", GfxRaw(deck, true));
  IndexedImage arrow;
  const Bytes cursor = Cursor(arrow);
  art.Add("DESIGN", 8, "08-mouse-cursor.bin", cursor);

  // The deck screen as the deck mode builds it, with play held down and the
  // arrow on it.
  IndexedImage screen(800, 600);
  screen.palette = deck.palette;
  const int deck_x = (800 - 280) / 2, deck_y = (600 - 41) / 2;
  ShowGfx(screen, GfxRaw(deck, true), deck_x, deck_y);
  DrawStyleTextCentred(screen, art, "OLDSTYLE", 10, "Brightfold Sound Lab", 1.0);
  DrawStyleTextCentred(screen, art, "OLDSTYLE", 50, "Orbandel Player", 1.0);
  DrawStyleTextCentred(screen, art, "OLDSTYLE", 140, "Jester: Elysium", 1.0);
  DrawStyleTextCentred(screen, art, "OLDSTYLE", 180, "42 orders, 36 patterns, 2688 rows (04:31)",
                       1.0);
  const char* menu[] = {"(N) Pattern Tracking (S) Musical Score (P) Piano (E) Oscilloscope",
                        "(L) Disappearing Lines (B) Graphic Bars (G) 3D Bars (V) Volume Curve",
                        "(C) Frequency Curve (H) Highline (D) Deck"};
  for (int line = 3; line < 6; ++line) {
    DrawStyleText(screen, art, "OLDSTYLE", 10, deck_y + 40 * line + 81, menu[line - 3], 1.0);
  }
  for (int y = deck_y; y <= deck_y + 41; ++y) {
    for (int x = deck_x + 160; x <= deck_x + 200; ++x) {
      screen.at(x, y) = static_cast<uint8_t>(std::max(0, screen.at(x, y) - kShift));
    }
  }
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      uint8_t v = cursor[static_cast<std::size_t>((31 - r) * 32 + c)];
      if (v == 255) v = 250;
      if (v == kCursorTransparent) v = 0;
      if (v != 0) screen.at(deck_x + 170 + c, deck_y + 20 + r) = v;
    }
  }
  art.AddPreview("orbandel-17-deck-screen", ToRgb(screen));
  IndexedImage zoomed(deck.width * 3, deck.height * 3);
  zoomed.palette = deck.palette;
  for (int y = 0; y < zoomed.height; ++y) {
    for (int x = 0; x < zoomed.width; ++x) zoomed.at(x, y) = deck.at(x / 3, y / 3);
  }
  art.AddPreview("orbandel-17-deck-enlarged", ToRgb(zoomed));
  IndexedImage big_arrow(32 * 6, 32 * 6);
  big_arrow.palette = deck.palette;
  for (int y = 0; y < big_arrow.height; ++y) {
    for (int x = 0; x < big_arrow.width; ++x) {
      const uint8_t v = arrow.at(x / 6, y / 6);
      big_arrow.at(x, y) =
          v == kCursorTransparent ? static_cast<uint8_t>(60 + ((x / 12 + y / 12) % 2) * 20) : v;
    }
  }
  art.AddPreview("design-08-mouse-cursor-enlarged", ToRgb(big_arrow));
}

}  // namespace artwork
