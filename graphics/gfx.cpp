// The GFX reader: header checks, raw rows and line records, drawn plainly,
// through a palette map (with the tiling crop) or blended with the screen.
#include <algorithm>
#include <string>

#include "graphics/pictures.h"
#include "graphics/private/input.h"
#include "graphics/private/screen.h"
#include "support/fatal.h"

// Shows GFX pictures from a file of their own or from a pack item. Each show first has ReadPicture
// open the source, load the palette and check the header, then draws raw rows through GfxRowBuffer
// or replays line records. The globals choose the source, say whether a palette follows and set
// the crop; they keep their values between shows, so a caller that changes them has to put them
// back. For a pack item, UsePackItem or UsePackFileItem must come before the show, because reading
// starts at the handle's current position.
TPack OrbandelPack;
uint16_t GfxFile = kPackNoHandle;
bool GfxOwnsFile = true;
bool GfxHasPalette = true;
uint16_t GfxCropRight = 0;
uint16_t GfxCropBottom = 0;
std::array<uint8_t, kGfxMaxWidth> GfxRowBuffer{};
std::array<uint8_t, kGfxMaxWidth> GfxBackgroundRow{};

namespace {

using graphics_internal::HeaderWord;
using graphics_internal::PictureInput;

constexpr uint8_t kIdentifier[4] = {'G', 'f', 'x', 0x1A};
constexpr uint32_t kHeaderBytes = 14;

enum Encoding : uint16_t { kRaw = 0, kLineRuns = 1 };

// Line record tags.
enum Tag : uint8_t { kTagPairs = 1, kTagFill = 2, kTagRepeat = 3 };

// Where the pack item handed over by UsePackItem ends.
uint32_t gfx_item_end = 0;

[[noreturn]] void PictureError(std::string_view text, std::string_view name) {
  FatalError("MDWVision.TShowGraphics: " + std::string(text) + " (" + std::string(name) + ")!");
}

[[noreturn]] void ShortPicture(std::string_view name) {
  PictureError("Graphics file is shorter than its header says", name);
}

struct Picture {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t encoding = 0;
  uint16_t x = 0;
  uint16_t y = 0;
};

// Opens the picture, reads its header and palette, centres it and checks
// it. The palette goes to the DAC before the checks, so a picture with a bad
// header may already have changed it.
Picture ReadPicture(PictureInput& input, std::string_view name, uint16_t x, uint16_t y,
                    bool set_palette) {
  // A shared handle is read from wherever it stands now. A second show without a new
  // UsePackFileItem would therefore begin where the first one stopped reading.
  const bool opened = GfxOwnsFile ? input.OpenFile(name) : input.Share(GfxFile, gfx_item_end);
  if (!opened) PictureError("Cannot open graphics file", name);
  std::array<uint8_t, kHeaderBytes> header{};
  // A source shorter than 14 bytes leaves zeros in the header, so it ends in one of the messages
  // below instead of a failed read.
  input.ReadPadded(header);
  bool palette_missing = false;
  if (GfxHasPalette) {
    Palette palette{};
    if (!input.Read(palette)) {
      // Only noted here, so that a wrong identifier or size is reported in preference to a missing
      // palette.
      palette_missing = true;
    } else if (set_palette) {
      SetPalette(palette);
    }
  }
  Picture picture;
  picture.width = HeaderWord(header, 4);
  picture.height = HeaderWord(header, 6);
  picture.encoding = HeaderWord(header, 8);
  // Halves are taken separately: XRes 640 and width 101 give 320 - 50 = 270. A picture wider than
  // the screen gives a negative result, which wraps to a large unsigned x.
  picture.x = x == kCentred ? static_cast<uint16_t>(XRes() / 2 - picture.width / 2) : x;
  picture.y = y == kCentred ? static_cast<uint16_t>(YRes() / 2 - picture.height / 2) : y;
  if (!std::equal(std::begin(kIdentifier), std::end(kIdentifier), header.begin())) {
    PictureError("Invalid identifier in graphics file", name);
  }
  if (picture.width == 0) PictureError("Width of graphics file is zero", name);
  if (picture.height == 0) PictureError("Height of graphics file is zero", name);
  // Keeps each raw row within GfxRowBuffer and GfxBackgroundRow, which the show methods index by
  // width without checking again.
  if (picture.width > kGfxMaxWidth) PictureError("Width of graphics file is over 2048", name);
  if (palette_missing) ShortPicture(name);
  // Raw data can be measured before anything is drawn. Line records have no size known in advance,
  // so DrawLineRuns checks them one at a time.
  if (picture.encoding == kRaw && input.Remaining() < uint32_t{picture.width} * picture.height) {
    ShortPicture(name);
  }
  return picture;
}

// The returned span lies in GfxRowBuffer, so the next call overwrites it. The width must already
// have passed ReadPicture's limit.
std::span<uint8_t> ReadRow(PictureInput& input, uint16_t width, std::string_view name) {
  const std::span<uint8_t> row(GfxRowBuffer.data(), width);
  if (!input.Read(row)) ShortPicture(name);
  return row;
}

uint8_t Mapped(PixelMap map, uint8_t index) { return map != nullptr ? map(index) : index; }

// (colour, count) pairs from the row's left edge; an odd last byte is ignored.
void DrawPairs(const Picture& picture, uint16_t row, uint16_t length, PixelMap map) {
  uint16_t column = picture.x;
  // Length 5 draws the pairs at 0 and 2. Testing pair + 1 rather than length - 1 also copes with
  // length 0, which draws nothing.
  for (uint16_t pair = 0; pair + 1 < length; pair = static_cast<uint16_t>(pair + 2)) {
    const uint8_t count = GfxRowBuffer[size_t{pair} + 1];
    // The map is applied on the way to the screen and the buffer keeps the raw colours; otherwise
    // a repeated row would be mapped twice.
    graphics_internal::FillPixels(column, row, count, Mapped(map, GfxRowBuffer[pair]));
    column = static_cast<uint16_t>(column + count);
  }
}

// Line records until the end of the file or item: the first for the bottom
// row, each next one a row higher, so extra records climb above the picture.
void DrawLineRuns(PictureInput& input, const Picture& picture, PixelMap map,
                  std::string_view name) {
  uint16_t records = 0;
  uint16_t pairs_length = 0;
  bool have_pairs = false;
  uint8_t tag = 0;
  // Running out of data here, between records, is the normal end; running out inside a record is
  // fatal.
  while (input.ReadByte(tag)) {
    // With y 10 and height 3 the records go to rows 12, 11, 10, and a fourth to row 9.
    const auto row = static_cast<uint16_t>(picture.y + picture.height - 1 - records);
    if (tag == kTagPairs) {
      std::array<uint8_t, 2> length_bytes{};
      if (!input.Read(length_bytes)) ShortPicture(name);
      const uint16_t length = HeaderWord(length_bytes, 0);
      if (length > kGfxMaxWidth) {
        PictureError("Line record longer than 2048 bytes in graphics file", name);
      }
      if (!input.Read(std::span<uint8_t>(GfxRowBuffer.data(), length))) ShortPicture(name);
      pairs_length = length;
      have_pairs = true;
      DrawPairs(picture, row, pairs_length, map);
    } else if (tag == kTagFill) {
      uint8_t colour = 0;
      if (!input.ReadByte(colour)) ShortPicture(name);
      // Leaves GfxRowBuffer alone, so a repeat after a fill still redraws the last pairs record.
      graphics_internal::FillPixels(picture.x, row, picture.width, Mapped(map, colour));
    } else if (tag == kTagRepeat && have_pairs) {
      DrawPairs(picture, row, pairs_length, map);
    }
    // Counts every record, including an unknown tag or a repeat with no pairs before it: those
    // draw nothing but still use up a row.
    ++records;
  }
}

}  // namespace

namespace graphics_internal {

void ResetPictureState() {
  GfxFile = kPackNoHandle;
  GfxOwnsFile = true;
  GfxHasPalette = true;
  GfxCropRight = 0;
  GfxCropBottom = 0;
  gfx_item_end = 0;
}

}  // namespace graphics_internal

GfxSize GfxHeaderSize(std::span<const uint8_t, 14> header) {
  return {HeaderWord(header, 4), HeaderWord(header, 6)};
}

// Seekto has to come before the show, and any later read from the same pack moves the handle
// again. The pack stays the source until GfxOwnsFile is set back to true.
void UsePackFileItem(TPack& pack, int32_t item) {
  pack.Seekto(item);
  GfxOwnsFile = false;
  GfxFile = pack.PackFile;
  gfx_item_end = graphics_internal::PackItemEnd(pack, item);
}

void UsePackItem(uint8_t item) { UsePackFileItem(OrbandelPack, item); }

bool ReadPackBytes(TPack& pack, int32_t item, uint32_t skip, std::span<uint8_t> bytes) {
  return graphics_internal::ReadPackItem(pack, item, skip, bytes);
}

void UseOwnFiles() { GfxOwnsFile = true; }

void TShowGraphics::ShowGfx(std::string_view name, uint16_t x, uint16_t y, bool set_palette) {
  PictureInput input;
  const Picture picture = ReadPicture(input, name, x, y, set_palette);
  if (picture.encoding == kRaw) {
    for (uint16_t r = 0; r < picture.height; ++r) {
      graphics_internal::WritePixels(picture.x, static_cast<uint16_t>(picture.y + r),
                                     ReadRow(input, picture.width, name));
    }
  } else if (picture.encoding == kLineRuns) {
    DrawLineRuns(input, picture, nullptr, name);
  }
}

void TShowGraphics::ShowGfxMapped(std::string_view name, uint16_t x, uint16_t y, bool set_palette,
                                  PixelMap map) {
  PictureInput input;
  const Picture picture = ReadPicture(input, name, x, y, set_palette);
  if (picture.encoding == kLineRuns) {
    DrawLineRuns(input, picture, map, name);
    return;
  }
  if (picture.encoding != kRaw) return;
  // Signed, so a crop larger than the height gives a negative count and no rows, not a wrapped
  // large one.
  const int rows = int{picture.height} - GfxCropBottom;
  const auto shown =
      static_cast<uint16_t>(picture.width > GfxCropRight ? picture.width - GfxCropRight : 0);
  for (int r = 0; r < rows; ++r) {
    // The full width is read even when cropped, which keeps the next read at the start of a row.
    // Width 100 with a right crop of 30 shows 70 pixels.
    const std::span<uint8_t> row = ReadRow(input, picture.width, name).first(shown);
    for (uint8_t& pixel : row) pixel = Mapped(map, pixel);
    graphics_internal::WritePixels(picture.x, static_cast<uint16_t>(picture.y + r), row);
  }
}

void TShowGraphics::ShowGfxBlended(std::string_view name, uint16_t x, uint16_t y, bool set_palette,
                                   PixelBlend blend) {
  PictureInput input;
  const Picture picture = ReadPicture(input, name, x, y, set_palette);
  if (picture.encoding != kRaw) return;
  for (uint16_t r = 0; r < picture.height; ++r) {
    const std::span<uint8_t> row = ReadRow(input, picture.width, name);
    // Fully transparent rows cost nothing.
    if (std::all_of(row.begin(), row.end(), [](uint8_t pixel) { return pixel == 0; })) continue;
    const auto screen_y = static_cast<uint16_t>(picture.y + r);
    const std::span<uint8_t> background(GfxBackgroundRow.data(), picture.width);
    // Must come before the blend calls, which may look up the old screen pixel in
    // GfxBackgroundRow.
    graphics_internal::ReadPixels(picture.x, screen_y, background);
    for (uint16_t j = 1; j <= picture.width; ++j) {
      // Zero pixels in a mixed row do reach blend, so it has to return the background for them if
      // they are to stay transparent.
      row[j - 1u] = blend(static_cast<uint16_t>(picture.x + j - 1), screen_y, j,
                          static_cast<uint16_t>(r + 1), row[j - 1u]);
    }
    graphics_internal::WritePixels(picture.x, screen_y, row);
  }
}
