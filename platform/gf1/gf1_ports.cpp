// The card's I/O ports: the board registers at base + 0..0Fh (mix control,
// IRQ status, AdLib-style timer interface, IRQ/DMA latches), the MIDI UART at
// base + 100h/101h, and the GF1 register protocol at base + 102h..107h.
#include "platform/gf1/private/gf1_device.h"

namespace pc::gf1 {

namespace {

constexpr uint16_t kPortMixControl = 0x000;
constexpr uint16_t kPortIrqStatus = 0x006;
constexpr uint16_t kPortAdlibIndex = 0x008;
constexpr uint16_t kPortAdlibData = 0x009;
constexpr uint16_t kPortAdlibIndexReadback = 0x00A;
constexpr uint16_t kPortLatch = 0x00B;
constexpr uint16_t kPortMailboxFirst = 0x00C;
constexpr uint16_t kPortMailboxLast = 0x00E;
constexpr uint16_t kPortRegisterControl = 0x00F;
constexpr uint16_t kPortMidiControl = 0x100;
constexpr uint16_t kPortMidiData = 0x101;
constexpr uint16_t kPortVoiceSelect = 0x102;
constexpr uint16_t kPortRegisterSelect = 0x103;
constexpr uint16_t kPortDataLow = 0x104;
constexpr uint16_t kPortDataHigh = 0x105;
constexpr uint16_t kPortDramData = 0x107;

constexpr uint8_t kAdlibTimerControlIndex = 4;

// What a register number does at the data ports, looked up once per access.
enum RegisterTrait : uint8_t {
  // Written and read as 16 bits; all others are 8-bit and live in the high data byte.
  kSixteenBit = 0x01,
  // A write changes what the voices play (or starts DRAM DMA, which stores to
  // what they play), so the frames before it are rendered first. The other
  // globals act on timers, IRQs and addresses only.
  kReachesVoices = 0x02,
  // A read acknowledges something when the value is taken.
  kAcknowledges = 0x04,
  // A read shows what the voices did (every read but the IRQ source, which
  // depends on the frames only while a voice may raise an IRQ).
  kShowsVoices = 0x08,
};

constexpr std::array<uint8_t, 256> kRegisterTraits = [] {
  std::array<uint8_t, 256> traits{};
  for (int number = 0; number < 256; ++number) {
    const int base = number & ~kReadRegister;
    const bool voice_number = number < kRegDmaControl || number >= kReadRegister;
    const bool sixteen_bit = voice_number
                                 ? (base >= kRegFrequency && base <= kRegEndLow) ||
                                       (base >= kRegCurrentVolume && base <= kRegPositionLow)
                                 : number == kRegDmaStart || number == kRegDramLow;
    const bool reaches_voices =
        number <= kRegActiveVoices || number == kRegDmaControl || number == kRegReset;
    const bool acknowledges =
        number == kRegIrqSource || number == kRegDmaControl || number == kRegSamplingControl;
    traits[static_cast<size_t>(number)] = static_cast<uint8_t>(
        (sixteen_bit ? kSixteenBit : 0) | (reaches_voices ? kReachesVoices : 0) |
        (acknowledges ? kAcknowledges : 0) | (number != kRegIrqSource ? kShowsVoices : 0));
  }
  return traits;
}();

// The data port's fast read of the IRQ source rests on this.
static_assert([] {
  for (int number = 0; number < 256; ++number) {
    const bool shows = kRegisterTraits[static_cast<size_t>(number)] & kShowsVoices;
    if (shows == (number == kRegIrqSource)) return false;
  }
  return true;
}());

bool Has(uint8_t number, RegisterTrait trait) { return kRegisterTraits[number] & trait; }

}  // namespace

// The ports a player's handler uses on every interrupt are tested first: a
// register or voice select needs the frames up to now only where the IRQ
// state may depend on them. Where it does not, the select is taken at once,
// with nothing to call.
void Device::WritePort8(uint16_t port, uint8_t value) {
  const uint16_t offset = static_cast<uint16_t>(port - base_port_);
  if (!IrqsNeedFrames()) {
    if (offset == kPortRegisterSelect) {
      latch_armed_ = false;
      register_select_ = value;
      data_low_ = 0;
      bus_latch_ = value;
      return;
    }
    if (offset == kPortVoiceSelect) {
      latch_armed_ = false;
      voice_select_ = value & 0x1F;
      bus_latch_ = value;
      return;
    }
    if (offset == kPortDataHigh && !Has(register_select_, kReachesVoices)) {
      latch_armed_ = false;
      bus_latch_ = value;
      // The timer acknowledge goes straight to the timers.
      if (register_select_ == kRegTimerControl) {
        WriteTimerControl(value);
      } else {
        WriteDataHigh(value);
      }
      return;
    }
  }
  WriteAnyPort(offset, value);
}

void Device::WriteAnyPort(uint16_t offset, uint8_t value) {
  // The latch register takes a write only straight after a mix control write.
  const bool armed = latch_armed_;
  latch_armed_ = false;
  if (offset == kPortRegisterSelect) {
    CatchUpIrqs();
    register_select_ = value;
    data_low_ = 0;
    bus_latch_ = value;
  } else if (offset == kPortDataHigh) {
    if (Has(register_select_, kReachesVoices)) {
      CatchUp();
    } else {
      CatchUpIrqs();
    }
    bus_latch_ = value;
    WriteDataHigh(value);
  } else if (offset == kPortVoiceSelect) {
    CatchUpIrqs();
    voice_select_ = value & 0x1F;
    bus_latch_ = value;
  } else if (offset == kPortDataLow) {
    CatchUpIrqs();
    data_low_ = value;
    bus_latch_ = value;
  } else {
    WriteOtherPort(offset, value, armed);
  }
}

void Device::WriteOtherPort(uint16_t offset, uint8_t value, bool latch_armed) {
  switch (offset) {
    case kPortDramData:
      CatchUp();
      StoreDram(dram_address_, value);
      return;
    case kPortMidiControl:
      CatchUpIrqs();
      WriteMidiControl(value);
      return;
    case kPortMidiData:
      CatchUpIrqs();
      WriteMidiData(value);
      return;
    case kPortLatch:
      CatchUp();
      if (latch_armed) WriteLatch(value);
      return;
    case kPortMixControl:
      CatchUp();
      WriteBoard(offset, value);
      return;
    default:
      CatchUpIrqs();
      if (offset < 0x10) WriteBoard(offset, value);
      return;
  }
}

uint8_t Device::ReadPort8(uint16_t port) {
  const uint16_t offset = static_cast<uint16_t>(port - base_port_);
  if (!IrqsNeedFrames()) {
    if (offset == kPortVoiceSelect) return voice_select_;
    if (offset == kPortIrqStatus) return IrqStatus();
    // Only the IRQ source register shows nothing of the voices: its read
    // at the high port is taken, acknowledging the voice it reports.
    if (offset == kPortDataHigh && !Has(register_select_, kShowsVoices)) {
      return bus_latch_ = ReadIrqSource(true);
    }
  }
  return ReadAnyPort(offset);
}

uint8_t Device::ReadAnyPort(uint16_t offset) {
  if (offset == kPortDataLow || offset == kPortDataHigh) {
    if (Has(register_select_, kShowsVoices)) {
      CatchUp();
    } else {
      CatchUpIrqs();
    }
    return bus_latch_ = ReadData(offset == kPortDataHigh);
  }
  CatchUpIrqs();
  if (offset == kPortVoiceSelect) return voice_select_;
  if (offset == kPortIrqStatus) return IrqStatus();
  if (offset < 0x10) return ReadBoard(offset);
  switch (offset) {
    case kPortMidiControl: return MidiStatus();
    case kPortMidiData:
      midi_receive_full_ = false;
      UpdateIrqLines();
      return midi_received_;
    case kPortRegisterSelect: return bus_latch_;
    case kPortDramData: return DramAt(dram_address_);
    default: return 0xFF;
  }
}

// A word read of the data port reads a register once, so a read that
// acknowledges acknowledges once. An 8-bit register shows in both halves.
uint16_t Device::ReadPort16(uint16_t port) {
  if (port != base_port_ + kPortDataLow) return PortDevice::ReadPort16(port);
  if (Has(register_select_, kShowsVoices)) {
    CatchUp();
  } else {
    CatchUpIrqs();
  }
  const uint16_t value = ReadRegister(register_select_, true);
  if (Has(register_select_, kSixteenBit)) {
    bus_latch_ = static_cast<uint8_t>(value >> 8);
    return value;
  }
  bus_latch_ = static_cast<uint8_t>(value);
  return static_cast<uint16_t>(value | value << 8);
}

// A word write of the data port is its low byte then its high byte; the low
// byte only latches, so the two go as one access.
void Device::WritePort16(uint16_t port, uint16_t value) {
  if (port != base_port_ + kPortDataLow) {
    PortDevice::WritePort16(port, value);
    return;
  }
  latch_armed_ = false;
  data_low_ = static_cast<uint8_t>(value);
  WritePort8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Device::WriteDataHigh(uint8_t value) {
  if (Has(register_select_, kSixteenBit)) {
    WriteRegister16(register_select_, static_cast<uint16_t>(data_low_ | value << 8));
  } else {
    WriteRegister8(register_select_, value);
  }
}

// 8-bit registers read the same on both data ports; only the high port
// acknowledges (a byte read of the low port merely looks).
uint8_t Device::ReadData(bool high_port) {
  if (Has(register_select_, kSixteenBit)) {
    const uint16_t value = ReadRegister(register_select_, false);
    return static_cast<uint8_t>(high_port ? value >> 8 : value);
  }
  return static_cast<uint8_t>(
      ReadRegister(register_select_, high_port && Has(register_select_, kAcknowledges)));
}

void Device::WriteBoard(uint16_t offset, uint8_t value) {
  switch (offset) {
    case kPortMixControl:
      mix_control_ = value;
      latch_armed_ = true;
      UpdateLineMasks();
      UpdateIrqLines();
      ServiceDma();
      break;
    case kPortAdlibIndex: adlib_index_ = value; break;
    case kPortAdlibData: WriteAdlibData(value); break;
    case kPortRegisterControl: register_control_ = value; break;
    default:
      if (offset >= kPortMailboxFirst && offset <= kPortMailboxLast)
        mailbox_[offset - kPortMailboxFirst] = value;
      break;
  }
}

uint8_t Device::ReadBoard(uint16_t offset) {
  switch (offset) {
    case kPortIrqStatus: return IrqStatus();
    case kPortAdlibIndex: {
      const uint8_t flags = static_cast<uint8_t>(timers_[0].expired << 6 | timers_[1].expired << 5);
      return static_cast<uint8_t>(flags != 0 ? flags | 0x80 : 0);
    }
    case kPortAdlibData: return adlib_data_;
    case kPortAdlibIndexReadback: return adlib_index_;
    default:
      if (offset >= kPortMailboxFirst && offset <= kPortMailboxLast)
        return mailbox_[offset - kPortMailboxFirst];
      return 0xFF;  // write-only or unused
  }
}

// Base + 0xF picks what base + 0xB writes: the IRQ/DMA latches (0, with mix
// control bit 6 choosing which), emulation registers (1-4), the IRQ-clear
// register (5, nothing latched to clear here: sources clear at their origin)
// or the jumper register (6).
void Device::WriteLatch(uint8_t value) {
  switch (register_control_) {
    case 0:
      if (mix_control_ & kMixSelectIrqLatch) {
        irq_latch_ = value;
        UpdateLineMasks();
      } else {
        dma_latch_ = value;
      }
      UpdateIrqLines();
      ServiceDma();
      break;
    case 1:
    case 2:
    case 3:
    case 4: emulation_registers_[register_control_ - 1u] = value; break;
    case 6: jumper_register_ = value; break;
    default: break;
  }
}

// Index 4 selects the timer control byte; any other index only latches data.
void Device::WriteAdlibData(uint8_t value) {
  if (adlib_index_ != kAdlibTimerControlIndex) {
    adlib_data_ = value;
    return;
  }
  if (value & 0x80) {
    timers_[0].expired = false;
    timers_[1].expired = false;
    return;
  }
  timers_[0].masked = value & 0x40;
  timers_[1].masked = value & 0x20;
  SetTimerRunning(0, value & 0x01);
  SetTimerRunning(1, value & 0x02);
}

// The 6850 UART transmits at once; with loopback the byte comes back.
void Device::WriteMidiControl(uint8_t value) {
  midi_control_ = value;
  if ((value & 0x03) == 0x03) midi_receive_full_ = false;
  UpdateIrqLines();
}

void Device::WriteMidiData(uint8_t value) {
  if (mix_control_ & kMixMidiLoopback) {
    midi_received_ = value;
    midi_receive_full_ = true;
    UpdateIrqLines();
  }
}

uint8_t Device::MidiStatus() const {
  const bool interrupt = IrqStatus() & (kStatusMidiTransmit | kStatusMidiReceive);
  return static_cast<uint8_t>(midi_receive_full_ | 0x02 | interrupt << 7);
}

}  // namespace pc::gf1
