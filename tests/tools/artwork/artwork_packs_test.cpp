// The four packs the build makes: each passes the player's integrity check,
// and every item has the size and format its reader expects, read here from
// the pack files' own bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "packs/pack.h"
#include "platform/dos/dos.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return bytes[at] | uint32_t{bytes[at + 1]} << 8;
}
uint32_t Longint(std::span<const uint8_t> bytes, std::size_t at) {
  return Word(bytes, at) | Word(bytes, at + 2) << 16;
}

Bytes ReadHostFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A pack file's directory, read from its bytes.
struct PackBytes {
  Bytes file;
  uint32_t count = 0;
  std::vector<uint32_t> offsets, sizes;  // index 0 is item 1

  explicit PackBytes(const std::string& name)
      : file(ReadHostFile(std::filesystem::path(ORBANDEL_PROGRAM_DIR) / name)) {
    if (file.size() < 12) return;
    count = Longint(file, 8);
    for (uint32_t i = 0; i < count && 12 + 8 * count <= file.size(); ++i) {
      offsets.push_back(Longint(file, 12 + 4 * i));
      sizes.push_back(Longint(file, 12 + 4 * count + 4 * i));
    }
  }
  std::span<const uint8_t> Item(uint32_t number) const {
    const uint32_t offset = offsets.at(number - 1), size = sizes.at(number - 1);
    if (uint64_t{offset} + size > file.size()) return {};
    return std::span(file).subspan(offset, size);
  }
};

struct Gfx {
  bool identified = false;
  uint32_t width = 0, height = 0, encoding = 0;
  std::span<const uint8_t> palette, pixels;
};

Gfx ReadGfx(std::span<const uint8_t> item, bool with_palette) {
  Gfx gfx;
  if (item.size() < 14) return gfx;
  gfx.identified = item[0] == 'G' && item[1] == 'f' && item[2] == 'x' && item[3] == 0x1A;
  gfx.width = Word(item, 4);
  gfx.height = Word(item, 6);
  gfx.encoding = Word(item, 8);
  const std::size_t pixels_at = with_palette ? 14 + 768 : 14;
  if (item.size() < pixels_at) return gfx;
  if (with_palette) gfx.palette = item.subspan(14, 768);
  gfx.pixels = item.subspan(pixels_at);
  return gfx;
}

double Luminance(std::span<const uint8_t> palette, int index) {
  const std::size_t at = static_cast<std::size_t>(index) * 3;
  return 0.299 * palette[at] + 0.587 * palette[at + 1] + 0.114 * palette[at + 2];
}

enum class Kind { kGfx, kGfxPixels, kPcx, kBitmapHeaders, kFont, kBytes, kEmpty };

struct Expected {
  const char* pack;
  uint32_t item;
  Kind kind;
  uint32_t width = 0, height = 0;  // pictures and bitmap headers
  uint32_t size = 0;               // kGfxPixels: pixel bytes; kBytes: item bytes
};

const Expected kItems[] = {
    {"ORBANDEL.PAK", 1, Kind::kGfx, 640, 480},
    {"ORBANDEL.PAK", 2, Kind::kPcx, 640, 480},
    {"ORBANDEL.PAK", 3, Kind::kGfx, 320, 240},
    {"ORBANDEL.PAK", 4, Kind::kGfxPixels, 320, 200, 64512},
    {"ORBANDEL.PAK", 5, Kind::kGfx, 640, 25},
    {"ORBANDEL.PAK", 6, Kind::kGfx, 640, 25},
    {"ORBANDEL.PAK", 7, Kind::kBytes, 0, 0, 36},
    {"ORBANDEL.PAK", 8, Kind::kGfx, 740, 57},
    {"ORBANDEL.PAK", 9, Kind::kGfx, 64, 64},
    {"ORBANDEL.PAK", 10, Kind::kGfx, 86, 83},
    {"ORBANDEL.PAK", 11, Kind::kBitmapHeaders, 320, 200},
    {"ORBANDEL.PAK", 12, Kind::kBitmapHeaders, 640, 480},
    {"ORBANDEL.PAK", 13, Kind::kBitmapHeaders, 800, 600},
    {"ORBANDEL.PAK", 14, Kind::kBitmapHeaders, 1024, 768},
    {"ORBANDEL.PAK", 15, Kind::kEmpty},
    {"ORBANDEL.PAK", 16, Kind::kEmpty},
    {"ORBANDEL.PAK", 17, Kind::kGfx, 281, 42},
    {"ORBANDEL.PAK", 18, Kind::kBytes, 0, 0, 4000},
    {"DESIGN.PAK", 1, Kind::kFont},
    {"DESIGN.PAK", 2, Kind::kEmpty},
    {"DESIGN.PAK", 3, Kind::kFont},
    {"DESIGN.PAK", 4, Kind::kEmpty},
    {"DESIGN.PAK", 5, Kind::kEmpty},
    {"DESIGN.PAK", 6, Kind::kGfx, 480, 320},
    {"DESIGN.PAK", 7, Kind::kEmpty},
    {"DESIGN.PAK", 8, Kind::kBytes, 0, 0, 1024},
};

// Decodes a PCX as the player's reader does: a byte above 192 is a run of
// (byte - 192) copies of the next, anything else one pixel. Returns false when
// a run crosses a row end or the data runs into the palette.
bool DecodePcx(std::span<const uint8_t> item, uint32_t width, uint32_t height, Bytes& pixels) {
  const std::size_t end = item.size() - 769;
  std::size_t at = 128;
  for (uint32_t row = 0; row < height; ++row) {
    uint32_t column = 0;
    while (column < width) {
      if (at >= end) return false;
      uint32_t count = 1;
      uint8_t value = item[at++];
      if (value > 192) {
        count = value - 192u;
        if (at >= end) return false;
        value = item[at++];
      }
      if (column + count > width) return false;
      pixels.insert(pixels.end(), count, value);
      column += count;
    }
  }
  return at == end;
}

void CheckItem(const Expected& expected, std::span<const uint8_t> item) {
  switch (expected.kind) {
    case Kind::kGfx:
    case Kind::kGfxPixels: {
      const Gfx gfx = ReadGfx(item, true);
      EXPECT_TRUE(gfx.identified);
      EXPECT_EQ(gfx.width, expected.width);
      EXPECT_EQ(gfx.height, expected.height);
      EXPECT_EQ(gfx.encoding, 0u) << "raw rows";
      const uint32_t pixels =
          expected.kind == Kind::kGfx ? expected.width * expected.height : expected.size;
      EXPECT_EQ(item.size(), 14u + 768u + pixels);
      ASSERT_EQ(gfx.palette.size(), 768u);
      EXPECT_TRUE(std::all_of(gfx.palette.begin(), gfx.palette.end(), [](uint8_t v) {
        return v < 64;
      })) << "6-bit palette";
      break;
    }
    case Kind::kPcx: {
      ASSERT_GT(item.size(), 128u + 769u);
      EXPECT_EQ(item[0], 10);  // manufacturer
      EXPECT_EQ(item[1], 5);   // version
      EXPECT_EQ(item[2], 1);   // run-length encoding
      EXPECT_EQ(item[3], 8);   // bits per pixel
      EXPECT_EQ(Word(item, 4), 0u);
      EXPECT_EQ(Word(item, 6), 0u);
      EXPECT_EQ(Word(item, 8), expected.width - 1);
      EXPECT_EQ(Word(item, 10), expected.height - 1);
      EXPECT_EQ(item[65], 1);  // planes
      EXPECT_EQ(Word(item, 66), expected.width) << "bytes per line: rows without padding";
      EXPECT_EQ(item[item.size() - 769], 0x0C) << "256-colour palette marker";
      Bytes pixels;
      EXPECT_TRUE(DecodePcx(item, expected.width, expected.height, pixels));
      EXPECT_EQ(pixels.size(), std::size_t{expected.width} * expected.height);
      break;
    }
    case Kind::kBitmapHeaders: {
      ASSERT_EQ(item.size(), 54u);
      const uint32_t pixels = expected.width * expected.height;
      EXPECT_EQ(item[0], 'B');
      EXPECT_EQ(item[1], 'M');
      EXPECT_EQ(Longint(item, 2), 1078 + pixels) << "file size";
      EXPECT_EQ(Longint(item, 10), 1078u) << "pixel data offset";
      EXPECT_EQ(Longint(item, 14), 40u) << "information header size";
      EXPECT_EQ(Longint(item, 18), expected.width);
      EXPECT_EQ(Longint(item, 22), expected.height) << "positive: bottom row first";
      EXPECT_EQ(Word(item, 26), 1u) << "planes";
      EXPECT_EQ(Word(item, 28), 8u) << "bits per pixel";
      EXPECT_EQ(Longint(item, 30), 0u) << "uncompressed";
      EXPECT_EQ(Longint(item, 34), pixels);
      EXPECT_EQ(Longint(item, 46), 256u) << "palette entries";
      break;
    }
    case Kind::kFont: {
      ASSERT_EQ(item.size(), 4096u);
      const auto glyph = [&](int code) {
        return item.subspan(static_cast<std::size_t>(code) * 16, 16);
      };
      EXPECT_TRUE(
          std::all_of(glyph(' ').begin(), glyph(' ').end(), [](uint8_t row) { return row == 0; }));
      for (const int code : {int{'A'}, int{'g'}, int{'0'}, 0xC4, 0xDB}) {
        EXPECT_TRUE(std::any_of(glyph(code).begin(), glyph(code).end(),
                                [](uint8_t row) { return row != 0; }))
            << "character " << code;
      }
      break;
    }
    case Kind::kBytes: EXPECT_EQ(item.size(), expected.size); break;
    case Kind::kEmpty: EXPECT_EQ(item.size(), 0u); break;
  }
}

TEST(ArtworkPacks, EveryItemHasTheFormatItsReaderExpects) {
  for (const Expected& expected : kItems) {
    SCOPED_TRACE(std::string(expected.pack) + " item " + std::to_string(expected.item));
    const PackBytes pack(expected.pack);
    ASSERT_GE(pack.count, expected.item);
    CheckItem(expected, pack.Item(expected.item));
  }
  EXPECT_EQ(PackBytes("ORBANDEL.PAK").count, 18u);
  EXPECT_EQ(PackBytes("DESIGN.PAK").count, 8u);
}

// The style packs: item c + 1 is the glyph of character code c, a GFX header
// without a palette and raw brightness rows, all of one height in a style.
TEST(ArtworkPacks, StylePacksHoldAGlyphForEveryPrintableCharacter) {
  struct Style {
    const char* pack;
    uint32_t height;
  };
  for (const Style& style : {Style{"OLDSTYLE.PAK", 28}, Style{"NEWSTYLE.PAK", 14}}) {
    SCOPED_TRACE(style.pack);
    const PackBytes pack(style.pack);
    ASSERT_EQ(pack.count, 256u);
    for (uint32_t code = 0; code < 256; ++code) {
      const bool printable_ascii = code >= 0x20 && code <= 0x7E;
      if (code < 0x20) {
        EXPECT_EQ(pack.offsets[code], 0u) << "control character " << code << " has no glyph";
        continue;
      }
      if (pack.offsets[code] == 0) {
        EXPECT_FALSE(printable_ascii) << "character " << code << " lacks a glyph";
        continue;
      }
      const std::span<const uint8_t> item = pack.Item(code + 1);
      const Gfx glyph = ReadGfx(item, false);
      EXPECT_TRUE(glyph.identified) << code;
      EXPECT_EQ(glyph.encoding, 0u) << code;
      EXPECT_EQ(glyph.height, style.height) << code;
      EXPECT_GE(glyph.width, 3u) << code << ": glyphs overlap their neighbours by 2";
      EXPECT_EQ(item.size(), 14u + glyph.width * glyph.height) << code;
      const bool ink =
          std::any_of(glyph.pixels.begin(), glyph.pixels.end(), [](uint8_t v) { return v > 0; });
      EXPECT_EQ(ink, code != ' ') << code;
    }
    // A space is drawn as wide as "j" and measured with its own glyph.
    EXPECT_EQ(ReadGfx(pack.Item(' ' + 1), false).width, ReadGfx(pack.Item('j' + 1), false).width);
  }
}

// The progress strip is laid over the title with its own palette, so the
// three pictures share one; progress inverts strip indices v to 255 - v.
TEST(ArtworkPacks, TitleAndStripsShareAPaletteThatShowsBothStatesOfTheBar) {
  const PackBytes pack("ORBANDEL.PAK");
  const Gfx title = ReadGfx(pack.Item(1), true);
  for (const uint32_t item : {5u, 6u}) {
    const Gfx strip = ReadGfx(pack.Item(item), true);
    EXPECT_TRUE(std::equal(strip.palette.begin(), strip.palette.end(), title.palette.begin()));
    uint8_t darkest = 255, brightest = 0;
    for (const uint8_t v : strip.pixels) {
      ASSERT_LT(v, 32) << "strip pixels use entries 0..31, their filled looks 224..255";
      darkest = std::min(darkest, v), brightest = std::max(brightest, v);
    }
    // The lettering contrasts with the bar in both states.
    EXPECT_GT(Luminance(strip.palette, brightest) - Luminance(strip.palette, darkest), 20);
    EXPECT_GT(std::abs(Luminance(strip.palette, 255 - brightest) -
                       Luminance(strip.palette, 255 - darkest)),
              20);
  }
}

// A pressed deck button is its pixels moved 30 indices down, released 30 up;
// the deck screen's lettering needs brighter entries at higher indices.
TEST(ArtworkPacks, DeckPixelsShiftBy30IntoDarkerAndBrighterShades) {
  const PackBytes pack("ORBANDEL.PAK");
  const Gfx deck = ReadGfx(pack.Item(17), true);
  for (const uint8_t v : deck.pixels) {
    ASSERT_GE(v, 30);
    ASSERT_LE(v, 225);
  }
  for (int i = 1; i < 256; ++i)
    EXPECT_GE(Luminance(deck.palette, i), Luminance(deck.palette, i - 1)) << i;
  for (int i = 30; i <= 225; ++i) {
    EXPECT_LT(Luminance(deck.palette, i - 30), Luminance(deck.palette, i)) << i;
    EXPECT_LT(Luminance(deck.palette, i), Luminance(deck.palette, i + 30)) << i;
  }
}

// The piano mode shows pixel p as level (p div 4) and 63 and lights key areas
// by level: white key tops 31..63 brighten, black key bodies at 0 sparkle.
TEST(ArtworkPacks, PianoKeysLieWhereThePianoModeLightsThem) {
  const PackBytes pack("ORBANDEL.PAK");
  const Gfx piano = ReadGfx(pack.Item(8), true);
  const auto level = [&](int x, int y) {
    return (piano.pixels[static_cast<std::size_t>(y) * 740 + x] / 4) & 63;
  };
  // White keys d = 1..49 (C1 to B7); key d = 1 is C, so a black key follows
  // d when d mod 7 is 1, 2, 4, 5 or 6.
  const auto has_black = [](int d) {
    const int step = d % 7;
    return d < 49 && step != 3 && step != 0;
  };
  for (int d = 1; d <= 49; ++d) {
    int lit = 0, all = 0;
    for (int y = 31; y <= 54; ++y) {  // below the black keys
      for (int x = 15 * d - 13; x <= 15 * d; ++x) {
        ++all;
        lit += level(x, y) >= 31;
      }
    }
    EXPECT_EQ(lit, all) << "white key " << d;
    EXPECT_LT(level(15 * d + 1, 45), 31)
        << "the gap after white key " << d << " stays dark when lit";
    if (has_black(d)) {
      int body = 0;
      for (int y = 2; y <= 28; ++y) {
        for (int x = 15 * d - 4; x <= 15 * d + 4; ++x) body += level(x, y) == 0;
      }
      EXPECT_GE(body, 27 * 9 * 8 / 10) << "black key after white key " << d;
    } else {
      EXPECT_GE(level(15 * d, 15), 31) << "no black key after white key " << d;
    }
  }
}

TEST(ArtworkPacks, CursorAndNoteGlyphAndExitScreen) {
  const PackBytes design("DESIGN.PAK");
  const std::span<const uint8_t> cursor = design.Item(8);
  // Stored bottom row first; the hot spot is 10 pixels right of the top-left
  // corner. 0 and 146 are transparent.
  const auto opaque = [&](int row, int column) {
    const uint8_t v = cursor[static_cast<std::size_t>(31 - row) * 32 + column];
    return v != 0 && v != 146;
  };
  EXPECT_TRUE(opaque(0, 10));
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 10; ++column)
      EXPECT_FALSE(opaque(row, column)) << row << ", " << column;
  }

  const PackBytes pack("ORBANDEL.PAK");
  const std::span<const uint8_t> note = pack.Item(7);
  const auto set = std::count_if(note.begin(), note.end() - 1, [](uint8_t v) { return v != 254; });
  EXPECT_GE(set, 20);
  EXPECT_LE(set, 34) << "an oval head, not a square";

  const std::span<const uint8_t> screen = pack.Item(18);
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    EXPECT_EQ(screen[cell * 2 + 1] & 0x80, 0) << "cell " << cell << " would blink";
  }
  // The DOS prompt continues at row 23 (of 25).
  for (std::size_t cell = 22 * 80; cell < 2000; ++cell) EXPECT_EQ(screen[cell * 2], ' ') << cell;
  EXPECT_NE(std::count(screen.begin(), screen.end(), 0xDF), 0) << "half-block lettering";
}

// An unexpected end of the program fails the test instead of ending the test binary.
struct ProgramEnded {
  uint8_t exit_code;
};
void ThrowProgramEnded(uint8_t exit_code) { throw ProgramEnded{exit_code}; }

TEST(ArtworkPacks, EveryPackPassesTheIntegrityCheck) {
  pc::MachineSettings settings;
  settings.front_end = pc::FrontEnd::kHeadless;
  settings.stepped_clock = true;
  settings.card_installed = false;
  settings.audio_enabled = false;
  settings.drives['C'] = ORBANDEL_PROGRAM_DIR;
  const auto machine = std::make_unique<pc::Machine>(settings);
  pc::SetExitHook(ThrowProgramEnded);
  for (const char* name : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
    TPack pack;
    pack.Init(std::string("C:\\") + name);
    EXPECT_EQ(pack.ItemCount, static_cast<int32_t>(PackBytes(name).count)) << name;
    try {
      pack.CheckIntegrity();
    } catch (const ProgramEnded&) {
      ADD_FAILURE() << name << " fails its integrity check";
    }
    pack.Done();
  }
  pc::SetExitHook(nullptr);
}

// Making the artwork again gives the same bytes as the packs of the build.
TEST(ArtworkPacks, TheArtworkIsTheSameOnEveryRun) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orbandel_artwork_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const std::string command = std::string(ORBANDEL_ARTWORK_COMMAND) + " " + folder.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"ORBANDEL", "DESIGN", "OLDSTYLE", "NEWSTYLE"}) {
    const PackBytes pack(std::string(name) + ".PAK");
    std::ifstream manifest(folder / (std::string(name) + ".txt"));
    std::string line;
    uint32_t item = 0;
    while (std::getline(manifest, line)) {
      if (line.empty() || line[0] == '#') continue;
      ++item;
      if (line == "-" || line == "none") continue;
      const Bytes made = ReadHostFile(folder / line);
      const std::span<const uint8_t> packed = pack.Item(item);
      EXPECT_TRUE(std::equal(made.begin(), made.end(), packed.begin(), packed.end()))
          << name << " item " << item;
    }
    EXPECT_EQ(item, pack.count) << name;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
