#pragma once
// A stepped, headless machine with the card at 220h, driven through its ports
// as a driver would, and a sink that keeps every rendered frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "platform/testing/stepped_settings.h"

namespace gf1test {

constexpr uint16_t kBase = 0x220;
constexpr uint16_t kMixControl = kBase + 0x000;
constexpr uint16_t kIrqStatus = kBase + 0x006;
constexpr uint16_t kAdlibIndex = kBase + 0x008;
constexpr uint16_t kAdlibData = kBase + 0x009;
constexpr uint16_t kLatch = kBase + 0x00B;
constexpr uint16_t kRegisterControl = kBase + 0x00F;
constexpr uint16_t kVoiceSelect = kBase + 0x102;
constexpr uint16_t kRegisterSelect = kBase + 0x103;
constexpr uint16_t kDataLow = kBase + 0x104;
constexpr uint16_t kDataHigh = kBase + 0x105;
constexpr uint16_t kDramData = kBase + 0x107;

constexpr double kSlotsPerSecond = 617400.0;

class CapturingSink : public pc::AudioSink {
 public:
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override {
    samples.insert(samples.end(), left_right, left_right + 2 * frames);
    rate = rate_hz;
  }
  size_t frames() const { return samples.size() / 2; }
  int16_t left(size_t frame) const { return samples[2 * frame]; }
  int16_t right(size_t frame) const { return samples[2 * frame + 1]; }

  std::vector<int16_t> samples;
  uint32_t rate = 0;
};

inline pc::MachineSettings CardSettings(uint32_t dram_bytes = 1024 * 1024) {
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.card_installed = true;
  settings.card_port = kBase;
  settings.card_dram_bytes = dram_bytes;
  return settings;
}

// GF1 register access as drivers do it: select, then data.
inline void Write8(uint8_t number, uint8_t value) {
  PortOut8(kRegisterSelect, number);
  PortOut8(kDataHigh, value);
}
inline void Write16(uint8_t number, uint16_t value) {
  PortOut8(kRegisterSelect, number);
  PortOut16(kDataLow, value);
}
inline uint8_t Read8(uint8_t number) {
  PortOut8(kRegisterSelect, number);
  return PortIn8(kDataHigh);
}
inline uint16_t Read16(uint8_t number) {
  PortOut8(kRegisterSelect, number);
  return PortIn16(kDataLow);
}
inline void SelectVoice(uint8_t voice) { PortOut8(kVoiceSelect, voice); }

inline void Poke(uint32_t address, uint8_t value) {
  Write16(0x43, static_cast<uint16_t>(address));
  Write8(0x44, static_cast<uint8_t>(address >> 16));
  PortOut8(kDramData, value);
}
inline uint8_t Peek(uint32_t address) {
  Write16(0x43, static_cast<uint16_t>(address));
  Write8(0x44, static_cast<uint8_t>(address >> 16));
  return PortIn8(kDramData);
}

// A 20.9 address (integer part in bits 28-9) into a high/low register pair.
inline void WriteAddress(uint8_t high_register, uint32_t value_20_9) {
  Write16(high_register, static_cast<uint16_t>((value_20_9 >> 16) & 0x1FFF));
  Write16(static_cast<uint8_t>(high_register + 1), static_cast<uint16_t>(value_20_9));
}
inline uint32_t ReadPosition() {
  const uint32_t high = Read16(0x8A);
  const uint32_t low = Read16(0x8B);
  return (high & 0x1FFF) << 16 | low;
}
constexpr uint32_t At(uint32_t byte_address) { return byte_address << 9; }
// A 16-bit voice's byte address in the form its registers take.
constexpr uint32_t Translated(uint32_t byte_address) {
  return (byte_address & 0xC0000) | ((byte_address & 0x3FFFF) >> 1);
}

// The standard 8259 set-up of an AT BIOS: vectors 08h and 70h, all masked.
inline void InitialiseInterruptControllers() {
  PortOut8(0x20, 0x11);
  PortOut8(0x21, 0x08);
  PortOut8(0x21, 0x04);
  PortOut8(0x21, 0x01);
  PortOut8(0xA0, 0x11);
  PortOut8(0xA1, 0x70);
  PortOut8(0xA1, 0x02);
  PortOut8(0xA1, 0x01);
  PortOut8(0x21, 0xFF);
  PortOut8(0xA1, 0xFF);
}

// Requests latched in the interrupt controllers (IRR), slave in the high byte.
inline uint16_t RequestedLines() {
  PortOut8(0x20, 0x0A);
  PortOut8(0xA0, 0x0A);
  return static_cast<uint16_t>(PortIn8(0x20) | PortIn8(0xA0) << 8);
}

struct VoiceSetup {
  uint32_t start_20_9 = 0;
  uint32_t end_20_9 = 0;
  uint32_t position_20_9 = 0;
  uint16_t frequency_control = 0x0400;
  uint8_t control = 0x00;
  uint8_t ramp_control = 0x03;
  uint16_t volume = 0xFFF0;
  uint8_t pan = 0;
};

class Gf1Fixture : public ::testing::Test {
 protected:
  explicit Gf1Fixture(uint32_t dram_bytes = 1024 * 1024) : machine_(CardSettings(dram_bytes)) {
    pc::SetAudioSink(&sink_);
  }
  ~Gf1Fixture() override { pc::SetAudioSink(nullptr); }

  // A driver's initialisation: reset, voice count, every voice stopped and
  // silent, latches for DMA 1 and IRQ 11, line out on, then run with the DAC
  // and voice IRQs enabled. Frames rendered so far are dropped.
  void StartCard(int voices) {
    voices_ = voices;
    Write8(0x4C, 0x00);
    Write8(0x4C, 0x01);
    Write8(0x0E, static_cast<uint8_t>(0xC0 | (voices - 1)));
    for (uint8_t voice = 0; voice < 32; ++voice) {
      SelectVoice(voice);
      Write8(0x00, 0x03);
      Write8(0x0D, 0x03);
      Write16(0x09, 0);
    }
    PortOut8(kMixControl, 0x0B);
    PortOut8(kLatch, 0x01);  // DMA select 1: channel 1
    PortOut8(kMixControl, 0x4B);
    PortOut8(kLatch, 0x05);  // channel 1 IRQ: 11
    PortOut8(kMixControl, 0x09);
    Write8(0x4C, 0x07);
    sink_.samples.clear();
  }

  static void SetUpVoice(uint8_t voice, const VoiceSetup& setup) {
    SelectVoice(voice);
    Write8(0x00, 0x03);
    WriteAddress(0x02, setup.start_20_9);
    WriteAddress(0x04, setup.end_20_9);
    WriteAddress(0x0A, setup.position_20_9);
    Write16(0x01, setup.frequency_control);
    Write16(0x09, setup.volume);
    Write8(0x0C, setup.pan);
    Write8(0x0D, setup.ramp_control);
    Write8(0x00, setup.control);
  }

  // Advances machine time until exactly `frames` more frames were output.
  void AdvanceFrames(size_t frames) {
    const size_t target = sink_.frames() + frames;
    const double slot_ns = 1e9 / kSlotsPerSecond;
    while (sink_.frames() < target) {
      const size_t remaining = target - sink_.frames();
      // Never more than `remaining` frames per step: one slot is less than a frame.
      const double step = remaining > 1 ? (remaining - 1) * voices_ * slot_ns : slot_ns - 1;
      machine_.AdvanceBy(static_cast<pc::MachineTime>(step > 1 ? step : 1));
    }
  }

  pc::Machine machine_;
  CapturingSink sink_;
  int voices_ = 14;
};

}  // namespace gf1test
