// What the header band and the information panel cost per frame on the
// 800x600 screen while a 16-channel module plays: the panel's update that
// every frame of BARS, LINES and PIANO runs (with nothing changed, and with
// the row and time changed), its full refresh, and the band itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "display/header_band.h"
#include "display/module_facts.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "tests/display/header_band_fixture.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Sets up a machine with a playing module and a drawn panel, so that a benchmark times just the
// call in its loop. The constructor loads and starts the module before the panel reads its facts.
class PanelScreen {
 public:
  PanelScreen() {
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.path().string();
    machine_ = std::make_unique<pc::Machine>(settings);
    SetGusPort(settings.card_port);
    SetGusIrq(settings.card_irq);
    SetGusDma(0);
    folder_.Write("BUSY.MOD", module_writer::WriteMod(shell_test::NoteMod(2, 16)));
    loaded_ = LoadModule("C:\\BUSY.MOD", 0, 0) == kLoadOk;
    StartPlaying(0xFF, 127, 1);
    // Fixed answers keep the cost of finding the author and the playing time out of the figures.
    SetModuleFactSources({[] { return std::string("Somebody Else"); }, [] { return 154; }});
    desktop_.Init(kSelector800x600, true);
    DesktopFont = header_band_test::RomFont();
    SetColor(80);
    DrawInfoPanel(0);
    UpdateInfoPanel(true);
    machine_->AdvanceBy(500 * pc::kNanosecondsPerMillisecond);
  }
  ~PanelScreen() {
    // The members are still alive here, so the module is unloaded while its machine exists.
    SetModuleFactSources({});
    UnloadModule();
  }
  bool loaded() const { return loaded_; }
  // Steps the machine by a millisecond until the row changes. It needs a playing module, or it
  // would not return, so the benchmarks check loaded() first.
  void NextRow() {
    const uint8_t row = GetRow();
    while (GetRow() == row) machine_->AdvanceBy(pc::kNanosecondsPerMillisecond);
  }

 private:
  // Declared first and so destroyed last: the machine uses this folder as drive C.
  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
  TGrafDesktop desktop_;
  bool loaded_ = false;
};

void BM_PanelUpdateUnchanged(benchmark::State& state) {
  PanelScreen screen;
  if (!screen.loaded()) return state.SkipWithError("module did not load");
  // No machine time passes in the loop, so row and time stand still.
  for (auto _ : state) UpdateInfoPanel(false);
}
BENCHMARK(BM_PanelUpdateUnchanged);

void BM_PanelUpdateOnANewRow(benchmark::State& state) {
  PanelScreen screen;
  if (!screen.loaded()) return state.SkipWithError("module did not load");
  for (auto _ : state) {
    // Running the machine to the next row costs far more than a panel update, so it is kept off
    // the clock.
    state.PauseTiming();
    screen.NextRow();
    state.ResumeTiming();
    UpdateInfoPanel(false);
  }
}
BENCHMARK(BM_PanelUpdateOnANewRow);

void BM_PanelFullRefresh(benchmark::State& state) {
  PanelScreen screen;
  if (!screen.loaded()) return state.SkipWithError("module did not load");
  for (auto _ : state) UpdateInfoPanel(true);
}
BENCHMARK(BM_PanelFullRefresh);

void BM_DrawNormalHeader(benchmark::State& state) {
  PanelScreen screen;
  if (!screen.loaded()) return state.SkipWithError("module did not load");
  for (auto _ : state) DrawNormalHeader();
}
BENCHMARK(BM_DrawNormalHeader);

}  // namespace

BENCHMARK_MAIN();
