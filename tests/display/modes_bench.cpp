// What one frame of the score, piano, scope and deck costs at its own
// resolution while a 16-channel module plays: the score and the piano draw
// once per row of the engine (machine time runs to the next row outside the
// timing), the scope and the deck once per vertical retrace (the wait for it
// is left out: machine time moves on by one retrace outside the timing).
// The module is gl-117-data/ambient.s3m of the corpus (or, when the corpus
// is missing, and for the busiest case, a 16-channel module with a note on
// every channel every fourth row, all 16 voices always playing). The author
// and playing time come from module probing, as in the player.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "display/deck.h"
#include "display/module_facts.h"
#include "display/piano.h"
#include "display/scope.h"
#include "display/score.h"
#include "engine/engine.h"
#include "graphics/cursor.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "selector/probe.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr pc::MachineTime kMillisecond = pc::kNanosecondsPerMillisecond;
// The VGA's vertical retrace comes about 70 times a second.
constexpr pc::MachineTime kRetrace = pc::kNanosecondsPerSecond / 70;

enum class Module { kCorpus, kEveryChannel };

class PlayingModule {
 public:
  explicit PlayingModule(Module which) {
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.path().string();
    settings.program_path = (folder_.path() / "ORBANDEL.EXE").string();
    for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
      std::filesystem::copy_file(std::filesystem::path(ORBANDEL_PROGRAM_DIR) / pack,
                                 folder_.path() / pack);
    }
    const std::filesystem::path corpus =
        std::filesystem::path(ORBANDEL_MODULES_DIR) / "gl-117-data/ambient.s3m";
    std::string name = "BUSY.S3M";
    if (which == Module::kCorpus && std::filesystem::exists(corpus)) {
      std::filesystem::copy_file(corpus, folder_.path() / name);
    } else {
      name = "BUSY.MOD";
      folder_.Write(name, module_writer::WriteMod(shell_test::NoteMod(1, 16)));
    }
    machine_ = std::make_unique<pc::Machine>(settings);
    SetGusPort(settings.card_port);
    SetGusIrq(settings.card_irq);
    SetGusDma(0);
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    MouseStart();
    MouseReset();
    OpenStylePack("oldstyle", 1.0);
    loaded_ = LoadModule("C:\\" + name, 0, 0) == kLoadOk && GetChannelCount() == 16;
    SetModuleFactSources({[] { return FindAuthor(); }, PlayingTime});
    StartPlaying(0xFF, 127, 1);
    machine_->AdvanceBy(2000 * kMillisecond);
  }
  ~PlayingModule() {
    HideCursor();
    UnloadModule();
    SetModuleFactSources({});
  }
  bool loaded() const { return loaded_; }
  void Advance(pc::MachineTime duration) { machine_->AdvanceBy(duration); }
  // Machine time passes until the engine reaches its next row.
  void NextRow() {
    const uint8_t row = GetRow();
    while (GetRow() == row) machine_->AdvanceBy(kMillisecond / 4);
  }

 private:
  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
  bool loaded_ = false;
};

// Rows per second of the module as it plays now.
double RowsPerSecond() { return GetTempo() * 2.0 / 5.0 / GetSpeed(); }

Module Which(const benchmark::State& state) {
  return state.range(0) == 0 ? Module::kCorpus : Module::kEveryChannel;
}

void PerRowFrames(benchmark::State& state, void (*start)(), void (*update)()) {
  PlayingModule module(Which(state));
  if (!module.loaded()) return state.SkipWithError("the 16-channel module did not load");
  start();
  for (auto _ : state) {
    state.PauseTiming();
    module.NextRow();
    state.ResumeTiming();
    update();
  }
  state.counters["rows_per_second"] = RowsPerSecond();
}

void PerRetraceFrames(benchmark::State& state, void (*start)(), void (*frame)(), void (*leave)()) {
  PlayingModule module(Which(state));
  if (!module.loaded()) return state.SkipWithError("the 16-channel module did not load");
  start();
  for (auto _ : state) {
    state.PauseTiming();
    module.Advance(kRetrace);
    state.ResumeTiming();
    frame();
  }
  state.counters["frames_per_second"] = 70;
  leave();
}

void BM_ScoreRow1024x768(benchmark::State& state) {
  PerRowFrames(state, ScoreStartMode, ScoreUpdateMode);
}
BENCHMARK(BM_ScoreRow1024x768)->ArgName("every_channel")->Arg(0)->Arg(1);

void BM_PianoRow1024x768(benchmark::State& state) {
  PerRowFrames(state, PianoStartMode, PianoUpdateMode);
}
BENCHMARK(BM_PianoRow1024x768)->ArgName("every_channel")->Arg(0)->Arg(1);

void BM_ScopeFrame640x480(benchmark::State& state) {
  PerRetraceFrames(state, ScopeStartMode, ScopeFrame, ScopeLeaveMode);
}
BENCHMARK(BM_ScopeFrame640x480)->ArgName("every_channel")->Arg(0)->Arg(1);

void BM_DeckFrame800x600(benchmark::State& state) {
  PerRetraceFrames(state, DeckStartMode, DeckFrame, DeckLeaveMode);
}
BENCHMARK(BM_DeckFrame800x600)->ArgName("every_channel")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
