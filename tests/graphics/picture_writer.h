#pragma once
// Builds small GFX and PCX pictures, glyph sets and packs of them in memory,
// for the graphics tests and for trying the contact sheet before the real
// artwork exists. Plain generated shapes only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace picture_writer {

using Bytes = std::vector<uint8_t>;
using PaletteBytes = std::array<uint8_t, 768>;
using FontBytes = std::array<uint8_t, 4096>;

// 256 entries: index i is red, green, blue = i div 4 (6-bit).
PaletteBytes GreyPalette();

// The 14-byte GFX header: "Gfx" 1Ah, width, height, encoding, 4 reserved bytes.
Bytes GfxHeader(uint16_t width, uint16_t height, uint16_t encoding);

// A raw picture (rows top first). Without a palette it is a style glyph.
Bytes RawGfx(uint16_t width, uint16_t height, const Bytes& pixels, const PaletteBytes* palette);

// Line records of a run-length picture, the first for the bottom row.
struct LineRecord {
  uint8_t tag = 0;
  Bytes bytes;  // tag 1: the pairs (and an odd byte if wanted); tag 2: the colour
};
LineRecord Pairs(const Bytes& pairs);
LineRecord Fill(uint8_t colour);
LineRecord Repeat();
LineRecord Transparent(uint8_t tag = 9);
Bytes RunLengthGfx(uint16_t width, uint16_t height, const std::vector<LineRecord>& records,
                   const PaletteBytes* palette);

// A PCX of width x height with rows top first and an 8-bit palette at the end.
// Runs of up to 63 equal pixels; a pixel of 192 or more is written as a run
// of one, except that plain_192 writes the value 192 as a single byte.
Bytes Pcx(uint16_t width, uint16_t height, const Bytes& pixels, const PaletteBytes& palette_8bit,
          bool plain_192 = false);

// Glyph pictures for the characters 33..126, drawn from an 8x16 font: each
// set bit becomes a block of brightness levels, in one of two looks, so the
// two style packs differ. Item c + 1 holds character c; other items are empty.
enum class GlyphLook { kSolid, kOutlined };
std::vector<Bytes> StyleGlyphItems(const FontBytes& font, GlyphLook look);

// The 32x32 cursor image of DESIGN.PAK item 8 (bottom row first): an arrow.
Bytes CursorImage();

// Packs in the item layouts the readers expect. An empty item is a gap.
std::vector<Bytes> DesignPackItems(const FontBytes& font);
std::vector<Bytes> OrbandelPackItems();

// Writes a pack of the items; "" on success, else why not.
std::string WritePack(const std::string& host_path, const std::vector<Bytes>& items);

}  // namespace picture_writer
