#pragma once
// One GF1 synthesiser voice: its address engine (20.9 fixed-point position
// between a start and an end boundary), its volume-ramp engine (12-bit
// logarithmic volume) and its pan, and the mixer that renders a run of frames
// of it into a stereo accumulator. Private to the card (gf1_*.cpp).
#include <array>
#include <cstddef>
#include <cstdint>

namespace pc::gf1 {

// DRAM addresses are 20 bits (1 MiB, four 256 KiB banks); positions carry 9
// more fraction bits and wrap modulo 2^29.
constexpr uint32_t kDramAddressMask = 0xFFFFF;
constexpr uint32_t kDramBytes = kDramAddressMask + 1;
constexpr uint32_t kPositionMask = (1u << 29) - 1;
// Zero bytes after DRAM, so that the mixer may load a few bytes at once at its last address.
constexpr uint32_t kDramPaddingBytes = 16;
// Frames mixed in one call at most, and the room after them the mixer may
// touch (eight frames of each side, adding zero).
constexpr size_t kMaxMixFrames = 1024;
constexpr size_t kMixPaddingFrames = 8;
// The accumulator keeps each side's sums apart: left from element 0, right
// from this one, so a block of frames goes to each side as it is, and the
// pairs are put together once, at the output.
constexpr size_t kAccumulatorStride = kMaxMixFrames + kMixPaddingFrames;
constexpr int kVolumeMax = 4095;

// Left-channel attenuation per pan position in 12-bit volume steps; the right
// channel uses the entry for 15 - pan. A constant-power law (gain^2 =
// (15 - pan) / 15 on the left), with 4095 meaning muted.
constexpr std::array<uint16_t, 16> kPanAttenuation = {0,   13,  26,  41,  57,  75,  94,  116,
                                                      141, 169, 203, 244, 297, 372, 500, 4095};

// Linear amplitude of a 12-bit volume (exponent in bits 11-8, mantissa in
// bits 7-0): (256 + m) * 2^e / 2^24, in Q16 (65536 = 1.0). Volume 0 is silence.
class AmplitudeTable {
 public:
  constexpr AmplitudeTable() {
    for (int volume = 1; volume <= kVolumeMax; ++volume) {
      const int exponent = volume >> 8;
      const int mantissa = volume & 0xFF;
      // (256 + m) * 2^e / 2^24 in Q16 is (256 + m) * 2^e / 2^8, rounded.
      amplitude_q16_[static_cast<size_t>(volume)] = (((256 + mantissa) << exponent) + 128) >> 8;
    }
  }
  constexpr int32_t operator[](int volume_12) const {
    return amplitude_q16_[static_cast<size_t>(volume_12)];
  }
  // The amplitude a pan attenuation leaves of a volume (clamped at silence).
  constexpr int32_t Attenuated(int volume_12, int attenuation) const {
    const int level = volume_12 - attenuation;
    return level > 0 ? amplitude_q16_[static_cast<size_t>(level)] : 0;
  }

 private:
  std::array<int32_t, kVolumeMax + 1> amplitude_q16_{};
};
inline constexpr AmplitudeTable kAmplitudes{};

// One step of the address engine: true when the position reached or passed
// the boundary of its direction, with the overshoot. The test is unsigned, so
// a voice stepping down below address 0 wraps to the top of DRAM and plays
// on, as the real chip does.
inline bool StepForward(uint32_t& position_20_9, uint32_t step, uint32_t end_20_9,
                        uint32_t& overshoot) {
  position_20_9 = (position_20_9 + step) & kPositionMask;
  if (position_20_9 < end_20_9) return false;
  overshoot = position_20_9 - end_20_9;
  return true;
}
inline bool StepBackward(uint32_t& position_20_9, uint32_t step, uint32_t start_20_9,
                         uint32_t& overshoot) {
  position_20_9 = (position_20_9 - step) & kPositionMask;
  if (position_20_9 > start_20_9) return false;
  overshoot = start_20_9 - position_20_9;
  return true;
}

struct Voice {
  // Register 0x00, voice (address) control.
  bool stopped = true;            // bit 0, set by the voice at a non-looping boundary
  bool stop_requested = false;    // bit 1
  bool sixteen_bit = false;       // bit 2
  bool loop_enabled = false;      // bit 3
  bool bidirectional = false;     // bit 4
  bool wave_irq_enabled = false;  // bit 5
  bool decreasing = false;        // bit 6
  bool wave_irq_pending = false;  // read as bit 7

  uint16_t frequency_control = 0x0400;  // bits 15-1: position step in 1/512 sample
  uint32_t start_20_9 = 0;              // lower boundary
  uint32_t end_20_9 = 0;                // upper boundary
  uint32_t position_20_9 = 0;

  // Register 0x0D, volume ramp control.
  bool ramp_stopped = true;          // bit 0
  bool ramp_stop_requested = false;  // bit 1
  bool rollover = false;             // bit 2: acts on the address engine
  bool ramp_loop = false;            // bit 3
  bool ramp_bidirectional = false;   // bit 4
  bool ramp_irq_enabled = false;     // bit 5
  bool ramp_decreasing = false;      // bit 6
  bool ramp_irq_pending = false;     // read as bit 7

  uint8_t ramp_rate = 0;   // bits 5-0 step, bits 7-6 apply every 8^n frames
  uint8_t ramp_start = 0;  // bits 11-4 of the lower ramp limit
  uint8_t ramp_end = 0;    // bits 11-4 of the upper ramp limit
  uint16_t volume_12 = 0;
  uint16_t ramp_frames = 0;  // frames since the last ramp step
  uint8_t pan = 7;

  bool AddressRunning() const { return !stopped && !stop_requested; }
  bool RampRunning() const { return !ramp_stopped && !ramp_stop_requested; }
  // Whether mixing may change the voice: an engine runs, or a stopped voice
  // may raise its wavetable IRQ again. A voice that does not move sounds one
  // value, its sample at its position at its volume, until it is written to.
  bool Moves() const { return AddressRunning() || RampRunning() || wave_irq_enabled; }
  // Mixing may set one of its pending IRQs.
  bool MayRaiseIrq() const { return wave_irq_enabled || ramp_irq_enabled; }

  uint8_t ControlByte() const;
  void SetControlByte(uint8_t value);
  uint8_t RampControlByte() const;
  void SetRampControlByte(uint8_t value);

  // One frame's advance of each engine, as the GF1 does after output.
  void StepAddress() {
    uint32_t overshoot = 0;
    if (decreasing ? StepBackward(position_20_9, frequency_control >> 1, start_20_9, overshoot)
                   : StepForward(position_20_9, frequency_control >> 1, end_20_9, overshoot)) {
      ReachBoundary(overshoot);
    }
  }
  // The ramp moves by whole steps every 8^(rate >> 6) frames.
  void StepRamp() {
    if (++ramp_frames < 1u << (3 * (ramp_rate >> 6))) return;
    ramp_frames = 0;
    ApplyRampStep();
  }
  // What the address engine does on reaching its boundary with an overshoot.
  void ReachBoundary(uint32_t overshoot);
  void ApplyRampStep();
  // A stopped voice whose IRQ is enabled raises it again while it sits on
  // the boundary of its direction.
  void ReraiseBoundaryIrq();

  // Adds frames (at most kMaxMixFrames) of this voice into the left and
  // right sums of accumulator (see kAccumulatorStride), which have room for
  // kMixPaddingFrames more, and advances
  // it by as many frames. A voice that holds one value for all the frames
  // adds it once to held (a left/right pair added to every frame).
  // dram_stores counts the stores to DRAM so far.
  void Mix(const uint8_t* dram, uint64_t dram_stores, int32_t* accumulator, int32_t* held,
           size_t frames);
  // Brings held_left and held_right up to date for a voice with both engines
  // stopped.
  void RefreshHeld(const uint8_t* dram, uint64_t dram_stores);

  // A held voice's value (left, right) and what it was worked out from:
  // position, volume, pan and width packed into held_key, and the DRAM
  // store count then.
  uint64_t held_key = ~uint64_t{0};
  uint64_t held_dram_stores = 0;
  int32_t held_left = 0;
  int32_t held_right = 0;
};

}  // namespace pc::gf1
