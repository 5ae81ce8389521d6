// Style lettering from the glyph pictures of a style pack.
#include "graphics/lettering.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "graphics/private/input.h"
#include "support/fatal.h"
#include "support/format.h"

// Writes text as glyph pictures blended over the screen. OpenStylePack chooses the pack and
// brightness; DrawStyleText then finds each character's item, reads its width and hands it to
// ShowGfxBlended with one of the two blends. Those blends depend on GfxBackgroundRow, which
// ShowGfxBlended fills for each row it draws.
TPack StylePack;
double StyleFactor = 1.0;

namespace {

// Lends its width to a space and is not drawn; without this glyph a space does not advance at all.
constexpr uint8_t kSpaceGlyphStandIn = 'j';
constexpr uint32_t kGlyphHeaderBytes = 14;

// Items count from 1 and codes from 0: 'A', code 65, is item 66.
int32_t GlyphItem(uint8_t character) { return int32_t{character} + 1; }

// A glyph exists when the pack's directory gives its item a non-zero offset.
// The pack builder leaves an unused number as an empty item instead, so an
// empty item is no glyph either.
bool GlyphExists(int32_t item) {
  if (item < 1 || item > StylePack.ItemCount) return false;
  const auto index = static_cast<size_t>(item);
  return StylePack.ItemOffset[index] != 0 && StylePack.ItemSize[index] != 0;
}

// The width from the glyph's header; the glyph must lie inside the pack.
uint16_t GlyphWidth(int32_t item) {
  std::array<uint8_t, kGlyphHeaderBytes> header{};
  if (!graphics_internal::ReadPackItem(StylePack, item, 0, header)) {
    FatalError("MDWVision.TShowGraphics: Glyph of character " + Decimal(item - 1) +
               " lies outside the style pack (" + StylePack.PackName + ")!");
  }
  return GfxHeaderSize(header).width;
}

}  // namespace

void OpenStylePack(std::string_view style, double factor) {
  StylePack.Done();
  StylePack.Init(ProgramDir() + std::string(style) + ".PAK");
  StyleFactor = factor;
}

uint8_t BlendMax(uint16_t, uint16_t, uint16_t column, uint16_t, uint8_t pixel) {
  return std::max(GfxBackgroundRow[column - 1u], pixel);
}

uint8_t BlendScaledMax(uint16_t, uint16_t, uint16_t column, uint16_t, uint8_t pixel) {
  const long scaled = std::lround(pixel * StyleFactor);
  // Capped before narrowing: pixel 200 at factor 1.5 is 300, which would otherwise wrap to 44.
  if (scaled >= 256) return 255;
  return static_cast<uint8_t>(std::max<long>(GfxBackgroundRow[column - 1u], scaled));
}

void DrawStyleText(uint16_t x, uint16_t y, std::string_view text) {
  const std::string plain = StripAccents(text);
  const PixelBlend blend = StyleFactor == 1.0 ? BlendMax : BlendScaledMax;
  TShowGraphics pictures;
  uint16_t advance = 0;
  for (const char character : plain) {
    const bool space = character == ' ';
    const int32_t item = GlyphItem(space ? kSpaceGlyphStandIn : static_cast<uint8_t>(character));
    if (!GlyphExists(item)) continue;
    const uint16_t width = GlyphWidth(item);
    // Must follow GlyphWidth, whose read moves the pack's file position past the header.
    UsePackFileItem(StylePack, item);
    // Glyphs carry no palette; with this left true, 768 bytes of pixels would be taken as one.
    GfxHasPalette = false;
    if (!space) {
      pictures.ShowGfxBlended(StylePack.PackName, static_cast<uint16_t>(x + advance), y, false,
                              blend);
    }
    // Widths 12 and 10 put the second glyph at x + 10 and a third at x + 18.
    advance = static_cast<uint16_t>(advance + width - 2);
    // Restores the shared reader state, so that a later show opens its file by name again.
    GfxOwnsFile = true;
    GfxHasPalette = true;
  }
}

uint16_t StyleTextWidth(std::string_view text) {
  uint16_t width = 0;
  for (const char character : StripAccents(text)) {
    const int32_t item = GlyphItem(static_cast<uint8_t>(character));
    if (GlyphExists(item)) width = static_cast<uint16_t>(width + GlyphWidth(item) - 1);
  }
  return width;
}

void DrawStyleTextCentred(uint16_t y, std::string_view text) {
  DrawStyleText(static_cast<uint16_t>(XRes() / 2 - StyleTextWidth(text) / 2), y, text);
}
