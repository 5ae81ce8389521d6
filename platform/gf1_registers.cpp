// GF1 registers: voice registers 0x00-0x0D (read as 0x80-0x8D) on the voice
// selected at base + 102h, and the globals 0x0E/0x8E, 0x8F and 0x41-0x4C.
#include <bit>

#include "platform/gf1_device.h"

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
  switch (number) {
    case 0x01:
      voice.frequency_control = value & 0xFFFE;
      break;
    case 0x02:
      voice.start_20_9 = WithHighWord(voice.start_20_9, value);
      break;
    case 0x03:
      voice.start_20_9 = WithLowWord(voice.start_20_9, value, 0xFFE0);
      break;
    case 0x04:
      voice.end_20_9 = WithHighWord(voice.end_20_9, value);
      break;
    case 0x05:
      voice.end_20_9 = WithLowWord(voice.end_20_9, value, 0xFFE0);
      break;
    case 0x09:
      voice.volume_12 = value >> 4;
      break;
    case 0x0A:
      voice.position_20_9 = WithHighWord(voice.position_20_9, value);
      break;
    case 0x0B:
      voice.position_20_9 = WithLowWord(voice.position_20_9, value, 0xFFFF);
      break;
    case 0x42:
      dma_start_ = value;
      break;
    case 0x43:
      dram_address_ = (dram_address_ & 0xF0000) | value;
      break;
    default:
      break;
  }
}

void Device::WriteRegister8(uint8_t number, uint8_t value) {
  Voice& voice = voices_[voice_select_];
  switch (number) {
    case 0x00:
      voice.SetControlByte(value);
      NoteVoiceIrqs(voice_select_);
      UpdateIrqLines();
      break;
    case 0x06:
      voice.ramp_rate = value;
      break;
    case 0x07:
      voice.ramp_start = value;
      break;
    case 0x08:
      voice.ramp_end = value;
      break;
    case 0x0C:
      voice.pan = value & 0x0F;
      break;
    case 0x0D:
      voice.SetRampControlByte(value);
      NoteVoiceIrqs(voice_select_);
      UpdateIrqLines();
      break;
    case 0x0E:
      // Only bits 4-0 exist. The write also lands in the register-select latch.
      active_voices_code_ = value & 0x1F;
      register_select_ = value;
      UpdateIrqLines();
      break;
    case 0x41:
      WriteDmaControl(value);
      break;
    case 0x44:
      dram_address_ = (dram_address_ & 0xFFFF) | uint32_t{value & 0x0Fu} << 16;
      break;
    case 0x45:
      WriteTimerControl(value);
      break;
    case 0x46:
      timers_[0].count = value;
      break;
    case 0x47:
      timers_[1].count = value;
      break;
    case 0x48:
      sampling_rate_ = value;
      break;
    case 0x49:
      // Sampling is not modelled: no input reaches the ADC and no record DMA
      // runs, so bit 6 (its terminal count) always reads 0.
      sampling_control_ = value & ~0x40;
      break;
    case 0x4B:
      joystick_trim_ = value;
      break;
    case 0x4C:
      WriteReset(value);
      break;
    default:
      break;  // InterWave registers and read numbers do nothing on a GF1
  }
}

uint16_t Device::ReadRegister(uint8_t number, bool acknowledge) {
  const Voice& voice = voices_[voice_select_];
  switch (number) {
    case 0x80:
      return voice.ControlByte();
    case 0x81:
      return voice.frequency_control;
    case 0x82:
      return static_cast<uint16_t>(voice.start_20_9 >> 16);
    case 0x83:
      return static_cast<uint16_t>(voice.start_20_9);
    case 0x84:
      return static_cast<uint16_t>(voice.end_20_9 >> 16);
    case 0x85:
      return static_cast<uint16_t>(voice.end_20_9);
    case 0x86:
      return voice.ramp_rate;
    case 0x87:
      return voice.ramp_start;
    case 0x88:
      return voice.ramp_end;
    case 0x89:
      return static_cast<uint16_t>(voice.volume_12 << 4);
    case 0x8A:
      return static_cast<uint16_t>(voice.position_20_9 >> 16);
    case 0x8B:
      return static_cast<uint16_t>(voice.position_20_9);
    case 0x8C:
      return voice.pan;
    case 0x8D:
      return voice.RampControlByte();
    case 0x8E:
      return static_cast<uint16_t>(active_voices_code_ | 0xE0);
    case 0x8F:
      return ReadIrqSource(acknowledge);
    case 0x41:
      return ReadDmaControl(acknowledge);
    case 0x42:
      return dma_start_;
    case 0x43:
      return static_cast<uint16_t>(dram_address_);
    case 0x44:
      return static_cast<uint16_t>(dram_address_ >> 16);
    case 0x45:
      return timer_control_;
    case 0x46:
      return timers_[0].count;
    case 0x47:
      return timers_[1].count;
    case 0x48:
      return sampling_rate_;
    case 0x49:
      return sampling_control_;
    case 0x4B:
      return joystick_trim_;
    case 0x4C:
      return reset_;
    default:
      return 0;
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
  active_voices_code_ = 13;
  reset_ = 0;
  wave_irq_voices_ = 0;  // SetControlByte and SetRampControlByte cleared every flag
  ramp_irq_voices_ = 0;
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
