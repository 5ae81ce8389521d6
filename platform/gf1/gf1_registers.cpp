// GF1 registers: the voice registers (kRegVoiceControl to kRegRampControl,
// read at kReadRegister above them) on the voice selected at base + 102h, and
// the globals (kRegActiveVoices, kRegIrqSource and kRegDmaControl to kRegReset).
#include <bit>

#include "platform/gf1/private/gf1_device.h"

namespace pc::gf1 {

namespace {

// Start and end addresses: high word bits 12-0 are address bits 19-7; low word
// bits 15-9 are address bits 6-0 and bits 8-5 the top of the fraction.
constexpr uint32_t WithHighWord(uint32_t value_20_9, uint16_t high) {
  return (value_20_9 & 0xFFFF) | uint32_t{high & 0x1FFFu} << 16;
}
constexpr uint32_t WithLowWord(uint32_t value_20_9, uint16_t low, uint16_t mask) {
  return (value_20_9 & ~uint32_t{0xFFFF}) | (low & mask);
}

}  // namespace

void Device::WriteRegister16(uint8_t number, uint16_t value) {
  Voice& voice = voices_[voice_select_];
  if (number < kRegActiveVoices) changed_voices_ |= 1u << voice_select_;
  switch (number) {
    case kRegFrequency: voice.frequency_control = value & 0xFFFE; break;
    case kRegStartHigh: voice.start_20_9 = WithHighWord(voice.start_20_9, value); break;
    case kRegStartLow: voice.start_20_9 = WithLowWord(voice.start_20_9, value, 0xFFE0); break;
    case kRegEndHigh: voice.end_20_9 = WithHighWord(voice.end_20_9, value); break;
    case kRegEndLow: voice.end_20_9 = WithLowWord(voice.end_20_9, value, 0xFFE0); break;
    case kRegCurrentVolume: voice.volume_12 = value >> 4; break;
    case kRegPositionHigh: voice.position_20_9 = WithHighWord(voice.position_20_9, value); break;
    case kRegPositionLow:
      voice.position_20_9 = WithLowWord(voice.position_20_9, value, 0xFFFF);
      break;
    case kRegDmaStart: dma_start_ = value; break;
    case kRegDramLow: dram_address_ = (dram_address_ & 0xF0000) | value; break;
    default: break;
  }
}

void Device::WriteRegister8(uint8_t number, uint8_t value) {
  Voice& voice = voices_[voice_select_];
  if (number < kRegActiveVoices) changed_voices_ |= 1u << voice_select_;
  switch (number) {
    case kRegVoiceControl:
      voice.SetControlByte(value);
      NoteVoiceIrqs(voice_select_);
      UpdateIrqLines();
      break;
    case kRegRampRate: voice.ramp_rate = value; break;
    case kRegRampStart: voice.ramp_start = value; break;
    case kRegRampEnd: voice.ramp_end = value; break;
    case kRegPan: voice.pan = value & 0x0F; break;
    case kRegRampControl:
      voice.SetRampControlByte(value);
      NoteVoiceIrqs(voice_select_);
      UpdateIrqLines();
      break;
    case kRegActiveVoices:
      // Only bits 4-0 exist. The write also lands in the register-select latch.
      SetActiveVoices(value);
      register_select_ = value;
      UpdateIrqLines();
      break;
    case kRegDmaControl: WriteDmaControl(value); break;
    case kRegDramHigh:
      dram_address_ = (dram_address_ & 0xFFFF) | uint32_t{value & 0x0Fu} << 16;
      break;
    case kRegTimerControl: WriteTimerControl(value); break;
    case kRegTimer1Count: timers_[0].count = value; break;
    case kRegTimer2Count: timers_[1].count = value; break;
    case kRegSamplingRate: sampling_rate_ = value; break;
    case kRegSamplingControl:
      // Sampling is not modelled: no input reaches the ADC and no record DMA
      // runs, so bit 6 (its terminal count) always reads 0.
      sampling_control_ = value & ~0x40;
      break;
    case kRegJoystickTrim: joystick_trim_ = value; break;
    case kRegReset: WriteReset(value); break;
    default: break;  // InterWave registers and read numbers do nothing on a GF1
  }
}

uint16_t Device::ReadRegister(uint8_t number, bool acknowledge) {
  const Voice& voice = voices_[voice_select_];
  switch (number) {
    case kReadRegister | kRegVoiceControl: return voice.ControlByte();
    case kReadRegister | kRegFrequency: return voice.frequency_control;
    case kReadRegister | kRegStartHigh: return static_cast<uint16_t>(voice.start_20_9 >> 16);
    case kReadRegister | kRegStartLow: return static_cast<uint16_t>(voice.start_20_9);
    case kReadRegister | kRegEndHigh: return static_cast<uint16_t>(voice.end_20_9 >> 16);
    case kReadRegister | kRegEndLow: return static_cast<uint16_t>(voice.end_20_9);
    case kReadRegister | kRegRampRate: return voice.ramp_rate;
    case kReadRegister | kRegRampStart: return voice.ramp_start;
    case kReadRegister | kRegRampEnd: return voice.ramp_end;
    case kReadRegister | kRegCurrentVolume: return static_cast<uint16_t>(voice.volume_12 << 4);
    case kReadRegister | kRegPositionHigh: return static_cast<uint16_t>(voice.position_20_9 >> 16);
    case kReadRegister | kRegPositionLow: return static_cast<uint16_t>(voice.position_20_9);
    case kReadRegister | kRegPan: return voice.pan;
    case kReadRegister | kRegRampControl: return voice.RampControlByte();
    case kReadRegister | kRegActiveVoices: return static_cast<uint16_t>(active_voices_code_ | 0xE0);
    case kRegIrqSource: return ReadIrqSource(acknowledge);
    case kRegDmaControl: return ReadDmaControl(acknowledge);
    case kRegDmaStart: return dma_start_;
    case kRegDramLow: return static_cast<uint16_t>(dram_address_);
    case kRegDramHigh: return static_cast<uint16_t>(dram_address_ >> 16);
    case kRegTimerControl: return timer_control_;
    case kRegTimer1Count: return timers_[0].count;
    case kRegTimer2Count: return timers_[1].count;
    case kRegSamplingRate: return sampling_rate_;
    case kRegSamplingControl: return sampling_control_;
    case kRegJoystickTrim: return joystick_trim_;
    case kRegReset: return reset_;
    default: return 0;
  }
}

// Bit 0 = 0 holds the GF1 in reset and forces bits 1-2 to 0. The write that
// brings it out of reset cannot set them yet; only a later write can.
// A faulty card (settings.h) may not leave reset at all.
void Device::WriteReset(uint8_t value) {
  if (!(value & kResetRun)) {
    EnterReset();
    if (fault_ == MachineSettings::CardFault::kNoRestart && has_run_) hung_ = true;
    return;
  }
  if (fault_ == MachineSettings::CardFault::kStuckInReset || hung_) return;
  reset_ = (reset_ & kResetRun) ? value & 0x07 : kResetRun;
  if (reset_ & kResetDacEnable) has_run_ = true;
  UpdateIrqLines();
}

// Voices stop with their IRQs cleared, volume 0 and pan centred; DMA, timers
// and sampling stop; 14 voices. DRAM and the board's latches are kept.
void Device::EnterReset() {
  for (Voice& voice : voices_) {
    voice.SetControlByte(0x01);
    voice.SetRampControlByte(0x01);
    voice.volume_12 = 0;
    voice.pan = 7;
  }
  dma_control_ = 0;
  dma_active_ = false;
  dma_terminal_count_ = false;
  sampling_control_ = 0;
  timer_control_ = 0;
  StopTimers();
  changed_voices_ = ~0u;
  SetActiveVoices(13);
  reset_ = 0;
  wave_irq_voices_ = 0;  // SetControlByte and SetRampControlByte cleared every flag and enable
  ramp_irq_voices_ = 0;
  irq_enabled_voices_ = 0;
  UpdateIrqLines();
}

// Reports one voice with a pending wavetable or ramp IRQ (lowest number
// first) and, when the read is taken, acknowledges both of its IRQs. Bits 7
// and 6 are active low; 0xE0 means nothing is pending.
uint8_t Device::ReadIrqSource(bool acknowledge) {
  const uint32_t pending = (wave_irq_voices_ | ramp_irq_voices_) & ServicedVoiceMask();
  if (pending == 0) return 0xE0;
  const auto number = static_cast<uint32_t>(std::countr_zero(pending));
  Voice& voice = voices_[number];
  const uint8_t value = static_cast<uint8_t>(0x20 | number | (voice.wave_irq_pending ? 0 : 0x80) |
                                             (voice.ramp_irq_pending ? 0 : 0x40));
  if (!acknowledge) return value;
  voice.wave_irq_pending = false;
  voice.ramp_irq_pending = false;
  NoteVoiceIrqs(number);
  UpdateIrqLines();
  return value;
}

// DRAM beyond the installed banks keeps nothing and reads 0; a bad byte
// stays FFh.
void Device::StoreDram(uint32_t address, uint8_t value) {
  address &= kDramAddressMask;
  if (address < dram_installed_bytes_) {
    dram_[address] = address == bad_dram_byte_ ? 0xFF : value;
    ++dram_stores_;
  }
}

}  // namespace pc::gf1
