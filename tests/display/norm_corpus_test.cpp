// The NORM screen on real modules: a MOD, an S3M and XMs of 8 to 32
// channels play for a while; after every pass the grid's newest line is the
// engine's row and the panel shows its order and row; a screenshot of the
// screen is its 8000 bytes. With ORBANDEL_SCREENSHOT_DIR set, each module's
// screen is saved there as a PNG and as its .RIP screenshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/norm.h"
#include "engine/engine.h"
#include "shell/screenshot.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell_test::kMillisecond;
using shell_test::kSecond;

const std::filesystem::path kModules = ORBANDEL_MODULES_DIR;

std::string Printf(const char* format, int a, int b = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

class NormCorpus : public shell_test::ShellTest,
                   public ::testing::WithParamInterface<const char*> {};

TEST_P(NormCorpus, GridFollowsTheEngine) {
  const std::filesystem::path module = kModules / GetParam();
  if (!std::filesystem::exists(module)) GTEST_SKIP() << "no " << module;
  const std::string name = module.filename().string();
  std::filesystem::copy_file(module, HostPath("MODULE" + module.extension().string()));
  ASSERT_EQ(LoadModule("C:\\MODULE" + module.extension().string(), 0, 0), kLoadOk);
  StartPlaying(0xFF, 127, 1);
  SetNormChannelRows(GetChannelCount());
  NormStartMode();
  const int channel_rows = GetChannelCount() < 16 ? GetChannelCount() : 16;
  ASSERT_EQ(NormChannelRows(), channel_rows);
  int row_changes = 0;
  uint8_t row = GetRow();
  for (pc::MachineTime time = 0; time < 12 * kSecond; time += 4 * kMillisecond) {
    Play(4 * kMillisecond);
    NormUpdateMode();
    if (GetRow() != row) ++row_changes;
    row = GetRow();
    ASSERT_EQ(harness().TextRow(47).substr(1, 2), Printf("%02X", row)) << time;
    ASSERT_EQ(harness().TextRow(4).substr(37, 7),
              Printf("%03d/%03d", row, GetPatternRows(GetOrder()) - 1));
  }
  EXPECT_GT(row_changes, 40);
  // The second separator closes the channel rows.
  EXPECT_EQ(harness().TextCharacter(6 + channel_rows, 0), 0xC3);
  // Ctrl+F1 on this screen gives its 8000 bytes.
  shell.DisplayMode = NORM;
  ASSERT_EQ(TakeScreenshot(), "NORM000.RIP");
  ASSERT_EQ(std::filesystem::file_size(HostPath("NORM000.RIP")), 8000u);
  if (const char* folder = std::getenv("ORBANDEL_SCREENSHOT_DIR")) {
    EXPECT_TRUE(harness().SaveScreenshot(std::string(folder) + "/NORM-" + name + ".png"));
    std::filesystem::copy_file(HostPath("NORM000.RIP"), std::string(folder) + "/" + name + ".RIP",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, NormCorpus,
                         ::testing::Values("tecnoballz-data/area1-game.mod", "bb/bb2.s3m",
                                           "heroes-sound-tracks/heroes03.xm",
                                           "pekka-kana-2-data/song13.xm", "rafkill-data/song2.xm"));

}  // namespace
