// The card itself: register access, probe, reset, latches, open, the card's
// interrupt handlers, DRAM bytes and size, and voice positions.
#include <array>

#include "card/gus.h"
#include "card/gus_private.h"
#include "platform/machine/cpu.h"
#include "platform/machine/ports.h"

namespace gus {

namespace {

// One row per IRQ 0..15: the card's latch code, and what the interrupt
// controllers need (mask AND value, specific end of interrupt, ports).
struct IrqRow {
  // Code for the card's IRQ latch; 0 stands for a line without one.
  uint8_t latch_code;
  uint8_t mask_and;
  uint8_t end_of_interrupt;
  uint16_t command_port;
  uint16_t mask_port;
};
constexpr std::array<IrqRow, 16> kIrqRows = {{
    {0, 0xFE, 0x60, 0x20, 0x21},
    {0, 0xFD, 0x61, 0x20, 0x21},
    {1, 0xFB, 0x62, 0x20, 0x21},
    {3, 0xF7, 0x63, 0x20, 0x21},
    {0, 0xEF, 0x64, 0x20, 0x21},
    {2, 0xDF, 0x65, 0x20, 0x21},
    {0, 0xBF, 0x66, 0x20, 0x21},
    {4, 0x7F, 0x67, 0x20, 0x21},
    {0, 0xFE, 0x60, 0xA0, 0xA1},
    {0, 0xFD, 0x61, 0xA0, 0xA1},
    {0, 0xFB, 0x62, 0xA0, 0xA1},
    {5, 0xF7, 0x63, 0xA0, 0xA1},
    {6, 0xEF, 0x64, 0xA0, 0xA1},
    {0, 0xDF, 0x65, 0xA0, 0xA1},
    {0, 0xBF, 0x66, 0xA0, 0xA1},
    {7, 0x7F, 0x67, 0xA0, 0xA1},
}};

// DMA channels 0..7; 2 and 4 have no latch code.
constexpr std::array<uint8_t, 8> kDmaLatchCodes = {0, 1, 0, 2, 0, 3, 4, 5};

constexpr uint16_t kMaxIrq = 15;
constexpr uint16_t kMaxDma = 7;
constexpr uint8_t kCombine = 0x40;

// Mix control bits.
constexpr uint8_t kLineInOff = 0x01;
constexpr uint8_t kLineOutOff = 0x02;
constexpr uint8_t kMicrophoneOn = 0x04;
constexpr uint8_t kSelectIrqLatch = 0x40;
constexpr uint8_t kLatchesAndLineInOff = 0x09;

// IRQ status bits.
constexpr uint8_t kStatusMidiTransmit = 0x01;
constexpr uint8_t kStatusMidiReceive = 0x02;
constexpr uint8_t kStatusTimer1 = 0x04;
constexpr uint8_t kStatusTimer2 = 0x08;
constexpr uint8_t kStatusVoices = 0x60;
constexpr uint8_t kStatusDma = 0x80;

// Timer control (register 45h): each timer's IRQ enable.
constexpr uint8_t kTimer1Enable = 0x04;
constexpr uint8_t kTimer2Enable = 0x08;

// Register 8Fh: bits 7 and 6 are clear while a wavetable or ramp IRQ is
// pending for the voice in bits 4-0.
constexpr uint8_t kNoWaveIrq = 0x80;
constexpr uint8_t kNoRampIrq = 0x40;
constexpr uint8_t kVoiceStoppedBits = 0x03;

uint8_t LatchCodeOfIrq(uint16_t irq) { return irq <= kMaxIrq ? kIrqRows[irq].latch_code : 0; }
uint8_t LatchCodeOfDma(uint16_t dma) { return dma <= kMaxDma ? kDmaLatchCodes[dma] : 0; }

// The two controllers have separate vector blocks: IRQ 5 gives 0x0D, IRQ 11 gives 0x73.
uint8_t InterruptVector(uint16_t irq) {
  return static_cast<uint8_t>(irq < 8 ? irq + 0x08 : irq + 0x68);
}

void WriteMix(uint8_t value) { PortOut8(Port(kMixControl), value); }

// Splits the 20-bit address over two registers: 0x12345 goes out as 0x2345 and 0x01, and bits
// above 19 are dropped. Nothing here holds interrupts off, so a handler that selects another
// register between these writes would misdirect the rest; GuardedPeek and GuardedPoke exist for
// that reason.
void SelectDram(uint32_t address) {
  PortOut8(Port(kRegisterSelect), kDramAddressLow);
  PortOut16(Port(kDataLow), static_cast<uint16_t>(address));
  PortOut8(Port(kRegisterSelect), kDramAddressHigh);
  PortOut8(Port(kDataHigh), static_cast<uint8_t>((address >> 16) & 0x0F));
}
// DRAM access as the probe and reset make it: interrupts stay off for the
// whole access.
uint8_t GuardedPeek(uint32_t address) {
  InterruptsOff off;
  return GusPeek(address);
}
void GuardedPoke(uint32_t address, uint8_t value) {
  InterruptsOff off;
  GusPoke(address, value);
}

void ClearPendingInterrupts() {
  PortIn8(Port(kIrqStatus));
  Read8(kDmaControl);
  Read8(kSamplingControl);
  Read8(kIrqSource);
}

// Relies on the voice selected first staying selected for all later writes, so it must run with
// interrupts off, as in GusReset. The stop bits go in before the addresses change, and the voice
// ends up stopped at address 0 with volume 0.
void ResetVoice(uint8_t voice) {
  PortOut8(Port(kVoiceSelect), voice);
  Write8(kVoiceControl, 0x03);
  Write8(kRampControl, 0x03);
  ShortDelay();
  Write16(kFrequency, 0x0400);
  Write16(kStartHigh, 0);
  Write16(kStartLow, 0);
  Write16(kEndHigh, 0);
  Write16(kEndLow, 0);
  Write8(kRampRate, 0x01);
  Write8(kRampStart, 0x10);
  Write8(kRampEnd, 0xE0);
  Write16(kVolume, 0);
  Write16(kPositionHigh, 0);
  Write16(kPositionLow, 0);
  Write8(kPan, 0x07);
}

// Reading register 8Fh through the high data port acknowledges the voice it
// names (both its wavetable and its ramp IRQ); it is read until it names none.
void AcknowledgeVoices() {
  for (;;) {
    const uint8_t source = Read8(kIrqSource);
    if ((source & (kNoWaveIrq | kNoRampIrq)) == (kNoWaveIrq | kNoRampIrq)) return;
  }
}

// The card's interrupt: end the interrupt at the controllers, then
// acknowledge every source the card reports until it reports none.
void HandleCardInterrupt(uint16_t irq) {
  const IrqRow& row = kIrqRows[irq & kMaxIrq];
  PortOut8(row.command_port, row.end_of_interrupt);
  if (irq > 7) PortOut8(0x20, 0x20);
  const UnitState& state = State();
  for (;;) {
    // Read afresh on each pass, since a new source can come up while earlier ones are served; on
    // an edge-triggered line, one left pending would hold the line and block later interrupts.
    const uint8_t status = PortIn8(Port(kIrqStatus));
    if (status == 0) return;
    if (status & kStatusDma) Read8(kDmaControl);
    if (status & (kStatusMidiTransmit | kStatusMidiReceive)) {
      PortIn8(Port(kMidiControl));
      if (status & kStatusMidiReceive) PortIn8(Port(kMidiData));
    }
    if (status & kStatusTimer1) {
      // Dropping the timer's enable bit and then restoring the image acknowledges the timer, so
      // the image must match the register's intended value.
      Write8(kTimerControl, static_cast<uint8_t>(state.timer_image & ~kTimer1Enable));
      Write8(kTimerControl, state.timer_image);
    }
    if (status & kStatusTimer2) {
      Write8(kTimerControl, static_cast<uint8_t>(state.timer_image & ~kTimer2Enable));
      Write8(kTimerControl, state.timer_image);
    }
    if (status & kStatusVoices) AcknowledgeVoices();
  }
}

// The line number comes from the stored configuration at interrupt time, so GusOpen stores it
// before hooking anything.
void Gf1Interrupt() { HandleCardInterrupt(State().config.gf1_irq); }
void MidiInterrupt() { HandleCardInterrupt(State().config.midi_irq); }

void HookLine(uint16_t irq, InterruptHandler handler, InterruptHandler& saved) {
  const uint8_t vector = InterruptVector(irq);
  saved = GetVector(vector);
  SetVector(vector, handler);
}

// Indexes the table without a check, so irq must be 0..15; GusOpen has checked it. The closing end
// of interrupt releases the line if it was still marked in service.
void UnmaskLine(uint16_t irq) {
  const IrqRow& row = kIrqRows[irq];
  PortOut8(row.mask_port, static_cast<uint8_t>(PortIn8(row.mask_port) & row.mask_and));
  PortOut8(row.command_port, row.end_of_interrupt);
}

}  // namespace

UnitState& State() {
  static UnitState state;
  return state;
}

uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(State().base + offset); }

void Write8(uint8_t number, uint8_t value) {
  InterruptsOff off;
  PortOut8(Port(kRegisterSelect), number);
  PortOut8(Port(kDataHigh), value);
}

void Write16(uint8_t number, uint16_t value) {
  InterruptsOff off;
  PortOut8(Port(kRegisterSelect), number);
  PortOut16(Port(kDataLow), value);
}

uint8_t Read8(uint8_t number) {
  InterruptsOff off;
  PortOut8(Port(kRegisterSelect), number);
  return PortIn8(Port(kDataHigh));
}

uint16_t Read16(uint8_t number) {
  InterruptsOff off;
  PortOut8(Port(kRegisterSelect), number);
  return PortIn16(Port(kDataLow));
}

// The port reads serve only as a wait: bus accesses take time even on a fast processor.
// ShortDelay(10) makes 70 of them.
void ShortDelay(int times) {
  for (int read = 0; read < 7 * times; ++read) PortIn8(Port(kDramData));
}

}  // namespace gus

using namespace gus;

bool GusProbe(uint16_t base) {
  State().base = base;
  Write8(kReset, 0x00);
  ShortDelay(2);
  Write8(kReset, 0x01);
  ShortDelay(2);
  const uint8_t kept0 = GuardedPeek(0);
  const uint8_t kept1 = GuardedPeek(1);
  // Both bytes are written before either is read: if the two addresses reached one cell, address 0
  // would return 0x55 and the probe would fail.
  GuardedPoke(0, 0xAA);
  GuardedPoke(1, 0x55);
  const uint8_t read0 = GuardedPeek(0);
  const uint8_t read1 = GuardedPeek(1);
  GuardedPoke(0, kept0);
  GuardedPoke(1, kept1);
  return read0 == 0xAA && read1 == 0x55;
}

bool GusReset(uint8_t voices) {
  if (voices < 14 || voices > 32) return false;
  // ResetVoice parks the voices at address 0, so zero bytes there give them silence. Unlike
  // GusProbe, this does not put the old bytes back.
  GuardedPoke(0, 0);
  GuardedPoke(1, 0);
  {
    InterruptsOff off;
    Write8(kReset, 0x00);
    ShortDelay(10);
    Write8(kReset, 0x01);
    ShortDelay(10);
    PortOut8(Port(kMidiControl), 0x03);
    ShortDelay(10);
    PortOut8(Port(kMidiControl), 0x00);

    Write8(kDmaControl, 0);
    Write8(kTimerControl, 0);
    // Kept equal to the register, because the interrupt handler writes this image back.
    State().timer_image = 0;
    Write8(kSamplingControl, 0);
    // The register takes the count less one with bits 7 and 6 set: 14 voices give 0xCD, 32 give
    // 0xDF.
    Write8(kActiveVoices, static_cast<uint8_t>((voices - 1) | 0xC0));
    ClearPendingInterrupts();
    for (uint8_t voice = 0; voice < voices; ++voice) ResetVoice(voice);
    // Drained a second time so that requests raised since the first pass are gone before the next
    // write turns on the master IRQ.
    ClearPendingInterrupts();
    Write8(kReset, kResetRunning);
  }
  State().voices = voices;
  // A card that stays held in reset has not been reset.
  return (Read8(kReset) & kResetRunning) == kResetRunning;
}

// With the defaults 1, 1, 11, 5 the IRQ byte is 5 | (2 << 3) = 0x15, and the equal DMA channels
// give 1 | 0x40 = 0x41. The test for 0 keeps two unused lines from being marked as combined.
GusLatchBytes GusLatchValues(uint16_t play_dma, uint16_t record_dma, uint16_t gf1_irq,
                             uint16_t midi_irq) {
  GusLatchBytes bytes;
  bytes.irq = LatchCodeOfIrq(gf1_irq);
  if (midi_irq == gf1_irq && midi_irq != 0) {
    bytes.irq |= kCombine;
  } else {
    bytes.irq |= static_cast<uint8_t>(LatchCodeOfIrq(midi_irq) << 3);
  }
  bytes.dma = LatchCodeOfDma(play_dma);
  if (record_dma == play_dma && record_dma != 0) {
    bytes.dma |= kCombine;
  } else {
    bytes.dma |= static_cast<uint8_t>(LatchCodeOfDma(record_dma) << 3);
  }
  return bytes;
}

// The latches take a write only right after a mix control write; bit 6 of
// the mix control picks the IRQ latch. Both are written twice, as the
// card's own set-up does.
void GusProgramLatches(uint16_t play_dma, uint16_t record_dma, uint16_t gf1_irq,
                       uint16_t midi_irq) {
  const GusLatchBytes bytes = GusLatchValues(play_dma, record_dma, gf1_irq, midi_irq);
  UnitState& state = State();
  InterruptsOff off;
  PortOut8(Port(kRegisterControl), 0x05);
  WriteMix(state.mix_image);
  PortOut8(Port(kLatch), 0x00);
  PortOut8(Port(kRegisterControl), 0x00);
  WriteMix(state.mix_image);
  PortOut8(Port(kLatch), static_cast<uint8_t>(bytes.dma | 0x80));
  WriteMix(static_cast<uint8_t>(state.mix_image | kSelectIrqLatch));
  PortOut8(Port(kLatch), bytes.irq);
  WriteMix(state.mix_image);
  PortOut8(Port(kLatch), bytes.dma);
  WriteMix(static_cast<uint8_t>(state.mix_image | kSelectIrqLatch));
  PortOut8(Port(kLatch), bytes.irq);
  PortOut8(Port(kVoiceSelect), 0);
  state.mix_image |= kLatchesAndLineInOff;
  WriteMix(state.mix_image);
  PortOut8(Port(kVoiceSelect), 0);
}

bool GusOpen(const GusConfig& config, uint8_t voices) {
  UnitState& state = State();
  state.config = config;
  state.base = config.port;
  state.mix_image = 0x0B;
  state.voices = voices;
  // Must precede UnmaskLine, which indexes the IRQ table with these numbers directly.
  if (config.gf1_irq > kMaxIrq || config.midi_irq > kMaxIrq || config.play_dma > kMaxDma ||
      config.record_dma > kMaxDma) {
    return false;
  }
  if (!GusProbe(config.port)) return false;

  state.mix_image |= kLineInOff;
  WriteMix(state.mix_image);
  state.mix_image &= static_cast<uint8_t>(~kMicrophoneOn);
  WriteMix(state.mix_image);
  state.mix_image |= kLineOutOff;
  WriteMix(state.mix_image);

  if (!GusReset(voices)) return false;
  GusProgramLatches(config.play_dma, config.record_dma, config.gf1_irq, config.midi_irq);

  if (config.gf1_irq != 0) HookLine(config.gf1_irq, Gf1Interrupt, state.saved_gf1_vector);
  // On a shared line the GF1 handler serves the MIDI sources as well; hooking the line twice would
  // save Gf1Interrupt as the old vector.
  if (config.midi_irq != 0 && config.midi_irq != config.gf1_irq) {
    HookLine(config.midi_irq, MidiInterrupt, state.saved_midi_vector);
  }
  // The lines are opened only now, with their handlers in place.
  for (const uint16_t irq : {config.gf1_irq, config.midi_irq}) {
    if (irq != 0) UnmaskLine(irq);
  }
  // Lines of the second controller reach the processor through IRQ 2.
  if (config.gf1_irq > 7 || config.midi_irq > 7) UnmaskLine(2);

  // Output stays off until set-up is complete; the image goes from 0x0B to 0x09.
  state.mix_image &= static_cast<uint8_t>(~kLineOutOff);
  WriteMix(state.mix_image);
  return true;
}

uint8_t GusPeek(uint32_t address) {
  SelectDram(address);
  return PortIn8(Port(kDramData));
}

void GusPoke(uint32_t address, uint8_t value) {
  SelectDram(address);
  PortOut8(Port(kDramData), value);
}

// Writes at every KiB until one does not read back or lands on address 0.
uint16_t GusDramSize() {
  const uint8_t kept0 = GusPeek(0);
  GusPoke(0, 0xAA);
  if (GusPeek(0) != 0xAA) return 0;
  GusPoke(0, 0);
  uint16_t kib = 0;
  // The count rises before the test, so DRAM that stops keeping bytes at address 256 * 1024 gives
  // 256. The cap of 1023 is the last KiB a 20-bit address reaches; 1024 * 1024 would select
  // address 0.
  while (kib < 1023) {
    ++kib;
    if (GusPeek(0) != 0) break;
    const uint32_t address = uint32_t{kib} * 1024;
    const uint8_t kept = GusPeek(address);
    GusPoke(address, 0xAA);
    if (GusPeek(address) != 0xAA) break;
    GusPoke(address, kept);
  }
  GusPoke(0, kept0);
  return kib;
}

// Interrupts stay off from the voice selection through both reads, so no handler can select
// another voice in between. High word 2 and low word 0x8000 give 256 + 128 = 384.
uint16_t GusVoicePosition(uint8_t voice) {
  InterruptsOff off;
  PortOut8(Port(kVoiceSelect), voice);
  const uint32_t high = Read16(kRead | kPositionHigh);
  const uint32_t low = Read16(kRead | kPositionLow);
  return static_cast<uint16_t>(high * 128 + low / 256);
}

uint32_t GusVoiceAddress(uint8_t voice) {
  InterruptsOff off;
  PortOut8(Port(kVoiceSelect), voice);
  const uint32_t high = Read16(kRead | kPositionHigh);
  const uint32_t low = Read16(kRead | kPositionLow);
  // The low word's top seven bits fill the space left by the shift: high word 2 and low word
  // 0x8000 give 256 | 64 = 320.
  return (high & 0x1FFF) << 7 | low >> 9;
}

bool GusVoiceStopped(uint8_t voice) {
  InterruptsOff off;
  PortOut8(Port(kVoiceSelect), voice);
  return (Read8(kRead | kVoiceControl) & kVoiceStoppedBits) != 0;
}

// Each probe writes to the reset register at its port and moves the base there: on success the
// base is the card's, on failure it is left at 260h.
uint16_t GusFindCard() {
  for (uint16_t port = 0x210; port <= 0x260; port += 0x10) {
    if (GusProbe(port)) return port;
  }
  return 0;
}
