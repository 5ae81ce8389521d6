// Style lettering: glyph placement, spaces, missing glyphs, widths, blends
// and glyphs that do not fit their pack.
#include "graphics/lettering.h"

#include <gtest/gtest.h>

#include "graphics/pictures.h"
#include "tests/graphics/graphics_fixture.h"
#include "tools/packbuilder/packbuilder.h"

namespace {

using graphics_test::GraphicsMachine;
using graphics_test::Points;
using picture_writer::Bytes;

// Glyphs: 'A' 5x2 of 100, 'B' 3x2 with 150, 0, 80 on top, 'e' 2x1 of 30,
// 'j' 7 wide, the space 4 wide (both blank); nothing else.
std::vector<Bytes> GlyphItems() {
  std::vector<Bytes> items(256);
  items['A'] = picture_writer::RawGfx(5, 2, Bytes(10, 100), nullptr);
  items['B'] = picture_writer::RawGfx(3, 2, {150, 0, 80, 0, 0, 0}, nullptr);
  items['e'] = picture_writer::RawGfx(2, 1, {30, 30}, nullptr);
  items['j'] = picture_writer::RawGfx(7, 1, Bytes(7, 0), nullptr);
  items[' '] = picture_writer::RawGfx(4, 1, Bytes(4, 0), nullptr);
  return items;
}

class Lettering : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.StartDesktop();
    machine_.WritePack("OLDSTYLE.PAK", GlyphItems());
    machine_.WritePack("NEWSTYLE.PAK", GlyphItems());
    desktop_.Init(kSelector640x480, true);
    OpenStylePack("oldstyle", 1.0);
  }
  void TearDown() override { StylePack.Done(); }
  // The columns of row y lit with their values, from x0 to x1.
  Bytes Row(int x0, int x1, int y) const {
    Bytes values;
    for (int x = x0; x <= x1; ++x) values.push_back(machine_.Pixel(x, y));
    return values;
  }
  GraphicsMachine machine_;
  TGrafDesktop desktop_;
};

TEST_F(Lettering, GlyphsOverlapByTwoPixelsAndOnlyBrighten) {
  DrawStyleText(10, 10, "AB");
  // 'A' at 10..14, 'B' from 10 + 5 - 2 = 13: the brighter value wins.
  EXPECT_EQ(Row(9, 16, 10), (Bytes{0, 100, 100, 100, 150, 100, 80, 0}));
  EXPECT_EQ(Row(9, 16, 11), (Bytes{0, 100, 100, 100, 100, 100, 0, 0}));
}

TEST_F(Lettering, SpacesAdvanceByTheWidthOfJAndMissingGlyphsNotAtAll) {
  DrawStyleText(10, 0, "A A");   // the second 'A' at 10 + 3 + (7 - 2) = 18
  DrawStyleText(10, 20, "AZA");  // no 'Z': the second 'A' at 13
  EXPECT_EQ(Row(10, 23, 0), (Bytes{100, 100, 100, 100, 100, 0, 0, 0, 100, 100, 100, 100, 100, 0}));
  EXPECT_EQ(Row(10, 18, 20), (Bytes{100, 100, 100, 100, 100, 100, 100, 100, 0}));
  const Points before = machine_.LitPixels();
  DrawStyleText(0, 100, "    ");
  EXPECT_EQ(machine_.LitPixels(), before);
}

TEST_F(Lettering, WidthCountsTheSpacesOwnGlyphAndCentresOnIt) {
  EXPECT_EQ(StyleTextWidth("A A"), 4 + 3 + 4);
  EXPECT_EQ(StyleTextWidth("AZ"), 4);
  EXPECT_EQ(StyleTextWidth(""), 0);
  DrawStyleTextCentred(30, "A");  // at 320 - 4 div 2 = 318
  EXPECT_EQ(Row(317, 323, 30), (Bytes{0, 100, 100, 100, 100, 100, 0}));
}

TEST_F(Lettering, AccentedLettersAreDrawnPlain) {
  DrawStyleText(0, 0, "\x82");  // e with an acute accent
  EXPECT_EQ(Row(0, 2, 0), (Bytes{30, 30, 0}));
  EXPECT_EQ(StyleTextWidth("\x82"), 1);
}

TEST_F(Lettering, AFactorScalesTheGlyphUpToWhite) {
  OpenStylePack("newstyle", 1.5);
  SetColor(120);
  HLine(0, 0, 30);
  DrawStyleText(0, 0, "Ae");  // 100 gives 150; 'e' at 3: 30 gives 45, under 120
  EXPECT_EQ(Row(0, 5, 0), (Bytes{150, 150, 150, 150, 150, 120}));
  StyleFactor = 3.0;
  DrawStyleText(0, 1, "A");
  EXPECT_EQ(machine_.Pixel(0, 1), 255);
  EXPECT_EQ(BlendScaledMax(0, 0, 1, 1, 85), 255) << "85 x 3 = 255 is still a level";
}

TEST_F(Lettering, GlyphsThatDoNotFitThePackStopTheProgram) {
  std::vector<Bytes> items = GlyphItems();
  items['B'] = Bytes(items['B'].begin(), items['B'].end() - 1);
  machine_.WritePack("OLDSTYLE.PAK", items);
  // The directory entry of 'A' (item 66) points past the end of the file.
  std::vector<uint8_t> pack = BuildPack(items).bytes;
  const size_t entry = 12 + 4 * (66 - 1);
  pack[entry + 3] = 0x10;
  machine_.WriteFile("FARSTYLE.PAK", pack);

  OpenStylePack("oldstyle", 1.0);
  EXPECT_TRUE(machine_.StopsProgram([] { DrawStyleText(0, 0, "B"); }));
  EXPECT_EQ(
      machine_.LastOutputLine(),
      "MDWVision.TShowGraphics: Graphics file is shorter than its header says (C:\\oldstyle.PAK)!");
  OpenStylePack("farstyle", 1.0);
  EXPECT_TRUE(machine_.StopsProgram([] { DrawStyleText(0, 0, "A"); }));
  EXPECT_EQ(machine_.LastOutputLine(),
            "MDWVision.TShowGraphics: Glyph of character 65 lies outside the style pack "
            "(C:\\farstyle.PAK)!");
}

}  // namespace
