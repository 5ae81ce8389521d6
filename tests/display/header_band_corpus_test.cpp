// The header band and the information panel over mode-like screens while
// real modules play: after every frame the panel's order, row and pattern
// are the engine's, and the time field its playing seconds. The screens use
// the program's own font from the built DESIGN.PAK (the ROM font when it is
// missing). With ORBANDEL_SCREENSHOT_DIR set, each screen is saved there as
// a PNG, once playing and once quit-armed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "display/header_band.h"
#include "display/module_facts.h"
#include "display/panel_text.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "selector/probe.h"
#include "shell/vga_palette.h"
#include "support/format.h"
#include "tests/display/header_band_fixture.h"

namespace {

using shell_test::kMillisecond;
using shell_test::kSecond;

const std::filesystem::path kModules = ORBANDEL_MODULES_DIR;
const std::filesystem::path kDesignPack =
    std::filesystem::path(ORBANDEL_PROGRAM_DIR) / "DESIGN.PAK";

// A screen as a mode paints it before the panel: selector, the colour of
// every pixel, the label colour and the panel's background; SCORE has the
// band alone (DrawHeader(0, 80) on its paper).
struct Screen {
  const char* name;
  uint16_t selector;
  uint8_t paint, labels, background;
  bool panel;                  // the information panel, else the band alone
  bool band_swap;              // armed look: the band swap, else the red tint
  bool piano_palette;          // entry i := (i, i, i) as PIANO writes it, else the standard one
  uint8_t header_setting = 0;  // 1 RED
};
constexpr Screen kLines640 = {"LINES-640x480", 1, 0, 80, 0, true, true, false};
constexpr Screen kLines800 = {"LINES-800x600", 3, 0, 80, 0, true, true, false};
constexpr Screen kLinesRed800 = {"LINES-RED-800x600", 3, 0, 80, 0, true, true, false, 1};
constexpr Screen kBars800 = {"BARS-800x600", 3, 7, 80, 7, true, true, false};
constexpr Screen kPiano1024 = {"PIANO-1024x768", 5, 255, 0, 63, true, false, true};
constexpr Screen kScore1024 = {"SCORE-1024x768", 5, 80, 0, 80, false, false, false};

struct Case {
  const char* module;
  Screen screen;
};

void PrintTo(const Case& test, std::ostream* out) {
  *out << test.screen.name << " playing " << test.module;
}

std::string Fraction(int value, int last) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d/%03d", value, last);
  return text;
}

class HeaderBandCorpus : public header_band_test::GraphicsScreenTest,
                         public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    GraphicsScreenTest::SetUp();
    if (std::filesystem::exists(kDesignPack)) {
      std::filesystem::copy_file(kDesignPack, HostPath("DESIGN.PAK"));
      StartGraphicsDesktop();
      LoadFont(3, DesktopFont);
    }
    SetModuleFactSources({[] { return FindAuthor(); }, [] { return PlayingTime(); }});
  }
  void TearDown() override {
    SetModuleFactSources({});
    GraphicsScreenTest::TearDown();
  }
  void Save(const std::string& name) {
    if (const char* folder = std::getenv("ORBANDEL_SCREENSHOT_DIR")) {
      EXPECT_TRUE(harness().SaveScreenshot(std::string(folder) + "/" + name + ".png"));
    }
  }
};

TEST_P(HeaderBandCorpus, PanelFollowsThePlayingModule) {
  const Case& test = GetParam();
  const std::filesystem::path module = kModules / test.module;
  if (!std::filesystem::exists(module)) GTEST_SKIP() << "no " << module;
  const std::string dos_name = "MODULE" + UpperText(module.extension().string());
  std::filesystem::copy_file(module, HostPath(dos_name));
  ASSERT_EQ(LoadModuleTitled("C:\\" + dos_name, 0, 0), kLoadOk);
  StartPlaying(0xFF, 127, 1);

  const Screen& screen = test.screen;
  settings.header_colour = screen.header_setting;
  SetScreen(screen.selector);
  PaintScreen(screen.paint);
  // The DAC keeps the low six bits: 63 and 255 both show white.
  if (screen.piano_palette) {
    for (int i = 0; i < 256; ++i) {
      const auto level = static_cast<uint8_t>(i);
      SetPaletteEntry(level, level, level, level);
    }
  }
  const bool panel = screen.panel;
  if (panel) {
    SetColor(screen.labels);
    DrawInfoPanel(screen.background);
    UpdateInfoPanel(true);
  } else {
    DrawHeader(0, 80);
  }
  int row_changes = 0;
  uint8_t row = GetRow();
  for (pc::MachineTime time = 0; time < 8 * kSecond; time += 4 * kMillisecond) {
    Play(4 * kMillisecond);
    if (!panel) continue;
    UpdateInfoPanel(false);
    if (GetRow() != row) ++row_changes;
    row = GetRow();
    ASSERT_EQ(ReadText(324, 80, 7, kPanelValueColour),
              Fraction(row, GetPatternRows(GetOrder()) - 1))
        << time;
    ASSERT_EQ(ReadText(324, 60, 7, kPanelValueColour), Fraction(GetOrder(), GetOrderCount() - 1));
  }
  if (panel) {
    EXPECT_GT(row_changes, 30);
    EXPECT_EQ(ReadText(324, 40, 7, kPanelValueColour),
              Fraction(GetPattern(), GetPatternCount() - 1));
    EXPECT_EQ(ReadText(72, 80, 5, kPanelValueColour), MinSec(GetPlayingSeconds()));
    EXPECT_GE(GetPlayingSeconds(), 7);
  }
  EXPECT_EQ(ReadText(XRes() / 2 - 256 + 9, 3, 56, panel ? screen.background : 80), HeaderTitle());

  const std::string name = std::string(screen.name) + "-" +
                           module.parent_path().filename().string() + "-" +
                           module.filename().string();
  Save(name);
  GetPalette(shell.armed_palette);
  if (screen.band_swap) {
    HeaderSwapArmMode();
    EXPECT_EQ(Pixel(0, 0), screen.header_setting == 1 ? 80 : 12);
  } else {
    RedTintArmMode();
    EXPECT_EQ(PaletteEntry(255), "63,15,15");
  }
  Save(name + "-armed");
}

INSTANTIATE_TEST_SUITE_P(Modules, HeaderBandCorpus,
                         ::testing::Values(Case{"tecnoballz-data/area1-game.mod", kLines640},
                                           Case{"bb/bb2.s3m", kLines800},
                                           Case{"gl-117-data/electro.s3m", kLinesRed800},
                                           Case{"heroes-sound-tracks/heroes03.xm", kBars800},
                                           Case{"pekka-kana-2-data/song13.xm", kPiano1024},
                                           Case{"rafkill-data/song2.xm", kScore1024}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.screen.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
