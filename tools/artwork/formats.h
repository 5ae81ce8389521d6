#pragma once
// The file formats the player's readers take: GFX pictures (a 14-byte header,
// the 768-byte palette unless it is a style glyph, raw rows), 256-colour PCX,
// the 54-byte bitmap headers of the screenshots; and PNG for looking at items.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artwork/canvas.h"

namespace artwork {

using Bytes = std::vector<uint8_t>;

constexpr int kGfxHeaderBytes = 14;
constexpr int kGfxPaletteBytes = 768;

// "Gfx" 1Ah, width, height, encoding 0 (raw), four reserved bytes; then the
// palette when with_palette, then the pixel rows top first.
Bytes GfxRaw(const IndexedImage& image, bool with_palette);
// The same header and palette over pixel bytes that need not fill whole rows
// of the stated size (the 3D bars background holds 64512 bytes under a
// 320x200 header).
Bytes GfxRawBytes(int width, int height, const Palette& palette, const Bytes& pixels);

// Version 5, 8 bits, one plane, run-length rows that never cross a row end,
// then 0Ch and the palette in 8-bit components. Width must be even.
Bytes Pcx(const IndexedImage& image);

// Windows bitmap file and information headers for an uncompressed 8-bit
// picture with 256 palette entries and its pixels at offset 1078.
Bytes BitmapHeaders(int width, int height);

// An 8-bit RGB PNG; "" on success, else why not.
std::string WritePng(const std::string& path, const RgbImage& image);
RgbImage ToRgb(const IndexedImage& image);

void AppendWord(Bytes& bytes, uint32_t value);
void AppendLongint(Bytes& bytes, uint32_t value);

}  // namespace artwork
