// The title screen with its progress strip, the selector colours and the
// selector's text screen.
#include "graphics/title.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "graphics/pictures.h"
#include "platform/board/bios.h"
#include "support/random.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsMachine;
using picture_writer::Bytes;
using picture_writer::PaletteBytes;

// Every test starts from a pack whose pictures are known by value: a flat 10 for the title and
// column-numbered strips. One pixel is then enough to tell which picture was drawn and which
// column it came from.
class Title : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.StartDesktop();
    // Item 1: 640x480 of 10; items 5 and 6: 640x25 strips of column mod 200.
    std::vector<Bytes> items(6);
    items[0] = picture_writer::RawGfx(640, 480, Bytes(640 * 480, 10), &grey_);
    Bytes strip(640 * 25);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i % 640 % 200);
    items[4] = picture_writer::RawGfx(640, 25, strip, &strip_palette_);
    // Item 6 is the same strip with each pixel one higher, which is the offset InvertedColumns
    // takes.
    for (uint8_t& pixel : strip) pixel = static_cast<uint8_t>(pixel + 1);
    items[5] = picture_writer::RawGfx(640, 25, strip, &grey_);
    machine_.WritePack("ORBANDEL.PAK", items);
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
  }
  void TearDown() override { OrbandelPack.Done(); }

  // Columns of the strip (row 470) whose pixel is inverted.
  int InvertedColumns(uint8_t offset) const {
    int inverted = 0;
    for (int x = 0; x < 640; ++x) {
      const uint8_t plain = static_cast<uint8_t>(x % 200 + offset);
      const uint8_t shown = machine_.Pixel(x, 470);
      // An inverted pixel is 255 less the plain one. As 255 is odd, no value is its own inverse,
      // so the two states cannot be confused.
      EXPECT_TRUE(shown == plain || shown == 255 - plain) << x;
      if (shown != plain) {
        // The count so far is also the next column expected. A gap makes x run ahead of it and
        // fails here.
        EXPECT_EQ(x, inverted) << "the inverted columns start at 0 and have no gaps";
        ++inverted;
      }
    }
    return inverted;
  }

  GraphicsMachine machine_;
  const PaletteBytes grey_ = picture_writer::GreyPalette();
  PaletteBytes strip_palette_ = [] {
    PaletteBytes palette{};
    // One value throughout differs from the grey palette, whose entry 7 is 7 div 4 = 1, so a
    // single entry shows whose palette was loaded.
    palette.fill(21);
    return palette;
  }();
};

TEST_F(Title, TitlePictureWithTheStripAlongTheBottom) {
  TitleScreen(true);
  EXPECT_EQ(XRes(), 640);
  EXPECT_EQ(machine_.Pixel(0, 0), 10);
  // The strip is 25 rows high and starts at 480 - 25 = 455, so row 454 is the last of the title
  // picture.
  EXPECT_EQ(machine_.Pixel(639, 454), 10);
  EXPECT_EQ(machine_.Pixel(199, 455), 199);
  EXPECT_EQ(machine_.Pixel(200, 479), 0);
  uint8_t red = 0, green = 0, blue = 0;
  machine_.harness().Palette(7, red, green, blue);
  EXPECT_EQ(red, 21) << "the strip brings the palette";
  EXPECT_EQ(InvertedColumns(0), 0);
  EXPECT_EQ(TitleProgressShown(), 0.0);
  EXPECT_TRUE(GfxOwnsFile);

  TitleScreen(false, kTitleStripBatchAdd);
  // Column 199 holds 199 in item 5 and 200 in item 6, so this value shows that the second strip
  // was chosen.
  EXPECT_EQ(machine_.Pixel(199, 455), 200);
}

TEST_F(Title, ProgressInvertsTheStripAndNeverMovesBack) {
  TitleScreen(true);
  TitleProgress(50, 100);
  // Half of 640 columns. Inverting a column twice would bring its plain pixel back, so each later
  // call may touch only columns that are not yet inverted.
  EXPECT_EQ(InvertedColumns(0), 320);
  TitleProgress(40, 100);
  EXPECT_EQ(InvertedColumns(0), 320);
  EXPECT_EQ(TitleProgressShown(), 50.0);
  TitleProgress(1, 3);  // 33.3 per cent: behind, nothing happens
  EXPECT_EQ(InvertedColumns(0), 320);
  TitleProgress(2, 3);  // 66.7 per cent: columns 320 to round(426.7) - 1
  EXPECT_EQ(InvertedColumns(0), 427);
  TitleProgress(0, 0);  // nothing to do counts as done
  EXPECT_EQ(InvertedColumns(0), 640);
  // A count far above the total is held at the full width and inverts nothing again.
  TitleProgress(5000, 1);
  EXPECT_EQ(InvertedColumns(0), 640);
  EXPECT_TRUE(machine_.NothingBeyondTheScreen());
}

TEST_F(Title, SchemeColourTintsBySelectorColour) {
  struct Case {
    uint8_t colour;
    std::array<uint8_t, 9> expected;  // entries 58, 3, 59
  };
  // Colour 1 leaves the values as given. Colour 2 lowers green, 40 to 33 and 50 to 42, and colour
  // 3 does the same to blue. Colour 4 moves the strong value to red and gives green and blue an
  // equal, lower one.
  const Case cases[] = {
      {1, {0, 40, 40, 0, 50, 50, 0, 60, 60}},
      {2, {0, 33, 40, 0, 42, 50, 0, 50, 60}},
      {3, {0, 40, 33, 0, 50, 42, 0, 60, 50}},
      {4, {40, 24, 24, 50, 29, 29, 60, 35, 35}},
  };
  for (const Case& c : cases) {
    settings.file_selector_colour = c.colour;
    SchemeColour(58, 0, 40, 40);
    SchemeColour(3, 0, 50, 50);
    SchemeColour(59, 0, 60, 60);
    std::array<uint8_t, 9> shown{};
    for (size_t i = 0; i < 3; ++i) {
      machine_.harness().Palette(std::array<uint8_t, 3>{58, 3, 59}[i], shown[i * 3],
                                 shown[i * 3 + 1], shown[i * 3 + 2]);
    }
    EXPECT_EQ(shown, c.expected) << int{c.colour};
  }
  // The settings are global, so the defaults are put back for the tests that follow.
  settings = Settings{};
}

TEST_F(Title, SelectorTextScreenIsFiftyRowsWithoutCursorOrBlink) {
  TitleScreen(true);
  settings.file_selector_colour_random = true;
  // A fixed seed makes the random colour the same on each run; the test still asks only for the
  // range 1 to 3.
  SetRandomSeed(12345);
  SelectorTextScreen();
  EXPECT_EQ(VideoGetMode(), 3);
  // The BIOS data area stores the number of rows less one, so 49 stands for 50 rows.
  EXPECT_EQ(pc::BdaRead8(pc::bda::kRowsMinusOne), 49);
  // The high byte of the cursor shape is its first scan line, and bit 5 of that byte switches the
  // cursor off.
  EXPECT_TRUE(pc::BdaRead16(pc::bda::kCursorShape) & 0x2000) << "cursor hidden";
  EXPECT_EQ(pc::BdaRead8(0x65) & 0x20, 0) << "blinking off";
  EXPECT_GE(settings.file_selector_colour, 1);
  EXPECT_LE(settings.file_selector_colour, 3) << "never PINK";
  settings = Settings{};
}

}  // namespace
