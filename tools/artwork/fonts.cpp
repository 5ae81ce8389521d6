// The two 8x16 fonts of DESIGN.PAK: item 1, loaded into the text mode's
// character generator for the exit screen, and item 3, the graphics text of
// every VESA screen. Both are the machine's own VGA ROM font.
#include <algorithm>
#include <array>

#include "tools/artwork/artwork.h"

namespace artwork {

namespace {

#include "platform/video/fonts/rom_font_8x16.inc"

// The sixteen text colours as the VGA shows them.
constexpr std::array<std::array<int, 3>, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

}  // namespace

const uint8_t* RomFont() { return kRomFont8x16; }

RgbImage TextScreenPreview(const Bytes& cells, int columns, int rows, const uint8_t* font) {
  // Nine-dot cells as the VGA draws them: the line-drawing characters C0h..DFh
  // repeat their eighth column in the ninth.
  RgbImage image(columns * 9, rows * 16);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t cell = (static_cast<std::size_t>(row) * columns + column) * 2;
      const uint8_t character = cells[cell];
      const uint8_t attribute = cells[cell + 1];
      const auto& fg = kTextColours[attribute & 15];
      const auto& bg = kTextColours[(attribute >> 4) & 7];
      for (int y = 0; y < 16; ++y) {
        const uint8_t bits = font[character * 16 + y];
        for (int x = 0; x < 9; ++x) {
          bool set =
              x < 8 ? (bits >> (7 - x)) & 1 : character >= 0xC0 && character <= 0xDF && (bits & 1);
          const auto& c = set ? fg : bg;
          image.at(column * 9 + x, row * 16 + y) = Dac(c[0], c[1], c[2]);
        }
      }
    }
  }
  return image;
}

void AddFonts(Artwork& art) {
  const Bytes font(kRomFont8x16, kRomFont8x16 + 4096);
  art.Add("DESIGN", 1, "01-text-font.bin", font);
  art.Add("DESIGN", 3, "03-graphics-font.bin", font);
  Bytes sheet;
  for (int c = 0; c < 256; ++c) {
    sheet.push_back(static_cast<uint8_t>(c));
    sheet.push_back(0x0F);
  }
  art.AddPreview("design-01-03-font", TextScreenPreview(sheet, 32, 8, kRomFont8x16));
}

}  // namespace artwork
