// The score, piano, scope and deck screens on real modules of 4, 8 and 16
// channels: each mode runs its frames for some seconds of music and keeps up
// with the engine's rows, with the author and playing time from module
// probing as in the player. With ORBANDEL_SCREENSHOT_DIR set, each screen is
// saved there as a PNG (the deck's also with its stop button held down).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "config/settings.h"
#include "display/deck.h"
#include "display/piano.h"
#include "display/scope.h"
#include "display/score.h"
#include "platform/input/mouse.h"
#include "selector/probe.h"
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
  uint8_t madness_level;  // of the score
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
    settings.plasma = true;
    settings.madness_level = GetParam().madness_level;
    SetModuleFactSources({[] { return FindAuthor(); }, PlayingTime});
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
    const std::string shot = std::string(mode.name) + "-" + module.stem().string();
    SaveScreenshot(shot);
    if (mode.update == DeckUpdateMode) {
      // The stop button held down, seen while the deck waits for its release.
      struct Shot : pc::ClockClient {
        std::function<void()> take;
        void OnClockEvent(uint32_t) override { take(); }
      } pressed;
      pressed.take = [&] { SaveScreenshot(shot + "-pressed"); };
      const pc::MachineTime now = MachineNow();
      mode_test::MouseScript mouse(harness().machine(), {{now + 5 * kMillisecond, 0, 0, 1},
                                                         {now + 200 * kMillisecond, 0, 0, 0}});
      harness().machine().clock().Schedule(now + 100 * kMillisecond, pressed, 0);
      while (MachineNow() < now + 300 * kMillisecond) mode.update();
    }
    if (mode.leave != nullptr) mode.leave();
    settings = Settings{};
    UnloadModule();
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModesCorpus,
                         ::testing::Values(CorpusCase{"tuxtype-data/game2.mod", 4, 0},
                                           CorpusCase{"ironseed-data/COMBAT.MOD", 8, 1},
                                           CorpusCase{"gl-117-data/ambient.s3m", 16, 2}));

}  // namespace
