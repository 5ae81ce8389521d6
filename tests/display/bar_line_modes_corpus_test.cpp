// The bar, line, curve and highline modes on real modules of 4, 8, 16 and
// 32 channels, started by the shell's mode start and drawn pass after pass
// as the play loop does, with the program's own packs from the build. After
// every frame the screen must show what the engine reports. With
// ORBANDEL_SCREENSHOT_DIR set, each mode's screen is saved there as a PNG.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "display/bars.h"
#include "display/curves.h"
#include "display/gbars.h"
#include "display/hline.h"
#include "display/lines.h"
#include "display/module_facts.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "selector/probe.h"
#include "shell/modes.h"
#include "shell/shell.h"
#include "support/format.h"
#include "tests/display/bar_line_fixture.h"

namespace {

using bar_line_test::kMillisecond;
using bar_line_test::kSecond;

const std::filesystem::path kModules = ORBANDEL_MODULES_DIR;
const std::filesystem::path kProgram = ORBANDEL_PROGRAM_DIR;

struct Case {
  uint8_t mode;
  const char* module;
  uint8_t bars_background = 1;  // barsmode: GRAY, PATTERN or FADING
};

constexpr const char* kBackgroundNames[4] = {"", "GRAY", "PATTERN", "FADING"};

// BARS-PATTERN and the like for the bars' backgrounds, else the mode's name.
std::string ShownName(const Case& test) {
  const std::string mode = ModeHooks(test.mode).name;
  return test.mode == BARS ? mode + "-" + kBackgroundNames[test.bars_background] : mode;
}

void PrintTo(const Case& test, std::ostream* out) {
  *out << ShownName(test) << " playing " << test.module;
}

class BarLineModesCorpus : public bar_line_test::ModeTest,
                           public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    for (const char* pack : {"DESIGN.PAK", "ORBANDEL.PAK"}) {
      if (!std::filesystem::exists(kProgram / pack)) GTEST_SKIP() << "no built " << pack;
      std::filesystem::copy_file(kProgram / pack, HostPath(pack));
    }
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    SetModuleFactSources({[] { return FindAuthor(); }, [] { return PlayingTime(); }});
    ResetHighline();
  }
  void TearDown() override {
    GbarsLeaveMode();
    OrbandelPack.Done();
    SetModuleFactSources({});
    ModeTest::TearDown();
  }

  void CheckBars() {
    const int channels = GetChannelCount();
    for (int j = 0; j < channels; ++j) {
      const BarPlace place = BarLayout(j, channels, XRes());
      const int top = 590 + 1 - 2 * GetChannelLevel(static_cast<uint16_t>(j));
      for (const int x : {place.left, place.left + place.width / 2, place.left + place.width}) {
        for (int y = 462; y <= 590; ++y) {
          const uint8_t pixel = Pixel(x, y);
          const bool on_bar = pixel == 87 || pixel == 8 || pixel == 10;
          ASSERT_EQ(on_bar, y >= top) << "bar " << j << " at " << x << "," << y;
        }
      }
    }
  }
  void CheckLines() {
    for (uint8_t c = 0; c < GetUsedChannelCount(); ++c) {
      if (GetChannelTriggered(c) == 0) continue;
      const int value = 255 - (16 * GetChannelOctave(c) + GetChannelSemitone(c));
      ASSERT_EQ(LinesHistory(c + 1, 2), value) << "channel " << int{c};
      const int x = LinesDashLeft(c + 1);
      if (x + 22 >= XRes()) continue;
      static constexpr uint8_t kNew[3] = {30, 46, 62};
      ASSERT_EQ(Pixel(x + 11, 160 + value), kNew[(c + 1) % 3]) << "channel " << int{c};
    }
  }
  void CheckGbars(const std::vector<uint8_t>& background, bool& boxes_seen) {
    const auto screen = harness().VideoMemory();
    for (size_t i = 0; i < 64000; ++i) {
      if (screen[i] == background[i]) continue;
      boxes_seen = true;
      const uint8_t pixel = screen[i];
      ASSERT_TRUE(pixel == 128 || pixel == 108 || (pixel >= 80 && pixel <= 208 && pixel % 4 == 0))
          << int{pixel} << " at " << i % 320 << "," << i / 320;
    }
  }
  void CheckCurves(int frames_since_start) {
    for (int i = 0; i < GetChannelCount(); ++i) {
      ASSERT_EQ(CurveTraceOf(i).x, 5 * frames_since_start) << "channel " << i;
    }
  }
  // triggered: the channels' note flags as the frame read them, before its
  // retrace wait. With more than 16 points the entries wrap round and a later
  // point may rewrite a line's entry; those are left out.
  void CheckHighline(uint32_t triggered) {
    const uint8_t last = static_cast<uint8_t>(HlinePointCount() - 1);
    for (uint8_t i = 0; i < last; ++i) {
      if ((triggered >> i & 1) == 0) continue;
      const uint8_t entry = HlineLineEntry(i, last);
      bool shared = false;
      for (uint8_t k = i + 1; k < last; ++k) shared = shared || HlineLineEntry(k, last) == entry;
      if (shared) continue;
      ASSERT_EQ(PaletteEntry(entry), "54,55,46") << "point " << int{i};
    }
  }
};

TEST_P(BarLineModesCorpus, ScreenFollowsTheEngine) {
  const Case& test = GetParam();
  const std::filesystem::path module = kModules / test.module;
  if (!std::filesystem::exists(module)) GTEST_SKIP() << "no " << module;
  const std::string dos_name = "MODULE" + UpperText(module.extension().string());
  std::filesystem::copy_file(module, HostPath(dos_name));
  ASSERT_EQ(LoadModuleTitled("C:\\" + dos_name, 0, 0), kLoadOk);
  settings.bars_background = test.bars_background;
  shell.DisplayMode = test.mode;
  StartShellMode();
  ASSERT_EQ(shell.DisplayMode, test.mode);
  StartPlaying(0xFF, 127, 1);

  std::vector<uint8_t> background;
  if (test.mode == GBARS) {
    OrbandelPack.Seekto(4);
    background.resize(64000);
    uint32_t position = 0, read = 0;
    DosSeek(OrbandelPack.PackFile, 14 + 768, kDosSeekCurrent, position);
    DosRead(OrbandelPack.PackFile, background.data(), 64000, read);
  }
  bool boxes_seen = false;
  int frames = 0;
  int curve_frames = 0;
  int lines_row = -1;
  for (pc::MachineTime start = MachineNow(); MachineNow() - start < 12 * kSecond;) {
    uint32_t triggered = 0;
    for (uint8_t ch = 0; ch < 32; ++ch) triggered |= uint32_t{GetChannelTriggered(ch)} << ch;
    UpdateShellMode();
    ++frames;
    switch (test.mode) {
      case BARS:
        if (test.bars_background != 3) CheckBars();
        break;
      case LINES:
        // The lines move on only when the engine is in a new row.
        if (GetRow() != lines_row) CheckLines();
        lines_row = GetRow();
        break;
      case GBARS: CheckGbars(background, boxes_seen); break;
      case FREQC:
      case VOLC:
        curve_frames = CurveTraceOf(0).x == 0 ? 0 : curve_frames + 1;
        CheckCurves(curve_frames);
        break;
      case HLINE: CheckHighline(triggered); break;
    }
    if (HasFatalFailure()) return;
    // The play loop's keyboard poll lets a little machine time pass.
    Play(kMillisecond);
  }
  // Paced by the retrace or the 10 ms pause; LINES returns at once within a row.
  EXPECT_GT(frames, 100);
  if (test.mode != LINES) {
    EXPECT_LT(frames, 12 * 1000 / 10);
  }
  if (test.mode == GBARS) {
    EXPECT_TRUE(boxes_seen);
  }
  if (const char* folder = std::getenv("ORBANDEL_SCREENSHOT_DIR")) {
    const std::string name = ShownName(test) + "-" + module.parent_path().filename().string() +
                             "-" + module.filename().string() + ".png";
    EXPECT_TRUE(harness().SaveScreenshot(std::string(folder) + "/" + name));
  }
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const uint8_t mode : {BARS, LINES, GBARS, FREQC, VOLC, HLINE}) {
    for (const char* module : {"tecnoballz-data/area1-game.mod", "heroes-sound-tracks/heroes03.xm",
                               "gl-117-data/electro.s3m", "rafkill-data/song2.xm"}) {
      cases.push_back({mode, module});
    }
  }
  cases.push_back({BARS, "gl-117-data/electro.s3m", 2});
  cases.push_back({BARS, "heroes-sound-tracks/heroes03.xm", 3});
  cases.push_back({BARS, "rafkill-data/song2.xm", 3});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Modules, BarLineModesCorpus, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name =
                               ShownName(info.param) + "_" +
                               std::filesystem::path(info.param.module).stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
