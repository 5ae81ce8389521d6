#pragma once
// Card output: everything the engine says to the GF1 through its ports.
// The loaders' side (reset, upload, loop ends) is declared in card_io.h; this
// header holds what the sequencer and the interrupt use: the card
// configuration, the register access, the volume tables and the commit.
#include <array>
#include <cstdint>

#include "engine/card_io.h"

namespace engine {

// Port, IRQ and DMA channel the engine drives the card with.
struct CardConfig {
  uint16_t port = 0x220;
  uint8_t irq = 0;
  uint8_t dma = 0;
};

// The card drives at least this many voices.
constexpr uint16_t kMinimumVoices = 14;

// Rate constants by used channel count 0..32: 1712 x 8363 x 1024 divided by
// the card's output rate for that many voices (14 at least). Card frequency
// value = rate constant div period.
inline constexpr std::array<uint32_t, 33> kRateConstants = {
    332528, 332528, 332528, 332528, 332528, 332528, 332528, 332528, 332528, 332528, 332528,
    332528, 332528, 332528, 332528, 355935, 379909, 403981, 427537, 451216, 474580, 498793,
    521869, 547183, 570604, 593705, 618756, 640372, 663553, 688475, 711870, 736910, 759819};

// The 257 GF1 volume words, entry i about i/256 of full amplitude.
extern const std::array<uint16_t, 257> kVolumeTable;

// What the engine keeps of the card for the loaded song: set by the card
// reset while the song loads and by StartPlaying.
struct CardOutput {
  uint16_t active_voices = kMinimumVoices;
  uint32_t rate_constant = kRateConstants[0];
  // The volume table scaled by the amplification StartPlaying was given.
  std::array<uint16_t, 257> work_volume = kVolumeTable;
  bool upload_by_dma = false;
  bool dma_warm_up_due = true;  // the next DMA upload first settles the card's DMA logic
};

// Card port offsets from the base port.
constexpr uint16_t kMixControl = 0x000;
constexpr uint16_t kIrqStatus = 0x006;
constexpr uint16_t kTimerControl = 0x008;
constexpr uint16_t kTimerData = 0x009;
constexpr uint16_t kLatchPort = 0x00B;
constexpr uint16_t kRegisterControl = 0x00F;
constexpr uint16_t kVoiceSelect = 0x102;
constexpr uint16_t kRegisterSelect = 0x103;
constexpr uint16_t kDataLow = 0x104;
constexpr uint16_t kDataHigh = 0x105;
constexpr uint16_t kDramData = 0x107;

// GF1 registers.
enum Gf1Register : uint8_t {
  kRegVoiceControl = 0x00,
  kRegFrequency = 0x01,
  kRegLoopStartHigh = 0x02,
  kRegLoopStartLow = 0x03,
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
  kRegDmaControl = 0x41,
  kRegDmaAddress = 0x42,
  kRegDramLow = 0x43,
  kRegDramHigh = 0x44,
  kRegTimerControl = 0x45,
  kRegTimer1Count = 0x46,
  kRegSamplingControl = 0x49,
  kRegReset = 0x4C,
  kRegIrqSource = 0x8F,
};

// The card configuration the program gave (SetGusPort, SetGusIrq, SetGusDma),
// and the port at `offset` from its base port.
const CardConfig& CardSettings();
uint16_t CardPort(uint16_t offset);

void WriteRegister8(uint8_t reg, uint8_t value);
// A further write to the 8-bit register the last access selected: the select
// stays until the next one.
void WriteSelectedRegister8(uint8_t value);
void WriteRegister16(uint8_t reg, uint16_t value);
uint8_t ReadRegister8(uint8_t reg);
void SelectVoice(uint8_t voice);

// Voices driven and the rate constant for that count.
uint16_t ActiveVoices();
uint32_t RateConstant();
constexpr uint32_t RateConstantFor(uint16_t used_channels) {
  return kRateConstants[used_channels < kRateConstants.size() ? used_channels
                                                              : kRateConstants.size() - 1];
}

// The card's 16-bit address form: bank bits kept, the rest in words.
constexpr uint32_t To16BitAddress(uint32_t address) {
  return (address & 0xC0000) | ((address & 0x3FFFF) >> 1);
}

// The working table StartPlaying derives with the amplification.
void BuildWorkVolumeTable(uint8_t amplification, uint16_t used_channels);
uint16_t WorkVolume(uint16_t index);

// Pan register of a voice (0..15).
void WriteVoicePan(uint8_t voice, uint8_t pan_register);
// Voice control 3 and ramp control 3 on every active voice.
void StopAllVoices();

// The two halves of a tick's commit of the engine's play state (fourth and
// fifth interrupt after the tick).
void CommitRampDown();
void CommitVoices();

// DRAM byte access by port I/O.
uint8_t PeekDram(uint32_t address);
void PokeDram(uint32_t address, uint8_t value);

}  // namespace engine
