// A module file through everything that reads one: the selector's header
// titles, LoadModuleTitled (format detection and the MOD, S3M and XM
// loaders, then the title and author rules on the names), the facts the
// database keeps of it, and its first two seconds played through the card's timer interrupt with
// the tracking screen's queries and an order jump on the way. Inputs of odd size upload the samples
// by DMA, the others by port writes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "fuzz/fuzz_machine.h"
#include "selector/database.h"
#include "selector/probe.h"

namespace {

constexpr const char* kModulePath = "C:\\FUZZ.MOD";
constexpr pc::MachineTime kPlayTime = 2 * pc::kNanosecondsPerSecond;
constexpr pc::MachineTime kJumpAt = pc::kNanosecondsPerSecond;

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
  if (EncodeRecord(DecodeRecord(bytes, true)) != bytes) {
    std::fprintf(stderr, "fuzz: the module's database record does not read back as written\n");
    std::abort();
  }
}

void PlayFirstSeconds(fuzz::FuzzMachine& machine) {
  StartPlaying(0xFF, 127, 1);
  const pc::MachineTime start = machine.machine().clock().Now();
  bool jumped = false;
  int slices = 0;
  machine.Advance(kPlayTime, [&] {
    if (++slices % 14 == 0) QueryDisplay();
    if (!jumped && machine.machine().clock().Now() - start >= kJumpAt) {
      JumpToOrder(static_cast<uint16_t>(GetOrder() + 1));
      jumped = true;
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
    const uint8_t use_dma = size % 2;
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
