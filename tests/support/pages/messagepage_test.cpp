// Message pages (lines of style lettering on a hidden page, the doubled
// background picture, the grey reveal) and the tiling of the screen.
#include "support/messagepage.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsMachine;
using graphics_test::Points;
using picture_writer::Bytes;

// Chosen so that tiles do not fit the screen evenly: 640 = 6 * 100 + 40 and 480 = 6 * 70 + 60,
// which forces cropping at the right and bottom edges.
constexpr int kTileWidth = 100;
constexpr int kTileHeight = 70;

// The values change with both row and column, so a picture shifted by a pixel either way shows up.
uint8_t BackgroundAt(int c, int r) { return static_cast<uint8_t>((r * 2 + c * 3) % 250); }
uint8_t TileAt(int x, int y) { return static_cast<uint8_t>((x * 3 + y * 5) % 251); }
uint8_t Halved(uint8_t index) { return static_cast<uint8_t>((index >> 1) & 0x7F); }

class MessagePage : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.StartDesktop();
    const picture_writer::PaletteBytes grey = picture_writer::GreyPalette();
    Bytes background;
    for (int r = 0; r < 240; ++r) {
      for (int c = 0; c < 320; ++c) background.push_back(BackgroundAt(c, r));
    }
    Bytes tile;
    for (int y = 0; y < kTileHeight; ++y) {
      for (int x = 0; x < kTileWidth; ++x) tile.push_back(TileAt(x, y));
    }
    // The program counts pack items from 1, so items[2] is item 3, the background, and items[8] is
    // item 9, the tile. Item 4 is the background without its last byte, a damaged picture for the
    // failure test.
    std::vector<Bytes> items(9);
    items[2] = picture_writer::RawGfx(320, 240, background, &grey);
    items[3] = Bytes(items[2].begin(), items[2].end() - 1);
    items[8] = picture_writer::RawGfx(kTileWidth, kTileHeight, tile, &grey);
    machine_.WritePack("ORBANDEL.PAK", items);
    std::vector<Bytes> glyphs(256);
    // A solid block of colour 100 for the letter and colour 0 for the blank, so only letters leave
    // lit pixels.
    glyphs['A'] = picture_writer::RawGfx(5, 2, Bytes(10, 100), nullptr);
    glyphs[' '] = picture_writer::RawGfx(4, 1, Bytes(4, 0), nullptr);
    machine_.WritePack("OLDSTYLE.PAK", glyphs);
    // Both packs must be on the drive before they are opened.
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    OpenStylePack("oldstyle", 1.0);
  }
  void TearDown() override {
    OrbandelPack.Done();
    StylePack.Done();
    settings = Settings{};
  }
  // Where the top-left pixel of each 'A' went, from the lit pixels.
  Points GlyphCorners() const {
    Points corners;
    const Points lit = machine_.LitPixels();
    for (const auto& [x, y] : lit) {
      // Works because the letters are solid rectangles that do not touch: only the top-left pixel
      // has nothing lit to its left or above it.
      if (!lit.count({x - 1, y}) && !lit.count({x, y - 1})) corners.insert({x, y});
    }
    return corners;
  }
  GraphicsMachine machine_;
};

// Lines lie 30 pixels apart from row 150 on. The empty line draws nothing but still takes its
// step, so the third line lands on 210 and the last on 240.
TEST_F(MessagePage, LinesGoDownThePageUnseenUntilRevealed) {
  settings.message_background = false;
  OpenMessagePage(150, 30);
  EXPECT_EQ(XRes(), 640);
  EXPECT_EQ(YRes(), 480);
  MessageLine("A");
  MessageLine("");
  MessageLine("\x8E");  // A with diaeresis, folded to A
  MessageLineLeft("A");
  // Centred at 320 - 4 div 2; the left line from x = 20.
  EXPECT_EQ(GlyphCorners(), (Points{{318, 150}, {318, 210}, {20, 240}}));
  for (int index = 0; index < 256; ++index) {
    // Starting from 1 shows that the zeros come from the palette itself. With every colour black,
    // the lettering is already in video memory but cannot be seen.
    uint8_t red = 1, green = 1, blue = 1;
    machine_.harness().Palette(static_cast<uint8_t>(index), red, green, blue);
    EXPECT_EQ(red + green + blue, 0) << index;
  }
  RevealMessagePage();
  for (const int index : {0, 3, 4, 101, 255}) {
    uint8_t red = 0, green = 0, blue = 0;
    machine_.harness().Palette(static_cast<uint8_t>(index), red, green, blue);
    // The palette registers hold 6 bits, so grey 101 becomes 25 and 255 becomes 63.
    EXPECT_EQ(red, index / 4);
    EXPECT_EQ(green, index / 4);
    EXPECT_EQ(blue, index / 4);
  }
  CloseMessagePage();
  EXPECT_EQ(VideoGetMode(), 3);
}

// Each source pixel becomes a block of 2 by 2: itself, then averages with its right, lower and all
// three neighbours, rounded down. At the top left the sources are 0, 3, 2 and 5, which gives 0, 1,
// 1 and 2.
TEST_F(MessagePage, BackgroundIsDoubledWithInBetweenPixelsAveraged) {
  settings.message_background = true;
  OpenMessagePage(100, 20);
  for (int r = 0; r < 240; r += 17) {
    const int below = r + 1 < 240 ? r + 1 : r;  // the last row pairs with itself
    for (int c = 0; c < 319; c += 13) {
      const int a = BackgroundAt(c, r), a_next = BackgroundAt(c + 1, r);
      const int b = BackgroundAt(c, below), b_next = BackgroundAt(c + 1, below);
      EXPECT_EQ(machine_.Pixel(2 * c, 2 * r), a);
      EXPECT_EQ(machine_.Pixel(2 * c + 1, 2 * r), (a + a_next) / 2);
      EXPECT_EQ(machine_.Pixel(2 * c, 2 * r + 1), (a + b) / 2);
      EXPECT_EQ(machine_.Pixel(2 * c + 1, 2 * r + 1), (a + a_next + b + b_next) / 4);
    }
  }
  EXPECT_EQ(machine_.Pixel(0, 479), BackgroundAt(0, 239));
  // Source column 319 has no right neighbour to average with, and the last two screen columns stay
  // black.
  for (int y = 0; y < 480; ++y) {
    EXPECT_EQ(machine_.Pixel(638, y), 0);
    EXPECT_EQ(machine_.Pixel(639, y), 0);
  }
}

TEST_F(MessagePage, AShortBackgroundStopsTheProgram) {
  settings.message_background = true;
  std::vector<Bytes> items(3);
  // The header promises 240 rows but the data ends after 239.
  items[2] = picture_writer::RawGfx(320, 240, Bytes(320 * 239, 1), nullptr);
  // The pack opened in SetUp is closed before its file is replaced.
  OrbandelPack.Done();
  machine_.WritePack("ORBANDEL.PAK", items);
  OrbandelPack.Init("C:\\ORBANDEL.PAK");
  EXPECT_TRUE(machine_.StopsProgram([] { OpenMessagePage(100, 20); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TShowGraphics: Graphics file is shorter than its header says "
            "(C:\\ORBANDEL.PAK item 3)!");
}

TEST_F(MessagePage, TilesCoverTheScreenCroppedAtTheEdges) {
  TGrafDesktop desktop;
  desktop.Init(kSelector640x480, true);
  TilePicture(0, 0, 640, 480, 9, Halved);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Stops at the first wrong pixel, which spares a failure message for each of the 307,200.
      ASSERT_EQ(machine_.Pixel(x, y), Halved(TileAt(x % kTileWidth, y % kTileHeight)))
          << x << "," << y;
    }
  }
  EXPECT_TRUE(machine_.NothingBeyondTheScreen());
  // The crop and ownership settings are shared by later pictures, so tiling must leave them at
  // their usual values.
  EXPECT_EQ(GfxCropRight, 0);
  EXPECT_EQ(GfxCropBottom, 0);
  EXPECT_TRUE(GfxOwnsFile);
}

TEST_F(MessagePage, TilesStayInsideTheirRectangle) {
  TGrafDesktop desktop;
  desktop.Init(kSelector640x480, true);
  // The last two numbers are the right and bottom ends, not sizes: the area is 220 by 80 pixels,
  // and tiling starts at its own corner. Setting the lowest bit makes every tile pixel non-zero,
  // so it differs from the untouched 0 outside.
  TilePicture(30, 20, 250, 100, 9, [](uint8_t index) { return static_cast<uint8_t>(index | 1); });
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 30 && x < 250 && y >= 20 && y < 100;
      const int expected = inside ? (TileAt((x - 30) % kTileWidth, (y - 20) % kTileHeight) | 1) : 0;
      ASSERT_EQ(machine_.Pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(MessagePage, ABrokenTileStopsTheProgram) {
  TGrafDesktop desktop;
  desktop.Init(kSelector640x480, true);
  EXPECT_TRUE(machine_.StopsProgram([] { TilePicture(0, 0, 640, 480, 4, Halved); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TShowGraphics: Graphics file is shorter than its header says "
            "(C:\\ORBANDEL.PAK item 4)!");
}

}  // namespace
