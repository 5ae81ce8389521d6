// What one pass of the tracking screen costs: the refresh of a 16-channel
// module's panel and channel rows (every pass of the play loop does it), and
// the same with a new grid line scrolled in (once per engine row).
#include <benchmark/benchmark.h>

#include <memory>

#include "display/norm.h"
#include "engine/engine.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "support/textout.h"
#include "tests/shell/shell_fixture.h"

namespace {

class PlayingScreen {
 public:
  PlayingScreen() {
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.path().string();
    machine_ = std::make_unique<pc::Machine>(settings);
    SetGusPort(settings.card_port);
    SetGusIrq(settings.card_irq);
    SetGusDma(0);
    folder_.Write("BUSY.MOD", module_writer::WriteMod(shell_test::NoteMod(1, 16)));
    loaded_ = LoadModule("C:\\BUSY.MOD", 0, 0) == kLoadOk;
    StartPlaying(0xFF, 127, 1);
    SetNormChannelRows(GetChannelCount());
    NormStartMode();
    machine_->AdvanceBy(500 * pc::kNanosecondsPerMillisecond);
  }
  ~PlayingScreen() { UnloadModule(); }
  bool loaded() const { return loaded_; }
  // Machine time passes until the engine reaches its next row.
  void NextRow() {
    const uint8_t row = GetRow();
    while (GetRow() == row) machine_->AdvanceBy(pc::kNanosecondsPerMillisecond);
  }

 private:
  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
  bool loaded_ = false;
};

void BM_NormRefresh16Channels(benchmark::State& state) {
  PlayingScreen screen;
  if (!screen.loaded()) return state.SkipWithError("module did not load");
  for (auto _ : state) NormUpdateMode();
}
BENCHMARK(BM_NormRefresh16Channels);

void BM_NormRefreshWithNewGridLine(benchmark::State& state) {
  PlayingScreen screen;
  if (!screen.loaded()) return state.SkipWithError("module did not load");
  for (auto _ : state) {
    state.PauseTiming();
    screen.NextRow();
    state.ResumeTiming();
    NormUpdateMode();
  }
}
BENCHMARK(BM_NormRefreshWithNewGridLine);

}  // namespace

BENCHMARK_MAIN();
