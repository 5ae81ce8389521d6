// The information screens on the headless machine: the help page's two
// columns as drawn, and what the program page finds on the machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "info/help_page.h"
#include "info/program_info.h"
#include "packs/pack.h"
#include "tests/selector/selector_fixture.h"

namespace {

bool LitIn(const ScreenPixels& screen, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (PixelAt(screen, x, y) != 0) return true;
    }
  }
  return false;
}

class InfoScreensTest : public SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    settings.message_background = false;
  }
  void TearDown() override {
    StylePack.Done();
    settings = Settings{};
  }
  // The width of a glyph of the new style, read from its pack item's header.
  uint16_t NewStyleGlyphWidth(char character) {
    uint16_t width = 0;
    harness().Run([&] {
      TPack pack;
      pack.Init(ProgramDir() + "NEWSTYLE.PAK");
      std::array<uint8_t, 14> header{};
      if (ReadPackBytes(pack, static_cast<uint8_t>(character) + 1, 0, header)) {
        width = GfxHeaderSize(header).width;
      }
      pack.Done();
      return 0;
    });
    return width;
  }
};

TEST_F(InfoScreensTest, HelpPageColumnsStartAtTheTopSideBySide) {
  const uint16_t space = NewStyleGlyphWidth('j');
  ASSERT_GT(space, 2);
  // Seventy blanks, each the width of "j" less the two pixels glyphs overlap.
  const int right = 20 + 70 * (space - 2);
  harness().Run([] {
    ShowMessagePage(HelpPage());
    return 0;
  });
  const ScreenPixels screen = CaptureScreen(harness());
  ASSERT_FALSE(screen.empty());
  const auto band = [](int line) { return 20 + 15 * line; };
  // Line 0: "General Keys:" from x = 20 and "Mode Selection Keys:" from the
  // indent, with nothing in between.
  EXPECT_TRUE(LitIn(screen, 20, 40, band(0), band(1)));
  EXPECT_FALSE(LitIn(screen, 0, 20, band(0), band(30)));
  EXPECT_FALSE(LitIn(screen, right - 60, right, band(0), band(1)));
  EXPECT_TRUE(LitIn(screen, right, right + 20, band(0), band(1)));
  // The right column's last line is its 27th; the left one goes on to 30.
  EXPECT_TRUE(LitIn(screen, right + 40, 640, band(26), band(27)));
  EXPECT_FALSE(LitIn(screen, right + 40, 640, band(27), band(30)));
  EXPECT_TRUE(LitIn(screen, 20, 60, band(29), band(30)));
  EXPECT_FALSE(LitIn(screen, 0, 640, band(30), 480));
}

TEST_F(InfoScreensTest, ProgramFactsOfThisMachine) {
  ProgramFacts facts;
  uint16_t width_after = 0;
  harness().Run([&] {
    TGrafDesktop desktop;
    desktop.Init(kSelector640x480, true);
    facts = ReadProgramFacts();
    width_after = XRes();
    return 0;
  });
  // The largest mode was asked about, and the current one is described again.
  EXPECT_GT(facts.max_width, 640);
  EXPECT_EQ(width_after, 640);
  // 640 KiB of base memory and the XMS size (64 MiB, at most 65535 KiB in the CMOS).
  EXPECT_EQ(facts.cmos_kilobytes, 640u + 65535u);
  EXPECT_FALSE(facts.video_oem.empty());
  ASSERT_EQ(facts.drives.size(), 1u);
  EXPECT_EQ(facts.drives[0].letter, 'C');
  EXPECT_EQ(facts.drives[0].megabytes, std::filesystem::space(Host("")).capacity / 1048576);
}

TEST_F(InfoScreensTest, SixHardDisksListFourThenDotsAndTotalAll) {
  for (const char letter : {'D', 'E', 'F', 'G', 'H'}) {
    MakeFolder(std::string("DRIVE") + letter);
    settings_.drives[letter] = Host(std::string("DRIVE") + letter).string();
  }
  StartMachine();
  std::string line;
  harness().Run([&] {
    line = DrivesLine(LocalHardDisks());
    return 0;
  });
  const uint64_t megabytes = std::filesystem::space(Host("")).capacity / 1048576;
  const std::string size = std::to_string(megabytes) + "M";
  char total[32];
  std::snprintf(total, sizeof total, "%.1f", static_cast<double>(megabytes * 6) / 1024.0);
  EXPECT_EQ(line, "C: " + size + ", D: " + size + ", E: " + size + ", F: " + size +
                      ", ..., Total: " + total + "G");
}

}  // namespace
