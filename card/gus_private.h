#pragma once
// The card unit's state and its register access, shared by the card's sources.
#include <cstdint>

#include "card/gus.h"
#include "platform/machine/cpu.h"

namespace gus {

// Offsets from the base port.
constexpr uint16_t kMixControl = 0x000;
constexpr uint16_t kIrqStatus = 0x006;
constexpr uint16_t kLatch = 0x00B;
constexpr uint16_t kRegisterControl = 0x00F;
constexpr uint16_t kMidiControl = 0x100;
constexpr uint16_t kMidiData = 0x101;
constexpr uint16_t kVoiceSelect = 0x102;
constexpr uint16_t kRegisterSelect = 0x103;
constexpr uint16_t kDataLow = 0x104;
constexpr uint16_t kDataHigh = 0x105;
constexpr uint16_t kDramData = 0x107;

// GF1 registers as written; voice registers read at number + 80h.
constexpr uint8_t kVoiceControl = 0x00;
constexpr uint8_t kFrequency = 0x01;
constexpr uint8_t kStartHigh = 0x02;
constexpr uint8_t kStartLow = 0x03;
constexpr uint8_t kEndHigh = 0x04;
constexpr uint8_t kEndLow = 0x05;
constexpr uint8_t kRampRate = 0x06;
constexpr uint8_t kRampStart = 0x07;
constexpr uint8_t kRampEnd = 0x08;
constexpr uint8_t kVolume = 0x09;
constexpr uint8_t kPositionHigh = 0x0A;
constexpr uint8_t kPositionLow = 0x0B;
constexpr uint8_t kPan = 0x0C;
constexpr uint8_t kRampControl = 0x0D;
constexpr uint8_t kActiveVoices = 0x0E;
constexpr uint8_t kIrqSource = 0x8F;
constexpr uint8_t kDmaControl = 0x41;
constexpr uint8_t kDramAddressLow = 0x43;
constexpr uint8_t kDramAddressHigh = 0x44;
constexpr uint8_t kTimerControl = 0x45;
constexpr uint8_t kSamplingControl = 0x49;
constexpr uint8_t kReset = 0x4C;
constexpr uint8_t kRead = 0x80;

// Reset register bits: run, DAC enable, master IRQ enable.
constexpr uint8_t kResetRunning = 0x07;

struct UnitState {
  GusConfig config;
  bool configuration_read = false;
  bool found_by_search = false;
  uint16_t base = 0x220;
  // Images of the write-only mix control and of the timer control.
  uint8_t mix_image = 0x08;
  uint8_t timer_image = 0;
  uint8_t voices = 32;
  InterruptHandler saved_gf1_vector = nullptr;
  InterruptHandler saved_midi_vector = nullptr;
};
UnitState& State();

uint16_t Port(uint16_t offset);
// Register accesses: select, then data, with interrupts held off between.
void Write8(uint8_t number, uint8_t value);
void Write16(uint8_t number, uint16_t value);
uint8_t Read8(uint8_t number);
uint16_t Read16(uint8_t number);
// Seven reads of the DRAM port.
void ShortDelay(int times = 1);

}  // namespace gus
