// A module file through everything that reads one: the selector's header
// titles, LoadModuleTitled (format detection and the MOD, S3M and XM
// loaders, then the title and author rules on the names), the facts the
// database keeps of it, and two seconds of play through the card's timer
// interrupt with the tracking screen's queries, jumping to the next order
// every half second so that more than the first rows are played. The input's
// size picks the rest: odd sizes upload the samples by DMA, the others by
// port writes; with bit 1 set the panning effects are on.
#include <string>

#include "engine/engine.h"
#include "fuzz/fuzz_machine.h"
#include "selector/database.h"
#include "selector/probe.h"

namespace {

constexpr const char* kModulePath = "C:\\FUZZ.MOD";
constexpr pc::MachineTime kPlayTime = 2 * pc::kNanosecondsPerSecond;
constexpr pc::MachineTime kOrderTime = pc::kNanosecondsPerSecond / 2;

// What the tracking screen asks every frame.
void QueryDisplay() {
  volatile unsigned sink = GetRow() + GetOrder() + GetPattern() + GetSpeed() + GetTempo() +
                           GetGlobalVolume() + GetPlayingSeconds() + GetLoopCount();
  for (uint16_t ch = 0; ch < 32; ++ch) {
    sink = sink + GetChannelSemitone(ch) + GetChannelOctave(ch) + GetChannelVolume(ch) +
           GetChannelEffect(ch) + GetChannelEffectParam(ch) + GetChannelInstrument(ch) +
           GetChannelLevel(ch) + GetChannelTriggered(ch) + GetChannelPanning(ch) +
           GetChannelMuted(ch);
  }
}

// The database record of the loaded module must come back whole from its file form.
void CheckRecordRoundTrip() {
  const std::vector<uint8_t> bytes = EncodeRecord(RecordOfLoadedModule(kModulePath));
  if (EncodeRecord(DecodeRecord(bytes, true)) != bytes)
    fuzz::Finding("the module's database record does not read back as written");
}

void PlayFirstSeconds(fuzz::FuzzMachine& machine) {
  StartPlaying(0xFF, 127, 1);
  pc::Clock& clock = machine.machine().clock();
  pc::MachineTime next_jump = clock.Now() + kOrderTime;
  int slices = 0;
  machine.Advance(kPlayTime, [&] {
    if (++slices % 14 == 0) QueryDisplay();
    if (clock.Now() >= next_jump) {
      JumpToOrder(static_cast<uint16_t>(GetOrder() + 1));
      next_jump += kOrderTime;
    }
  });
  StopPlaying();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("FUZZ.MOD", {data, size});
  fuzz::FuzzMachine machine;
  const pc::MachineSettings& settings = machine.machine().settings();
  SetGusPort(settings.card_port);
  SetGusIrq(settings.card_irq);
  SetGusDma(settings.card_dma);
  fuzz::RunProgram([&] {
    for (const char* extension : {"MOD", "S3M", "XM"}) HeaderTitle(kModulePath, extension);
    const uint8_t use_dma = size & 1;
    SetPanningEffects((size & 2) != 0);
    if (LoadModuleTitled(kModulePath, 0, use_dma) == kLoadOk) {
      std::string text;
      GetSongName(text);
      for (int instrument = 0; instrument < GetInstrumentCount(); ++instrument)
        GetInstrumentName(static_cast<uint8_t>(instrument), text);
      FindAuthor();
      PlayingTime();
      CheckRecordRoundTrip();
      PlayFirstSeconds(machine);
    }
  });
  StopPlaying();
  UnloadModule();
  return 0;
}
