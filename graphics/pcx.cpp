// The PCX reader: 256-colour run-length pictures with the palette in the
// item's last 768 bytes (8-bit values), built on a black screen.
#include <algorithm>
#include <cstdint>

#include "graphics/pictures.h"
#include "graphics/private/input.h"
#include "graphics/private/screen.h"
#include "platform/dos/dos.h"
#include "support/fatal.h"

namespace {

using graphics_internal::HeaderWord;
using graphics_internal::PictureInput;

constexpr uint32_t kPcxHeaderBytes = 128;
constexpr uint32_t kPcxPaletteBytes = 768;
// The reader goes through the data 2000 bytes at a time.
constexpr uint32_t kPcxBufferBytes = 2000;
// A byte above this starts a run of (byte - 192) pixels; 192 itself is a pixel.
constexpr uint8_t kRunMarker = 192;

[[noreturn]] void ShortPcx() {
  FatalError("MDWVision.TShowGraphics: PCX picture is shorter than its header and palette!");
}

[[noreturn]] void PcxEndsEarly() {
  FatalError("MDWVision.TShowGraphics: PCX picture ends before its last row!");
}

uint32_t FilePosition(int64_t position) {
  return static_cast<uint32_t>(std::clamp<int64_t>(position, 0, INT32_MAX));
}

// Rows of Xmax + 1 pixels from one pixel right of x; a run may go past the
// row's end, the next row begins after it.
void DecodePixels(PictureInput& input, uint16_t x, uint16_t y, uint16_t x_max, int rows) {
  int32_t column = 0;
  int row = 0;
  while (row < rows) {
    uint8_t value = 0;
    if (!input.ReadByte(value)) PcxEndsEarly();
    uint32_t count = 1;
    if (value > kRunMarker) {
      count = value - kRunMarker;
      if (!input.ReadByte(value)) PcxEndsEarly();
    }
    graphics_internal::FillPixels(static_cast<uint16_t>(x + column + 1),
                                  static_cast<uint16_t>(y + row), count, value);
    column += static_cast<int32_t>(count);
    if (column > x_max) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace

void TShowGraphics::ShowPcx(uint16_t file, int32_t item_offset, int32_t item_size, uint16_t x,
                            uint16_t y, uint8_t mode, bool set_palette) {
  const uint16_t colour = GetColor();
  if (mode == kPcxFade) FadeOut();
  BlackPalette();

  const int64_t item_end = int64_t{item_offset} + item_size;
  const int64_t palette_start = item_end - kPcxPaletteBytes;
  {
    PictureInput input(kPcxBufferBytes);
    std::array<uint8_t, kPcxHeaderBytes> header{};
    if (item_offset < 0 || item_size < int32_t{kPcxHeaderBytes + kPcxPaletteBytes} ||
        !input.Share(file, FilePosition(palette_start)) || !input.Read(header)) {
      ShortPcx();
    }
    const uint16_t y_min = HeaderWord(header, 6);
    const uint16_t x_max = HeaderWord(header, 8);
    const uint16_t y_max = HeaderWord(header, 10);
    if (x == kCentred) x = static_cast<uint16_t>((int{XRes()} - (int{x_max} + 1)) / 2);
    if (y == kCentred) y = static_cast<uint16_t>((int{YRes()} - (int{y_max} + 1)) / 2);
    DecodePixels(input, x, y, x_max, int{y_max} - int{y_min} + 1);
  }

  Palette palette{};
  uint32_t position = 0;
  PictureInput input;
  if (DosSeek(file, static_cast<int32_t>(FilePosition(palette_start)), kDosSeekStart, position) !=
          kDosOk ||
      !input.Share(file, FilePosition(item_end)) || !input.Read(palette)) {
    ShortPcx();
  }
  for (uint8_t& component : palette) component = static_cast<uint8_t>(component >> 2);
  if (mode == kPcxFade) {
    FadeIn(palette);
  } else if (mode == kPcxAtOnce && set_palette) {
    SetPalette(palette);
  }
  SetColor(colour);
}
