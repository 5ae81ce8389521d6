// Message pages in graphics and the picture tiling of whole screens.
#include "support/messagepage.h"

#include <array>
#include <string>
#include <vector>

#include "config/settings.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/dos/dos.h"
#include "support/fatal.h"
#include "support/format.h"

namespace {

constexpr uint8_t kBackgroundItem = 3;
constexpr int kBackgroundWidth = 320;
constexpr int kBackgroundHeight = 240;
constexpr uint32_t kGfxHeaderBytes = 14;
constexpr uint32_t kGfxPaletteBytes = 768;
constexpr uint16_t kLeftLineX = 20;

struct MessagePage {
  uint16_t top = 0;
  uint16_t line = 0;
  int32_t line_height = 0;
};
MessagePage page;
TGrafDesktop page_desktop;

[[noreturn]] void ShortPackPicture(uint8_t item) {
  FatalError("MDWVision.TShowGraphics: Graphics file is shorter than its header says (" +
             OrbandelPack.PackName + " item " + Decimal(item) + ")!");
}

// The pack item's pixel bytes after its header and palette.
std::vector<uint8_t> ReadPackPixels(uint8_t item, uint32_t count) {
  std::vector<uint8_t> pixels(count);
  OrbandelPack.Seekto(item);
  const int32_t size = OrbandelPack.ItemSize[item];
  uint32_t bytes_read = 0;
  if (size < 0 || static_cast<uint32_t>(size) < kGfxHeaderBytes + kGfxPaletteBytes + count) {
    ShortPackPicture(item);
  }
  uint32_t position = 0;
  DosSeek(OrbandelPack.PackFile,
          OrbandelPack.ItemOffset[item] + int32_t{kGfxHeaderBytes + kGfxPaletteBytes},
          kDosSeekStart, position);
  if (DosRead(OrbandelPack.PackFile, pixels.data(), count, bytes_read) != kDosOk ||
      bytes_read != count) {
    ShortPackPicture(item);
  }
  return pixels;
}

// The 320x240 picture doubled to 640x480, in-between pixels the average of
// their neighbours; the last source row pairs with itself, and screen
// columns 638 and 639 stay as they are.
void DrawBackground() {
  const std::vector<uint8_t> pixels =
      ReadPackPixels(kBackgroundItem, kBackgroundWidth * kBackgroundHeight);
  for (int r = 0; r < kBackgroundHeight; ++r) {
    const uint8_t* a = pixels.data() + r * kBackgroundWidth;
    const uint8_t* b = r + 1 < kBackgroundHeight ? a + kBackgroundWidth : a;
    const auto y = static_cast<uint16_t>(2 * r);
    for (int c = 0; c < kBackgroundWidth - 1; ++c) {
      const auto x = static_cast<uint16_t>(2 * c);
      PutPixel(x, y, a[c]);
      PutPixel(x + 1, y, static_cast<uint8_t>((a[c] + a[c + 1]) / 2));
      PutPixel(x, y + 1, static_cast<uint8_t>((a[c] + b[c]) / 2));
      PutPixel(x + 1, y + 1, static_cast<uint8_t>((a[c] + a[c + 1] + b[c] + b[c + 1]) / 4));
    }
  }
}

uint16_t LineY() { return static_cast<uint16_t>(page.top + page.line * page.line_height); }

}  // namespace

void OpenMessagePage(uint16_t top, int32_t line_height) {
  page_desktop.Init(kSelector640x480, true);
  BlackPalette();
  if (settings.message_background) DrawBackground();
  page = {top, 0, line_height};
}

void MessageLine(std::string_view text) {
  DrawStyleTextCentred(LineY(), StripAccents(text));
  ++page.line;
}

void MessageLineLeft(std::string_view text) {
  DrawStyleText(kLeftLineX, LineY(), text);
  ++page.line;
}

void RevealMessagePage() { GreyPalette(); }

void CloseMessagePage() { SetColourTextMode(); }

void TilePicture(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint8_t item,
                 PixelMap transform) {
  OrbandelPack.Seekto(item);
  std::array<uint8_t, kGfxHeaderBytes> header{};
  uint32_t bytes_read = 0;
  if (OrbandelPack.ItemSize[item] < int32_t{kGfxHeaderBytes} ||
      DosRead(OrbandelPack.PackFile, header.data(), kGfxHeaderBytes, bytes_read) != kDosOk ||
      bytes_read != kGfxHeaderBytes) {
    ShortPackPicture(item);
  }
  const GfxSize size = GfxHeaderSize(header);
  const std::string label = OrbandelPack.PackName + " item " + Decimal(item);
  TShowGraphics pictures;
  for (int y = y0; y < y1; y += size.height) {
    for (int x = x0; x < x1; x += size.width) {
      GfxCropRight = static_cast<uint16_t>(x + size.width > x1 ? x + size.width - x1 : 0);
      GfxCropBottom = static_cast<uint16_t>(y + size.height > y1 ? y + size.height - y1 : 0);
      UsePackItem(item);
      // An empty width or height stops the program here, with the reader's message.
      pictures.ShowGfxMapped(label, static_cast<uint16_t>(x), static_cast<uint16_t>(y), false,
                             transform);
      UseOwnFiles();
    }
  }
  GfxCropRight = 0;
  GfxCropBottom = 0;
}
