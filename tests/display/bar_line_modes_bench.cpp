// What the bar, line, curve and highline modes cost the processor while a
// corpus module of 16 or 32 channels plays: each iteration is one pass of
// the play loop (the mode's frame, then the keyboard poll) on a headless
// machine whose clock runs in real time on its own thread, as in the player.
// Waits (the retrace, the curves' pause, the idle keyboard poll) give the
// processor up, so the CPU column is the foreground's work per pass and
// core_percent its share of one core at the mode's own pace.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "config/settings.h"
#include "display/gbars.h"
#include "display/hline.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/host/clock_thread.h"
#include "platform/input/keyboard.h"
#include "platform/machine/machine.h"
#include "selector/probe.h"
#include "shell/modes.h"
#include "shell/shell.h"
#include "tests/engine/module_writer.h"

namespace {

const std::filesystem::path kModules = ORBANDEL_MODULES_DIR;
const std::filesystem::path kProgram = ORBANDEL_PROGRAM_DIR;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The player's pieces on a headless real-time machine, the module playing
// in the mode.
class PlayingMode {
 public:
  PlayingMode(const std::string& module, uint8_t mode, uint8_t bars_background) {
    pc::MachineSettings machine_settings;
    machine_settings.front_end = pc::FrontEnd::kHeadless;
    machine_settings.audio_enabled = false;
    machine_settings.drives['C'] = folder_.path().string();
    machine_settings.program_path = (folder_.path() / "ORBANDEL.EXE").string();
    for (const char* pack : {"DESIGN.PAK", "ORBANDEL.PAK"}) {
      std::filesystem::copy_file(kProgram / pack, folder_.path() / pack);
    }
    const std::filesystem::path source = kModules / module;
    const std::string dos_name = "MODULE" + source.extension().string();
    std::filesystem::copy_file(source, folder_.path() / dos_name);
    machine_ = std::make_unique<pc::Machine>(machine_settings);
    clock_ = std::make_unique<pc::host::ClockThread>(*machine_, pc::host::ClockPacing{});
    SetGusPort(machine_settings.card_port);
    SetGusIrq(machine_settings.card_irq);
    SetGusDma(0);
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    shell = ShellState{};
    settings = Settings{};
    settings.bars_background = bars_background;
    ResetHighline();
    loaded_ = LoadModuleTitled("C:\\" + dos_name, 0, 0) == kLoadOk;
    shell.DisplayMode = mode;
    StartShellMode();
    started_ = shell.DisplayMode == mode;
    StartPlaying(0xFF, 127, 1);
    // A second of playing first, so every channel has had its notes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) Pass();
  }
  ~PlayingMode() {
    GbarsLeaveMode();
    UnloadModule();
    OrbandelPack.Done();
    DesignPack.Done();
    clock_->Stop(true);
  }
  bool ready() const { return loaded_ && started_; }
  // One pass of the play loop without its key handling.
  void Pass() {
    UpdateShellMode();
    if (KeyAvailable()) ReadKey();
  }

 private:
  module_writer::TempFolder folder_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::host::ClockThread> clock_;
  bool loaded_ = false;
  bool started_ = false;
};

void BM_ModePass(benchmark::State& state, const char* module, uint8_t mode,
                 uint8_t bars_background) {
  if (!std::filesystem::exists(kModules / module)) return state.SkipWithError("no module");
  if (!std::filesystem::exists(kProgram / "ORBANDEL.PAK")) return state.SkipWithError("no packs");
  PlayingMode playing(module, mode, bars_background);
  if (!playing.ready()) return state.SkipWithError("module did not load or mode did not start");
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = ThreadSeconds();
  for (auto _ : state) playing.Pass();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  state.counters["core_percent"] = 100.0 * (ThreadSeconds() - cpu_start) / wall;
  state.counters["passes_per_s"] = double(state.iterations()) / wall;
  state.SetLabel(module);
}

struct Mode {
  const char* name;
  uint8_t mode;
  uint8_t bars_background;
};

const int registered = [] {
  constexpr Mode kModes[] = {{"BARS_GRAY", BARS, 1},   {"BARS_PATTERN", BARS, 2},
                             {"BARS_FADING", BARS, 3}, {"LINES", LINES, 1},
                             {"GBARS", GBARS, 1},      {"FREQC", FREQC, 1},
                             {"VOLC", VOLC, 1},        {"HLINE", HLINE, 1}};
  for (const char* module : {"gl-117-data/electro.s3m", "rafkill-data/song2.xm"}) {
    for (const Mode& m : kModes) {
      const std::string name =
          std::string(m.name) + "/" + std::filesystem::path(module).stem().string();
      benchmark::RegisterBenchmark(name.c_str(), BM_ModePass, module, m.mode, m.bars_background)
          ->UseRealTime()
          ->MinTime(3.0)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
