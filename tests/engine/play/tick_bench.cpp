// How long the interrupt's heavy work takes: one sequencer tick for 32
// channels with vibrato, volume slides and new notes, and the two commit
// halves that write the card's voices. The timer interval it must fit in is
// 0.8 ms (1250 Hz).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/card_output.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"
#include "tests/engine/module_writer.h"

namespace {

module_writer::Bytes BusyModule() {
  module_writer::ModSong song;
  song.channels = 32;
  song.signature = "32CH";
  module_writer::ModSample sample;
  sample.data.assign(4000, 30);
  sample.loop_length_words = 2000;
  song.samples.push_back(sample);
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < 32; ++ch) {
      const uint16_t period = static_cast<uint16_t>(row % 4 == 0 ? 428 - ch * 4 : 0);
      const uint8_t effect = (ch % 3 == 0) ? 0x4 : (ch % 3 == 1) ? 0xA : 0x0;
      const uint8_t parameter = (ch % 3 == 0) ? 0x46 : (ch % 3 == 1) ? 0x01 : 0x37;
      song.At(0, row, ch) = {period, static_cast<uint8_t>(period ? 1 : 0), effect, parameter};
    }
  }
  return module_writer::WriteMod(song);
}

void BM_TickAndCommit32Channels(benchmark::State& state) {
  module_writer::TempFolder folder;
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.drives['C'] = folder.path().string();
  auto machine = std::make_unique<pc::Machine>(settings);
  SetGusPort(settings.card_port);
  SetGusIrq(settings.card_irq);
  SetGusDma(0);
  folder.Write("BUSY.MOD", BusyModule());
  if (LoadModule("C:\\BUSY.MOD", 0, 0) != kLoadOk) {
    state.SkipWithError("module did not load");
    return;
  }
  StartPlaying(0xFF, 127, 1);
  for (auto _ : state) {
    engine::ProcessTick();
    engine::CommitRampDown();
    engine::CommitVoices();
  }
  state.SetItemsProcessed(state.iterations());
  UnloadModule();
}
BENCHMARK(BM_TickAndCommit32Channels);

}  // namespace

BENCHMARK_MAIN();
