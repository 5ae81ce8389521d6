/*
 * Builds picture files as byte vectors, with every multi-byte number low byte first. The GFX, PCX
 * and bitmap headers go through the same two append functions, so a field's offset follows purely
 * from the order of the calls. Palette components are 6-bit, copied unchanged into GFX and widened
 * for PCX. For PNG, an indexed image is first turned into RGB through its palette.
 */
#include "tools/artwork/formats.h"

#include <cmath>

#include "platform/video/png_file.h"
#include "platform/video/video_frame.h"

namespace artwork {

// Keeps the low 16 bits and drops the rest: 1078 (0436h) becomes 36h 04h.
void AppendWord(Bytes& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendLongint(Bytes& bytes, uint32_t value) {
  AppendWord(bytes, value & 0xFFFF);
  AppendWord(bytes, value >> 16);
}

namespace {

// The fields add up to 4 + 2 + 2 + 2 + 4 = 14 bytes, so the palette or the pixels start at offset
// 14.
Bytes GfxHeader(int width, int height) {
  Bytes bytes = {'G', 'f', 'x', 0x1A};
  AppendWord(bytes, static_cast<uint32_t>(width));
  AppendWord(bytes, static_cast<uint32_t>(height));
  AppendWord(bytes, 0);
  AppendLongint(bytes, 0);
  return bytes;
}

void AppendPalette(Bytes& bytes, const Palette& palette) {
  for (const auto& entry : palette) bytes.insert(bytes.end(), entry.begin(), entry.end());
}

}  // namespace

Bytes GfxRaw(const IndexedImage& image, bool with_palette) {
  Bytes bytes = GfxHeader(image.width, image.height);
  if (with_palette) AppendPalette(bytes, image.palette);
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  return bytes;
}

Bytes GfxRawBytes(int width, int height, const Palette& palette, const Bytes& pixels) {
  Bytes bytes = GfxHeader(width, height);
  AppendPalette(bytes, palette);
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

Bytes Pcx(const IndexedImage& image) {
  Bytes bytes = {10, 5, 1, 8};
  AppendWord(bytes, 0);                                        // Xmin
  AppendWord(bytes, 0);                                        // Ymin
  AppendWord(bytes, static_cast<uint32_t>(image.width - 1));   // Xmax
  AppendWord(bytes, static_cast<uint32_t>(image.height - 1));  // Ymax
  AppendWord(bytes, 72);
  AppendWord(bytes, 72);
  // Sixteen bytes are written by now, so the zeroed palette ends at offset 64, where the reserved
  // byte belongs.
  bytes.resize(16 + 48, 0);                               // the 16-colour palette, unused at 8 bits
  bytes.push_back(0);                                     // reserved
  bytes.push_back(1);                                     // planes
  AppendWord(bytes, static_cast<uint32_t>(image.width));  // bytes per line
  AppendWord(bytes, 1);                                   // colour palette
  AppendWord(bytes, static_cast<uint32_t>(image.width));  // screen size
  AppendWord(bytes, static_cast<uint32_t>(image.height));
  bytes.resize(128, 0);
  for (int y = 0; y < image.height; ++y) {
    int x = 0;
    while (x < image.width) {
      const uint8_t value = image.at(x, y);
      // Runs stop at 63 because C0h + 63 is FFh, the largest count byte. A row of 100 pixels of
      // value 5 becomes FFh 05h E5h 05h, and a lone C8h becomes C1h C8h.
      int run = 1;
      while (x + run < image.width && run < 63 && image.at(x + run, y) == value) ++run;
      // A count byte is C1h..FFh; values from C0h up are always written as runs.
      if (run > 1 || value >= 0xC0) bytes.push_back(static_cast<uint8_t>(0xC0 + run));
      bytes.push_back(value);
      x += run;
    }
  }
  bytes.push_back(0x0C);
  for (const auto& entry : image.palette) {
    for (const uint8_t component : entry) {
      // Repeating the top two bits at the bottom stretches 0..63 over the full byte: 63 gives 255,
      // 32 gives 130.
      bytes.push_back(static_cast<uint8_t>(component << 2 | component >> 4));
    }
  }
  return bytes;
}

// The pixel offset is 14 + 40 + 256 * 4 = 1078, so the caller appends four bytes per palette entry
// and then the pixels. No row padding is counted: width has to be a multiple of four for the sizes
// to hold.
Bytes BitmapHeaders(int width, int height) {
  const uint32_t pixel_bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  Bytes bytes = {'B', 'M'};
  AppendLongint(bytes, 1078 + pixel_bytes);
  AppendLongint(bytes, 0);
  AppendLongint(bytes, 1078);
  AppendLongint(bytes, 40);
  AppendLongint(bytes, static_cast<uint32_t>(width));
  AppendLongint(bytes, static_cast<uint32_t>(height));
  AppendWord(bytes, 1);  // planes
  AppendWord(bytes, 8);  // bits per pixel
  AppendLongint(bytes, 0);
  AppendLongint(bytes, pixel_bytes);
  AppendLongint(bytes, 2835);  // 72 dots per inch, in dots per metre
  AppendLongint(bytes, 2835);
  AppendLongint(bytes, 256);
  AppendLongint(bytes, 256);
  return bytes;
}

RgbImage ToRgb(const IndexedImage& image) {
  RgbImage out(image.width, image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    out.pixels[i] = PaletteColour(image.palette, image.pixels[i]);
  }
  return out;
}

std::string WritePng(const std::string& path, const RgbImage& image) {
  pc::VideoFrame frame;
  // Both sides are cut to 16 bits, so neither may exceed 65535.
  frame.width = static_cast<uint16_t>(image.width);
  frame.height = static_cast<uint16_t>(image.height);
  for (const Colour& c : image.pixels) {
    frame.pixels.push_back(uint32_t{GreyByte(c.r)} << 16 | uint32_t{GreyByte(c.g)} << 8 |
                           GreyByte(c.b));
  }
  return pc::SavePng(path, frame) ? "" : "cannot write " + path;
}

}  // namespace artwork
