// What the desktop costs at 1024x768: a full-screen clear, 1,000 lines, a
// screen of 9-pixel text, a 640x480 picture, and a fade (whose machine time
// passes on the retrace while the host processor sleeps).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "platform/machine/memory.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "tests/graphics/picture_writer.h"

namespace {

// A headless machine with DESIGN.PAK and ORBANDEL.PAK (item 1: a 640x480
// raw picture) in a temporary drive C:, the desktop at 1024x768.
class BenchScreen {
 public:
  // The steps depend on each other: the harness provides the ROM font, the font goes into
  // DESIGN.PAK, and both packs are on drive C: before the desktop starts.
  BenchScreen()
      : folder_(std::filesystem::temp_directory_path() /
                ("orbandel_graphics_bench_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    pc::MachineSettings settings = pc::SteppedSettings({.card_installed = false});
    settings.drives['C'] = folder_.string();
    settings.program_path = (folder_ / "ORBANDEL.EXE").string();
    harness_ = std::make_unique<pc::Harness>(settings);
    picture_writer::FontBytes font{};
    const VideoFarPointer rom = VideoRomFont(16);
    for (size_t i = 0; i < font.size(); ++i)
      font[i] = *FarPtr(rom.segment, static_cast<uint16_t>(rom.offset + i));
    picture_writer::WritePack((folder_ / "DESIGN.PAK").string(),
                              picture_writer::DesignPackItems(font));
    picture_writer::WritePack((folder_ / "ORBANDEL.PAK").string(),
                              picture_writer::OrbandelPackItems());
    StartGraphicsDesktop();
    LoadFont(3, DesktopFont);
    SetFont(&DesktopFont);
    OrbandelPack.Init("C:\\ORBANDEL.PAK");
    desktop_.Init(kSelector1024x768, true);
  }
  ~BenchScreen() {
    OrbandelPack.Done();
    DesignPack.Done();
    // Reset by hand because the member's own destructor would run after this body, when remove_all
    // had already taken the machine's drive away.
    harness_.reset();
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<pc::Harness> harness_;
  TGrafDesktop desktop_;
};

void BM_ClearScreen(benchmark::State& state) {
  BenchScreen screen;
  uint16_t colour = 0;
  for (auto _ : state) {
    // A new colour each pass keeps the lines from rewriting the values already on the screen; the
    // counter wraps from 65535 to 0.
    SetColor(colour++);
    for (int16_t y = 0; y < 768; ++y) HLine(0, y, 1023);
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_ClearScreen);

void BM_Lines1000(benchmark::State& state) {
  BenchScreen screen;
  // The fixed seed gives the same sequence in every run, so timings compare; it carries on across
  // passes, so they draw different lines.
  uint32_t seed = 1;
  auto next = [&seed](int range) {
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat quickly, so
    // eight are shifted out: seed 1 becomes 1103527590, and next(1024) gives 638.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (auto _ : state) {
    for (int line = 0; line < 1000; ++line) {
      SetColor(static_cast<uint16_t>(line));
      Line(next(1024), next(768), next(1024), next(768));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Lines1000);

void BM_TextScreen(benchmark::State& state) {
  BenchScreen screen;
  // 113 cells of 9 pixels across, 48 rows of 16: the whole screen.
  std::string row(113, ' ');
  // Characters run from 33 to 126 and start over at the 95th cell, so no cell is a space.
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<char>(33 + i % 94);
  for (auto _ : state) {
    for (int16_t y = 0; y < 48; ++y) DrawText(-9, static_cast<int16_t>(y * 16), row);
  }
  state.SetItemsProcessed(state.iterations() * 113 * 48);
}
BENCHMARK(BM_TextScreen);

void BM_Picture640x480(benchmark::State& state) {
  BenchScreen screen;
  TShowGraphics pictures;
  for (auto _ : state) {
    // The picture comes from the pack item, as the set-up writes no ORBANDEL.GFX to the folder;
    // selecting the item and going back are part of the timed work.
    UsePackItem(1);
    pictures.ShowGfx("C:\\ORBANDEL.GFX", kCentred, kCentred, true);
    UseOwnFiles();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_Picture640x480);

void BM_FadeOutAndIn(benchmark::State& state) {
  BenchScreen screen;
  Palette full{};
  full.fill(63);
  // The benchmark's own clock measures the host, so machine time is summed separately;
  // kAvgIterations then divides it into milliseconds for one fade in and out.
  double machine_ms = 0;
  for (auto _ : state) {
    const pc::MachineTime start = MachineNow();
    FadeIn(full);
    FadeOut();
    machine_ms += static_cast<double>(MachineNow() - start) / pc::kNanosecondsPerMillisecond;
  }
  state.counters["machine_ms"] = benchmark::Counter(machine_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FadeOutAndIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
