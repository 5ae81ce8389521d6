// The score, piano, scope and deck screens on real modules of 4, 8 and 16
// channels: each mode runs its frames for some seconds of music and keeps up
// with the engine's rows. With ORBANDEL_SCREENSHOT_DIR set, each screen is
// saved there as a PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/deck.h"
#include "display/piano.h"
#include "display/scope.h"
#include "display/score.h"
#include "platform/input/mouse.h"
#include "tests/display/mode_fixture.h"

namespace {

using mode_test::kMillisecond;
using mode_test::kSecond;

const std::filesystem::path kModules = ORBANDEL_MODULES_DIR;

struct ModeCase {
  const char* name;
  void (*start)();
  void (*update)();
  void (*leave)();
};
constexpr ModeCase kModes[] = {
    {"SCORE", ScoreStartMode, ScoreUpdateMode, nullptr},
    {"PIANO", PianoStartMode, PianoUpdateMode, nullptr},
    {"SCOPE", ScopeStartMode, ScopeUpdateMode, ScopeLeaveMode},
    {"DECK", DeckStartMode, DeckUpdateMode, DeckLeaveMode},
};

struct CorpusCase {
  const char* module;
  int channels;
};

class ModesCorpus : public mode_test::ModeTest, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(ModesCorpus, EveryModeFollowsTheMusic) {
  const std::filesystem::path module = kModules / GetParam().module;
  if (!std::filesystem::exists(module)) GTEST_SKIP() << "no " << module;
  const std::string extension = module.extension().string();
  std::filesystem::copy_file(module, HostPath("MODULE" + extension));
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.name);
    ASSERT_EQ(LoadModule("C:\\MODULE" + extension, 0, 0), kLoadOk);
    ASSERT_EQ(GetChannelCount(), GetParam().channels);
    StartPlaying(0xFF, 127, 1);
    mode.start();
    // Some time into the song, and the deck's pointer over its stop button.
    MouseSetPosition(static_cast<uint16_t>(2 * (DeckX() + 90)),
                     static_cast<uint16_t>(2 * (DeckY() + 25)));
    Play(15 * kSecond);
    int rows_seen = 0;
    uint8_t row = GetRow();
    const pc::MachineTime start = MachineNow();
    while (MachineNow() - start < 8 * kSecond) {
      mode.update();
      if (GetRow() != row) ++rows_seen;
      row = GetRow();
      Play(kMillisecond);
    }
    EXPECT_GT(rows_seen, 20);
    SaveScreenshot(std::string(mode.name) + "-" + module.stem().string());
    if (mode.leave != nullptr) mode.leave();
    UnloadModule();
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModesCorpus,
                         ::testing::Values(CorpusCase{"tuxtype-data/game2.mod", 4},
                                           CorpusCase{"ironseed-data/COMBAT.MOD", 8},
                                           CorpusCase{"gl-117-data/ambient.s3m", 16}));

}  // namespace
