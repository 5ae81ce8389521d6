// How the player's screens put the items together, for the previews: GFX
// items read back from their bytes, the style lettering laid over a screen by
// the maximum of glyph and background, and pictures tiled.
#include <algorithm>
#include <cmath>

#include "tools/artwork/artwork.h"

namespace artwork {

// Turns packed GFX bytes into pictures and composes them on indexed screens. ReadGfx decodes for
// all the drawing routines: width and height are low byte first, and everything after the header
// and optional palette becomes pixels, so has_palette must match how the item was written.
// Lettering looks its glyphs up by pack and number through ItemBytes, while tiles and single
// pictures come as bytes from the caller. Drawing writes only pixel indices; the screen's palette
// remains the caller's to set.
GfxPicture ReadGfx(const Bytes& item, bool has_palette) {
  GfxPicture picture;
  if (item.size() < kGfxHeaderBytes) return picture;
  picture.width = item[4] | item[5] << 8;
  picture.height = item[6] | item[7] << 8;
  std::size_t at = kGfxHeaderBytes;
  if (has_palette) {
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) {
        picture.palette[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = item[at++];
      }
    }
  }
  picture.pixels.assign(item.begin() + static_cast<std::ptrdiff_t>(at), item.end());
  return picture;
}

// An unknown number and an item marked absent both give null. Otherwise the pointer refers to the
// item's own bytes, not a copy.
const Bytes* ItemBytes(const Artwork& art, const std::string& pack, int number) {
  const Item* item = art.Find(pack, number);
  return item == nullptr || item->absent ? nullptr : &item->bytes;
}

int StyleTextWidth(const Artwork& art, const std::string& pack, std::string_view text) {
  int width = 0;
  for (const char c : text) {
    // The cast keeps codes above 127 from going negative where char is signed: byte 0xE1 asks for
    // item 226.
    const Bytes* glyph = ItemBytes(art, pack, static_cast<uint8_t>(c) + 1);
    if (glyph != nullptr) width += ReadGfx(*glyph, false).width - 1;
  }
  return width;
}

void DrawStyleText(IndexedImage& screen, const Artwork& art, const std::string& pack, int x, int y,
                   std::string_view text, double factor) {
  int advance = 0;
  const Bytes* j = ItemBytes(art, pack, 'j' + 1);
  for (const char c : text) {
    const Bytes* glyph = ItemBytes(art, pack, static_cast<uint8_t>(c) + 1);
    // A space borrows the picture of "j" for its advance only; the test below keeps it from being
    // drawn.
    if (c == ' ') glyph = j;
    if (glyph == nullptr) continue;
    const GfxPicture picture = ReadGfx(*glyph, false);
    if (c != ' ') {
      for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
          const int sx = x + advance + column;
          const int sy = y + row;
          if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
          const uint8_t g = picture.pixels[static_cast<std::size_t>(row) * picture.width + column];
          const long scaled = std::lround(g * factor);
          // Held at 255 because the cast to a byte would wrap: at factor 1.5, level 170 gives 255,
          // but 200 would give 300.
          const int value = scaled >= 256 ? 255 : static_cast<int>(scaled);
          screen.at(sx, sy) = static_cast<uint8_t>(std::max<int>(screen.at(sx, sy), value));
        }
      }
    }
    // Neighbouring pictures overlap by two columns, which the maximum above allows without
    // blanking the previous glyph's edge. A 14-pixel picture advances 12.
    advance += picture.width - 2;
  }
}

void DrawStyleTextCentred(IndexedImage& screen, const Artwork& art, const std::string& pack, int y,
                          std::string_view text, double factor) {
  DrawStyleText(screen, art, pack, screen.width / 2 - StyleTextWidth(art, pack, text) / 2, y, text,
                factor);
}

void TileGfx(IndexedImage& screen, const Bytes& item, uint8_t (*transform)(uint8_t)) {
  const GfxPicture tile = ReadGfx(item, true);
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      // Both tile sides are divisors here, so neither may be zero.
      screen.at(x, y) = transform(
          tile.pixels[static_cast<std::size_t>(y % tile.height) * tile.width + x % tile.width]);
    }
  }
}

void ShowGfx(IndexedImage& screen, const Bytes& item, int x, int y) {
  const GfxPicture picture = ReadGfx(item, true);
  // A negative coordinate asks for centring on that axis alone: a 320-pixel picture on a 640-pixel
  // screen starts at 160.
  if (x < 0) x = screen.width / 2 - picture.width / 2;
  if (y < 0) y = screen.height / 2 - picture.height / 2;
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      if (x + column < screen.width && y + row < screen.height) {
        screen.at(x + column, y + row) =
            picture.pixels[static_cast<std::size_t>(row) * picture.width + column];
      }
    }
  }
}

}  // namespace artwork
