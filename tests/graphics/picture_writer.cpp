/*
 * Builds synthetic pictures, glyphs, a cursor and a text screen as byte vectors, so tests and
 * benchmarks can make their own packs. Small helpers append little-endian words and compute pixels
 * from a function; the format builders put header, palette and data in order around them. The item
 * functions place the results at fixed indexes of a vector, which WritePack turns into a pack on
 * the host's disk. No state is kept between calls, so equal arguments give equal bytes.
 */
#include "tests/graphics/picture_writer.h"

#include <algorithm>

#include "tools/packbuilder/packbuilder.h"

namespace picture_writer {

namespace {

// Low byte first: 640, which is 0x0280, is appended as 0x80, 0x02.
void AppendWord(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Append(Bytes& bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes WithPalette(Bytes bytes, const PaletteBytes* palette) {
  if (palette != nullptr) bytes.insert(bytes.end(), palette->begin(), palette->end());
  return bytes;
}

// A picture of width x height from a function of (column, row).
template <typename Pixel>
Bytes Pixels(int width, int height, Pixel&& pixel) {
  Bytes pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(pixel(x, y)));
  }
  return pixels;
}

// A palette of smooth ramps: 0-63 blue, 64-127 green, 128-191 red, 192-255 grey.
PaletteBytes RampPalette() {
  // Colour 130 is in ramp 2 at level 2, giving (2, 0, 0); colour 200 is in ramp 3 at level 8,
  // giving (8, 8, 8).
  PaletteBytes palette{};
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i % 64);
    const int ramp = i / 64;
    palette[static_cast<size_t>(i) * 3] = (ramp == 2 || ramp == 3) ? level : 0;
    palette[static_cast<size_t>(i) * 3 + 1] = (ramp == 1 || ramp == 3) ? level : 0;
    palette[static_cast<size_t>(i) * 3 + 2] = (ramp == 0 || ramp == 3) ? level : 0;
  }
  return palette;
}

Bytes RawItem(int width, int height, const Bytes& pixels) {
  const PaletteBytes palette = RampPalette();
  return RawGfx(static_cast<uint16_t>(width), static_cast<uint16_t>(height), pixels, &palette);
}

// A 54-byte BMP file and information header for a 256-colour screen.
Bytes BitmapHeaders(uint16_t width, uint16_t height) {
  Bytes bytes = {'B', 'M'};
  // BMP rows are padded to a multiple of four bytes; the widths used here already are, so width x
  // height is the full size. For 320x200 that is 64000, and the file size field says 1078 + 64000
  // = 65078.
  const uint32_t pixels = uint32_t{width} * height;
  const uint32_t data_offset = 54 + 1024;
  for (const uint32_t value :
       {data_offset + pixels, 0u, data_offset, 40u, uint32_t{width}, uint32_t{height}}) {
    AppendWord(bytes, static_cast<uint16_t>(value));
    AppendWord(bytes, static_cast<uint16_t>(value >> 16));
  }
  AppendWord(bytes, 1);
  AppendWord(bytes, 8);
  for (const uint32_t value : {0u, pixels, 2835u, 2835u, 256u, 0u}) {
    AppendWord(bytes, static_cast<uint16_t>(value));
    AppendWord(bytes, static_cast<uint16_t>(value >> 16));
  }
  return bytes;
}

// 80x25 cells: a framed box of light cyan on blue.
Bytes TextScreen() {
  Bytes cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool frame = row == 0 || row == 24 || column == 0 || column == 79;
      cells.push_back(frame ? 0xB1 : static_cast<uint8_t>(' '));
      cells.push_back(frame ? 0x1B : 0x17);
    }
  }
  // Sixteen characters from column 32 of row 12 sit in the middle of 80. Cells are a character
  // byte followed by an attribute byte, so writing at index * 2 leaves the colours alone.
  const std::string text = "Test exit screen";
  for (size_t i = 0; i < text.size(); ++i)
    cells[(12 * 80 + 32 + i) * 2] = static_cast<uint8_t>(text[i]);
  return cells;
}

}  // namespace

PaletteBytes GreyPalette() {
  PaletteBytes palette{};
  // Dividing by 3 gives the colour number and by 4 its six-bit level, so colours 0 to 3 are black
  // and 255 gets 63.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i / 3 / 4);
  return palette;
}

Bytes GfxHeader(uint16_t width, uint16_t height, uint16_t encoding) {
  Bytes bytes = {'G', 'f', 'x', 0x1A};
  AppendWord(bytes, width);
  AppendWord(bytes, height);
  AppendWord(bytes, encoding);
  bytes.insert(bytes.end(), 4, 0);
  return bytes;
}

// The pixel count is not checked against width x height, so a caller can pass more or fewer bytes
// than the header promises.
Bytes RawGfx(uint16_t width, uint16_t height, const Bytes& pixels, const PaletteBytes* palette) {
  Bytes bytes = WithPalette(GfxHeader(width, height, 0), palette);
  Append(bytes, pixels);
  return bytes;
}

LineRecord Pairs(const Bytes& pairs) { return {1, pairs}; }
LineRecord Fill(uint8_t colour) { return {2, {colour}}; }
LineRecord Repeat() { return {3, {}}; }
LineRecord Transparent(uint8_t tag) { return {tag, {}}; }

Bytes RunLengthGfx(uint16_t width, uint16_t height, const std::vector<LineRecord>& records,
                   const PaletteBytes* palette) {
  Bytes bytes = WithPalette(GfxHeader(width, height, 1), palette);
  for (const LineRecord& record : records) {
    bytes.push_back(record.tag);
    // The length counts bytes, not pairs: 60 pairs are announced as 120. Records with other tags
    // get no length word.
    if (record.tag == 1) AppendWord(bytes, static_cast<uint16_t>(record.bytes.size()));
    Append(bytes, record.bytes);
  }
  return bytes;
}

Bytes Pcx(uint16_t width, uint16_t height, const Bytes& pixels, const PaletteBytes& palette_8bit,
          bool plain_192) {
  Bytes bytes(128, 0);
  bytes[0] = 10;  // manufacturer
  bytes[1] = 5;   // version
  bytes[2] = 1;   // run-length encoded
  bytes[3] = 8;   // bits per pixel
  bytes[8] = static_cast<uint8_t>(width - 1);
  bytes[9] = static_cast<uint8_t>((width - 1) >> 8);
  bytes[10] = static_cast<uint8_t>(height - 1);
  bytes[11] = static_cast<uint8_t>((height - 1) >> 8);
  bytes[65] = 1;  // planes
  bytes[66] = static_cast<uint8_t>(width);
  bytes[67] = static_cast<uint8_t>(width >> 8);
  for (size_t row = 0; row < height; ++row) {
    const uint8_t* line = pixels.data() + row * width;
    for (size_t x = 0; x < width;) {
      // A run stops at the end of its row and at 63, the most that 192 + run can hold in a byte. A
      // hundred equal pixels become 255, value, 229, value.
      size_t run = 1;
      while (x + run < width && run < 63 && line[x + run] == line[x]) ++run;
      // A reader takes a byte of 192 or more for a run count, so even a single pixel that bright
      // is written as 193 and its value. With plain_192 a lone 192 goes out bare instead.
      if (run == 1 && (line[x] < 192 || (plain_192 && line[x] == 192))) {
        bytes.push_back(line[x]);
      } else {
        bytes.push_back(static_cast<uint8_t>(192 + run));
        bytes.push_back(line[x]);
      }
      x += run;
    }
  }
  bytes.push_back(12);  // the palette marker
  bytes.insert(bytes.end(), palette_8bit.begin(), palette_8bit.end());
  return bytes;
}

std::vector<Bytes> StyleGlyphItems(const FontBytes& font, GlyphLook look) {
  std::vector<Bytes> items(256);
  // Each font bit becomes a 2x2 block; the glyph has a 2-pixel margin at
  // either side, which neighbouring glyphs overlap.
  constexpr int kWidth = 8 * 2 + 4;
  constexpr int kHeight = 16 * 2;
  for (int character = 33; character <= 126; ++character) {
    const auto bit_set = [&](int fx, int fy) {
      // The outline search asks for neighbours beyond the glyph, which count as clear; the check
      // also keeps the shift and the font index in range.
      if (fx < 0 || fx > 7 || fy < 0 || fy > 15) return false;
      return (font[static_cast<size_t>(character * 16 + fy)] & (0x80 >> fx)) != 0;
    };
    const Bytes pixels = Pixels(kWidth, kHeight, [&](int x, int y) {
      // Division truncates towards zero, so without the correction x = 1 would land in font column
      // 0. With it, x = 0 and 1 give -2 and -1, x = 2 and 3 give 0, and the right margin, 18 and
      // 19, gives 8.
      const int fx = (x - 2) / 2 - (x < 2 ? 1 : 0);
      const int fy = y / 2;
      // Solid glyphs fade from 255 at the top to 162 at the bottom. Outlined bodies rise from 120
      // to 244, staying below the outline's 250.
      if (bit_set(fx, fy)) return look == GlyphLook::kSolid ? 255 - y * 3 : 120 + y * 4;
      if (look == GlyphLook::kOutlined) {
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (bit_set(fx + dx, fy + dy)) return 250;
          }
        }
      }
      return 0;
    });
    items[static_cast<size_t>(character)] = RawGfx(kWidth, kHeight, pixels, nullptr);
  }
  // The space has a glyph of its own for the width; 'j' sets how far a space advances.
  items[32] = RawGfx(12, kHeight, Bytes(12 * kHeight, 0), nullptr);
  return items;
}

Bytes CursorImage() {
  Bytes image(32 * 32, 0);
  for (int row = 0; row < 20; ++row) {
    // The shape widens by a column every two rows: row 0 has two pixels, both edge, and row 19 has
    // eleven, all edge. The remaining rows stay 0.
    for (int column = 0; column <= row / 2 + 1 && column < 32; ++column) {
      const bool edge = column == 0 || column == row / 2 + 1 || row == 19;
      // Stored bottom row first.
      image[static_cast<size_t>((31 - row) * 32 + column)] = edge ? 15 : 255;
    }
  }
  return image;
}

std::vector<Bytes> DesignPackItems(const FontBytes& font) {
  const Bytes font_bytes(font.begin(), font.end());
  // Items are numbered from 1 when read, so index 2 is the item 3 that the fixtures name in
  // LoadFont. Indexes not filled below stay empty.
  std::vector<Bytes> items(8);
  items[0] = font_bytes;
  items[2] = font_bytes;
  items[5] = RawItem(
      200, 100, Pixels(200, 100, [](int x, int y) { return 192 + ((x / 10 + y / 10) % 2) * 40; }));
  items[7] = CursorImage();
  return items;
}

std::vector<Bytes> OrbandelPackItems() {
  std::vector<Bytes> items(18);
  items[0] =
      RawItem(640, 480, Pixels(640, 480, [](int x, int y) { return 128 + (x + y) / 24 % 64; }));
  Bytes authors = Pixels(320, 200, [](int x, int y) { return (x / 20 + y / 20) % 2 ? 120 : 250; });
  PaletteBytes palette_8bit{};
  // Times four takes the six-bit levels to the eight-bit range: 63 becomes 252.
  for (size_t i = 0; i < palette_8bit.size(); ++i)
    palette_8bit[i] = static_cast<uint8_t>(RampPalette()[i] * 4);
  items[1] = Pcx(320, 200, authors, palette_8bit);
  const PaletteBytes grey = GreyPalette();
  items[2] = RawGfx(320, 240, Pixels(320, 240, [](int x, int y) { return (x + y) % 256; }), &grey);
  Bytes bars = Pixels(320, 200, [](int x, int y) { return 64 + (x * 63 / 319 + y) % 64; });
  // The picture needs 64000 bytes; the 512 zeros after them are surplus to its header.
  bars.resize(64512, 0);
  items[3] = RawItem(320, 200, bars);
  for (const size_t strip : {4u, 5u}) {
    items[strip] = RawItem(640, 25, Pixels(640, 25, [&](int x, int y) {
                             return (strip == 4 ? 64 : 0) + (x / 10 + y) % 64;
                           }));
  }
  // Bare pixels without a header. The test draws a disc of 0 on 254: (2, 0) has a squared distance
  // of 6.5 and is inside, (1, 0) has 8.5 and is outside.
  items[6] = Pixels(6, 6, [](int x, int y) {
    return (x - 2.5) * (x - 2.5) + (y - 2.5) * (y - 2.5) < 7 ? 0 : 254;
  });
  std::vector<LineRecord> keys;
  for (int row = 0; row < 60; ++row) {
    Bytes pairs;
    for (int key = 0; key < 30; ++key) {
      // Each key is a pair of colour and count, 19 pixels, then one pixel of 20 as a divider; 30
      // keys of 20 fill the width of 600. The pattern changes at row 36, so just rows 0 and 36 are
      // stored as pairs and the others repeat.
      pairs.push_back(static_cast<uint8_t>(row < 36 && key % 7 != 2 && key % 7 != 6 ? 40 : 250));
      pairs.push_back(19);
      pairs.push_back(20);
      pairs.push_back(1);
    }
    keys.push_back(row > 0 && row != 36 ? Repeat() : Pairs(pairs));
  }
  items[7] = RunLengthGfx(600, 60, keys, &grey);
  items[8] = RawItem(64, 64, Pixels(64, 64, [](int x, int y) { return 192 + (x ^ y) % 64; }));
  items[9] = RawItem(86, 83, Pixels(86, 83, [](int x, int y) { return 192 + (x * 2 + y) % 32; }));
  items[10] = BitmapHeaders(320, 200);
  items[11] = BitmapHeaders(640, 480);
  items[12] = BitmapHeaders(800, 600);
  items[13] = BitmapHeaders(1024, 768);
  // Seven 41x42 buttons at a pitch of 40.
  items[16] = RawItem(281, 42, Pixels(281, 42, [](int x, int y) {
                        // Neighbouring buttons share a border column, so seven need 7 * 40 + 1 =
                        // 281 pixels. Inner shades reach at most 200 + 36 + 5 = 241, below the
                        // edge's 255.
                        const bool edge = x % 40 == 0 || y == 0 || y == 41;
                        return edge ? 255 : 200 + x / 40 * 6 + y / 8;
                      }));
  items[17] = TextScreen();
  return items;
}

std::string WritePack(const std::string& host_path, const std::vector<Bytes>& items) {
  const PackBuildResult built = BuildPack(items);
  // A failed build returns its message before any file is written; an empty result means success.
  if (!built.error.empty()) return built.error;
  return WriteHostFile(host_path, built.bytes);
}

}  // namespace picture_writer
