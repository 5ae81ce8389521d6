#pragma once
// The GF1 card's insides: board ports, GF1 registers, 32 voices, DRAM, the two
// timers, DRAM DMA and the output stage. Private to platform/gf1*.cpp; the
// rest of the machine sees only Gf1Card (gf1.h).
//
// Timing: the GF1 services one voice slot every 16 clocks of its 9.8784 MHz
// clock (617400 slots a second) and outputs one stereo frame per pass over
// the active voices. The device keeps the slot count it has rendered up to, so
// frame times stay exact whatever the voice count. It renders up to "now"
// before any port access that changes what the voices play or reads what
// they did, and at the end of every clock advance; accesses that only select
// a register or look at IRQ state leave the frames for later unless a voice
// may raise an IRQ meanwhile. Longer stretches render in fewer, larger runs.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gf1/private/gf1_voice.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/ports.h"
#include "platform/machine/zeroed_bytes.h"

namespace pc {
class InterruptControllers;
class Machine;
}  // namespace pc

namespace pc::gf1 {

constexpr uint32_t kSlotsPerSecond = 617400;
constexpr uint32_t kVoiceCount = 32;

// Slots elapsed at a machine time: ns * 617400 / 10^9, exactly.
constexpr uint64_t SlotsAt(MachineTime time) {
  return time / 5'000'000 * 3087 + time % 5'000'000 * 3087 / 5'000'000;
}

// GF1 register numbers, as written to the register select port (base + 103h).
// Voice registers act on the voice selected at base + 102h and are read back
// at their number + kReadRegister.
enum Register : uint8_t {
  kRegVoiceControl = 0x00,
  kRegFrequency = 0x01,
  kRegStartHigh = 0x02,
  kRegStartLow = 0x03,
  kRegEndHigh = 0x04,
  kRegEndLow = 0x05,
  kRegRampRate = 0x06,
  kRegRampStart = 0x07,
  kRegRampEnd = 0x08,
  kRegCurrentVolume = 0x09,
  kRegPositionHigh = 0x0A,
  kRegPositionLow = 0x0B,
  kRegPan = 0x0C,
  kRegRampControl = 0x0D,
  kRegActiveVoices = 0x0E,
  kRegIrqSource = 0x8F,  // read only
  kRegDmaControl = 0x41,
  kRegDmaStart = 0x42,
  kRegDramLow = 0x43,
  kRegDramHigh = 0x44,
  kRegTimerControl = 0x45,
  kRegTimer1Count = 0x46,
  kRegTimer2Count = 0x47,
  kRegSamplingRate = 0x48,
  kRegSamplingControl = 0x49,
  kRegJoystickTrim = 0x4B,
  kRegReset = 0x4C,
};
constexpr uint8_t kReadRegister = 0x80;

// Mix control (base + 0).
constexpr uint8_t kMixLineOutDisabled = 0x02;
constexpr uint8_t kMixLatchesEnabled = 0x08;
constexpr uint8_t kMixCombineIrqs = 0x10;
constexpr uint8_t kMixMidiLoopback = 0x20;
constexpr uint8_t kMixSelectIrqLatch = 0x40;

// DRAM DMA control (kRegDmaControl).
constexpr uint8_t kDmaEnable = 0x01;
constexpr uint8_t kDmaToHost = 0x02;
constexpr uint8_t kDmaWideChannel = 0x04;
constexpr uint8_t kDmaIrqEnable = 0x20;
constexpr uint8_t kDmaSixteenBitData = 0x40;  // written; reads as the terminal-count flag
constexpr uint8_t kDmaInvertMsb = 0x80;

// Reset register (kRegReset).
constexpr uint8_t kResetRun = 0x01;
constexpr uint8_t kResetDacEnable = 0x02;
constexpr uint8_t kResetMasterIrqEnable = 0x04;

// Timer control (kRegTimerControl).
constexpr uint8_t kTimer1IrqEnable = 0x04;
constexpr uint8_t kTimer2IrqEnable = 0x08;

// IRQ status (base + 6).
constexpr uint8_t kStatusMidiTransmit = 0x01;
constexpr uint8_t kStatusMidiReceive = 0x02;
constexpr uint8_t kStatusTimer1 = 0x04;
constexpr uint8_t kStatusTimer2 = 0x08;
constexpr uint8_t kStatusWave = 0x20;
constexpr uint8_t kStatusRamp = 0x40;
constexpr uint8_t kStatusDma = 0x80;
constexpr uint8_t kMidiSources = kStatusMidiTransmit | kStatusMidiReceive;
constexpr uint8_t kSynthSources = static_cast<uint8_t>(~kMidiSources);

struct Timer {
  MachineTime tick_ns = 0;
  uint8_t count = 0;         // preload; counts up to 0xFF, period (256 - count) ticks
  bool running = false;      // start bit (base + 9, index 4)
  bool masked = false;       // expiry does not set the base + 8 flag
  bool expired = false;      // base + 8 flag
  bool irq_pending = false;  // base + 6 bit, set only while the 0x45 enable is on
  MachineTime next_expiry = 0;

  MachineTime PeriodNs() const { return (256u - count) * tick_ns; }
};

class Device final : public PortDevice, public ClockClient, public ClockStream {
 public:
  explicit Device(Machine& machine);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;
  uint16_t ReadPort16(uint16_t port) override;
  void WritePort16(uint16_t port, uint16_t value) override;
  void OnClockEvent(uint32_t tag) override;
  void AdvanceTo(MachineTime time) override;
  void BeforeEvent(MachineTime time) override;

  uint16_t base_port() const { return base_port_; }
  uint32_t ServicedVoices() const { return serviced_voices_; }
  double OutputRateHz() const { return static_cast<double>(kSlotsPerSecond) / ServicedVoices(); }

 private:
  // Board ports and the register protocol (gf1_ports.cpp).
  void WriteAnyPort(uint16_t offset, uint8_t value);
  uint8_t ReadAnyPort(uint16_t offset);
  void WriteOtherPort(uint16_t offset, uint8_t value, bool latch_armed);
  void WriteBoard(uint16_t offset, uint8_t value);
  uint8_t ReadBoard(uint16_t offset);
  void WriteLatch(uint8_t value);
  void WriteAdlibData(uint8_t value);
  void WriteMidiControl(uint8_t value);
  void WriteMidiData(uint8_t value);
  uint8_t MidiStatus() const;
  void WriteDataHigh(uint8_t value);
  uint8_t ReadData(bool high_port);

  // GF1 registers (gf1_registers.cpp).
  void WriteRegister16(uint8_t number, uint16_t value);
  void WriteRegister8(uint8_t number, uint8_t value);
  uint16_t ReadRegister(uint8_t number, bool acknowledge);
  void WriteReset(uint8_t value);
  void EnterReset();
  uint8_t ReadIrqSource(bool acknowledge);
  uint8_t DramAt(uint32_t address) const { return dram_[address & kDramAddressMask]; }
  void StoreDram(uint32_t address, uint8_t value);

  // Register 0x0E bits 4-0: voices - 1.
  void SetActiveVoices(uint8_t code);
  // Voices (bit n for voice n) serviced at the current voice count.
  uint32_t ServicedVoiceMask() const { return serviced_mask_; }

  // IRQ lines and timers (gf1_timers.cpp). The status is put together from
  // its sources' flags whenever one of them changes: every change ends with
  // UpdateIrqLines, or with UpdateTimerIrqs where only the timers' flags or
  // enables moved. Reads take the status kept; the lines follow it, and only
  // a change of the lines wanted goes to the interrupt controllers.
  uint8_t IrqStatus() const {
    assert(irq_status_ == SourcesStatus());
    return irq_status_;
  }
  uint8_t TimerStatus() const {
    static_assert(kTimer1IrqEnable == kStatusTimer1 && kTimer2IrqEnable == kStatusTimer2);
    return static_cast<uint8_t>(timers_[0].irq_pending * kStatusTimer1 |
                                timers_[1].irq_pending * kStatusTimer2) &
           timer_control_;
  }
  uint8_t SourcesStatus() const {
    return static_cast<uint8_t>(
        ((midi_control_ & 0x60) == 0x20) * kStatusMidiTransmit |
        ((midi_control_ & 0x80) && midi_receive_full_) * kStatusMidiReceive | TimerStatus() |
        ((reset_ & kResetMasterIrqEnable) ? VoiceIrqs() : 0) |
        (dma_terminal_count_ && (dma_control_ & kDmaIrqEnable)) * kStatusDma);
  }
  void UpdateIrqLines() { SetIrqStatus(SourcesStatus()); }
  void UpdateTimerIrqs() {
    constexpr uint8_t kTimerBits = kStatusTimer1 | kStatusTimer2;
    SetIrqStatus(static_cast<uint8_t>((irq_status_ & ~kTimerBits) | TimerStatus()));
  }
  void SetIrqStatus(uint8_t status) {
    irq_status_ = status;
    const uint32_t wanted =
        (status & kSynthSources ? synth_lines_ : 0) | (status & kMidiSources ? midi_lines_ : 0);
    if (wanted != raised_lines_) ChangeIrqLines(wanted);
  }
  void ChangeIrqLines(uint32_t wanted);
  // The lines each group of sources drives, from the IRQ latch and mix control.
  void UpdateLineMasks();
  // Takes voice `number`'s pending flags and IRQ enables into the masks
  // below; called wherever they change outside the mixer.
  void NoteVoiceIrqs(uint32_t number);
  // Whether mixing may change the IRQ state: a serviced voice has an IRQ enabled.
  bool VoiceIrqsMayRise() const { return (irq_enabled_voices_ & ServicedVoiceMask()) != 0; }
  // kStatusWave and kStatusRamp as the serviced voices' flags stand (before
  // the master IRQ enable).
  uint8_t VoiceIrqs() const {
    return static_cast<uint8_t>(((wave_irq_voices_ & serviced_mask_) != 0) * kStatusWave |
                                ((ramp_irq_voices_ & serviced_mask_) != 0) * kStatusRamp);
  }
  void SetTimerRunning(int index, bool run);
  void StopTimers();
  void WriteTimerControl(uint8_t value);

  // DRAM DMA (gf1_dma.cpp).
  int DmaChannel() const;
  void WriteDmaControl(uint8_t value);
  uint8_t ReadDmaControl(bool acknowledge);
  void ServiceDma();
  void FinishDma();
  std::array<uint8_t, 2> DmaFlips() const;
  static uint32_t DmaPointerAfter(int channel, uint32_t pointer, size_t bytes);
  static size_t DmaRunBytes(int channel, uint32_t pointer);
  void StoreDmaChunk(int channel, std::span<const uint8_t> bytes);
  void LoadDmaChunk(int channel);

  // Output (gf1_output.cpp). CatchUp renders up to now; CatchUpIrqs only
  // when the IRQ state may depend on it (or a DMA transfer runs, whose
  // stores go before the frames up to now, as on every access).
  void CatchUp();
  bool IrqsNeedFrames() const { return dma_active_ || VoiceIrqsMayRise(); }
  void CatchUpIrqs() {
    if (IrqsNeedFrames()) CatchUp();
  }
  void RenderChunk(size_t frames);
  void SortVoices();
  void AddHeldVoices(uint32_t serviced, int32_t* held);

  Machine& machine_;
  // The machine's 8259s, looked up at the first change of a line (the card
  // is built before the machine's device set is complete).
  InterruptControllers* pic_ = nullptr;
  uint16_t base_port_ = 0x220;

  // Board.
  uint8_t mix_control_ = 0x0B;
  bool latch_armed_ = false;
  uint8_t irq_latch_ = 0;
  uint8_t dma_latch_ = 0;
  uint8_t register_control_ = 0;
  std::array<uint8_t, 4> emulation_registers_{};  // base + 0xB banks 1-4
  uint8_t jumper_register_ = 0x06;
  std::array<uint8_t, 3> mailbox_{};  // base + 0xC..0xE
  uint8_t adlib_index_ = 0;
  uint8_t adlib_data_ = 0;
  uint8_t midi_control_ = 0x03;
  uint8_t midi_received_ = 0;
  bool midi_receive_full_ = false;
  uint8_t irq_status_ = 0;     // base + 6 as the sources stood at their last change
  uint32_t raised_lines_ = 0;  // bit n: the card drives IRQ line n now
  uint32_t synth_lines_ = 0;   // the line of the GF1's sources, if the latches drive it
  uint32_t midi_lines_ = 0;    // the MIDI UART's

  // GF1 register access.
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t data_low_ = 0;
  uint8_t bus_latch_ = 0;  // last byte through base + 0x102..0x105, read at base + 0x103

  // GF1 globals.
  uint8_t active_voices_code_ = 13;  // register 0x0E bits 4-0: voices - 1
  uint32_t serviced_voices_ = 14;
  uint32_t serviced_mask_ = (1u << 14) - 1;
  uint8_t reset_ = 0;
  uint8_t dma_control_ = 0;
  bool dma_sixteen_bit_data_ = false;
  bool dma_terminal_count_ = false;
  bool dma_active_ = false;
  uint16_t dma_start_ = 0;
  uint32_t dma_pointer_ = 0;
  uint32_t dram_address_ = 0;
  uint8_t timer_control_ = 0;
  std::array<Timer, 2> timers_{};
  uint8_t sampling_rate_ = 0;
  uint8_t sampling_control_ = 0;
  uint8_t joystick_trim_ = 0x1D;

  std::array<Voice, kVoiceCount> voices_{};
  // The mixer's view of the voices, kept as they change rather than looked
  // over every run: bit n of changed_voices_ says voice n was written to (or
  // stopped moving) since it was last sorted into moving_voices_ (a run mixes
  // them) or holding_voices_ (still, not silent: one value each, summed in
  // held_sum_ for the voices of held_sum_voices_ at held_sum_dram_stores_).
  uint32_t changed_voices_ = ~0u;
  uint32_t moving_voices_ = 0;
  uint32_t holding_voices_ = 0;
  bool held_sum_stale_ = true;
  uint32_t held_sum_voices_ = 0;
  uint64_t held_sum_dram_stores_ = 0;
  std::array<int32_t, 2> held_sum_{};
  // Bit n: voice n's wavetable or ramp IRQ is pending. Kept with the
  // voices' flags, so that IRQ status reads need not look at every voice.
  uint32_t wave_irq_voices_ = 0;
  uint32_t ramp_irq_voices_ = 0;
  uint32_t irq_enabled_voices_ = 0;  // bit n: voice n has its wavetable or ramp IRQ enabled
  ZeroedBytes dram_;
  uint32_t dram_installed_bytes_ = kDramBytes;
  // Faults from the machine settings (settings.h).
  MachineSettings::CardFault fault_ = MachineSettings::CardFault::kNone;
  bool has_run_ = false;  // has run with its DAC on since power-on
  bool hung_ = false;     // kNoRestart: held in reset for good
  static constexpr uint32_t kNoBadByte = ~0u;
  uint32_t bad_dram_byte_ = kNoBadByte;
  // Counts DRAM stores, so that a voice's held value knows when its sample may have changed.
  uint64_t dram_stores_ = 0;

  // Output.
  static constexpr size_t kChunkFrames = kMaxMixFrames;
  uint64_t rendered_slots_ = 0;
  // SlotsAt of the last time brought up to: port accesses ask again and again
  // for the same time.
  MachineTime slots_time_ = 0;
  uint64_t slots_at_time_ = 0;
  std::array<int32_t, 2 * kAccumulatorStride> accumulator_{};  // left sums, then right sums
  std::array<int16_t, 2 * kChunkFrames> output_{};
  std::array<uint8_t, 4096> dma_buffer_{};

  PortRange low_ports_;
  PortRange high_ports_;
};

}  // namespace pc::gf1
