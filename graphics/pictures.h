#pragma once
// Pictures: the GFX format (a 14-byte header "Gfx" 1Ah, width, height,
// encoding; a 768-byte palette unless it is a style glyph; then raw rows or
// line records from the bottom row up) and 256-colour PCX pictures, read from
// their own files or from pack items, and drawn on the current screen.
//
// A picture whose header disagrees with its size, or a PCX that ends before
// its last row, stops the program with a message naming it; nothing is ever
// read past the end of the file or of the pack item.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/desktop.h"
#include "packs/pack.h"

// As x or y of a show operation: centre the picture on that axis.
constexpr uint16_t kCentred = 0xFFFF;
constexpr uint16_t kGfxMaxWidth = 2048;

// PCX show modes.
constexpr uint8_t kPcxAtOnce = 1;
constexpr uint8_t kPcxFade = 3;

// ORBANDEL.PAK, opened by the utility unit's start and left open.
extern TPack OrbandelPack;

// Reader state shared by every show operation.
extern uint16_t GfxFile;        // the DOS handle read from
extern bool GfxOwnsFile;        // true: each show opens and closes the named file
extern bool GfxHasPalette;      // true: a palette follows the header
extern uint16_t GfxCropRight;   // columns ShowGfxMapped drops at the right (raw only)
extern uint16_t GfxCropBottom;  // rows ShowGfxMapped drops at the bottom (raw only)
// One raw row, or one line record's (colour, count) pairs.
extern std::array<uint8_t, kGfxMaxWidth> GfxRowBuffer;
// ShowGfxBlended: the screen under the row being drawn; element j - 1 is column j.
extern std::array<uint8_t, kGfxMaxWidth> GfxBackgroundRow;

// (screen x, screen y, column j from 1, row i from 1, picture pixel) to the
// pixel written; it may read GfxBackgroundRow[j - 1].
using PixelBlend = uint8_t (*)(uint16_t screen_x, uint16_t screen_y, uint16_t column, uint16_t row,
                               uint8_t pixel);

// Positions ORBANDEL.PAK at the item and lets the next show read from there.
void UsePackItem(uint8_t item);
void UseOwnFiles();
// The same for any open pack (the style lettering shares its pack like this).
void UsePackFileItem(TPack& pack, int32_t item);
// Skips skip bytes of an item of an open pack and reads bytes (a glyph, a
// tile's raw pixels, a cursor image). False, with nothing read past the
// item, when the item is shorter than that.
bool ReadPackBytes(TPack& pack, int32_t item, uint32_t skip, std::span<uint8_t> bytes);

struct TShowGraphics {
  // name is the file to open, or only a label for messages while a pack item is used.
  void ShowGfx(std::string_view name, uint16_t x, uint16_t y, bool set_palette);
  void ShowGfxMapped(std::string_view name, uint16_t x, uint16_t y, bool set_palette, PixelMap map);
  // Raw pictures only; other encodings draw nothing.
  void ShowGfxBlended(std::string_view name, uint16_t x, uint16_t y, bool set_palette,
                      PixelBlend blend);
  // The PCX item whose bytes start at file's current position; its palette
  // is the item's last 768 bytes. mode kPcxAtOnce or kPcxFade.
  void ShowPcx(uint16_t file, int32_t item_offset, int32_t item_size, uint16_t x, uint16_t y,
               uint8_t mode, bool set_palette);
};

// The width and height a GFX header gives (the first 14 bytes of a picture).
struct GfxSize {
  uint16_t width = 0;
  uint16_t height = 0;
};
GfxSize GfxHeaderSize(std::span<const uint8_t, 14> header);
