// The header band, the compact information panel and the quit-armed looks
// on the graphics screens the modes use, read back from video memory and
// the DAC.
#include "display/header_band.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "display/panel_text.h"
#include "graphics/desktop.h"
#include "tests/display/header_band_fixture.h"

namespace {

using header_band_test::GraphicsScreenTest;

struct Resolution {
  uint16_t selector;
  int width;
  int title_x;  // left pixel of the title's first cell: width / 2 - 256 + 9
};
constexpr Resolution kResolutions[] = {{1, 640, 73}, {3, 800, 153}, {5, 1024, 265}};

class HeaderBand : public GraphicsScreenTest {};

TEST_F(HeaderBand, BandAndTitleAtEachResolution) {
  const struct {
    uint8_t header_setting, band, text, shown_band;
  } cases[] = {{0, 80, 0, 80}, {1, 80, 0, 12}, {0, 12, 0, 12},
               {1, 12, 0, 80}, {1, 0, 80, 0},  {1, 7, 63, 7}};
  for (const Resolution& screen : kResolutions) {
    SetScreen(screen.selector);
    ASSERT_EQ(XRes(), screen.width);
    for (const auto& test : cases) {
      SCOPED_TRACE(std::to_string(screen.width) + " band " + std::to_string(test.band) +
                   " setting " + std::to_string(test.header_setting));
      settings.header_colour = test.header_setting;
      PaintScreen(55);
      DrawHeader(test.band, test.text);
      EXPECT_EQ(BankCache, 0);
      EXPECT_EQ(GetColor(), test.text);
      EXPECT_TRUE(OnlyColours(0, 0, screen.width - 1, 19, {test.shown_band, test.text}));
      EXPECT_TRUE(OnlyColours(0, 0, screen.width - 1, 2, {test.shown_band}));
      EXPECT_TRUE(OnlyColours(0, 19, screen.width - 1, 19, {test.shown_band}));
      EXPECT_TRUE(OnlyColours(0, 20, screen.width - 1, 20, {55}));
      EXPECT_EQ(ReadText(screen.title_x - 9, 3, 58, test.text), " " + HeaderTitle() + " ");
    }
  }
}

TEST_F(HeaderBand, NormalHeaderTakesTheSettingsColour) {
  SetScreen(3);
  for (const auto& [setting, band] : {std::pair{0, 80}, std::pair{1, 12}}) {
    settings.header_colour = static_cast<uint8_t>(setting);
    PaintScreen(7);
    DrawNormalHeader();
    EXPECT_EQ(Pixel(0, 0), band) << setting;
    EXPECT_EQ(Pixel(799, 19), band) << setting;
    EXPECT_EQ(ReadText(153, 3, 56, 0), HeaderTitle()) << setting;
  }
}

}  // namespace
