#include "platform/gf1_voice.h"

#include <algorithm>

namespace pc::gf1 {

AmplitudeTable::AmplitudeTable() {
  for (int volume = 1; volume <= kVolumeMax; ++volume) {
    const int exponent = volume >> 8;
    const int mantissa = volume & 0xFF;
    // (256 + m) * 2^e / 2^24 in Q16 is (256 + m) * 2^e / 2^8, rounded.
    amplitude_q16_[static_cast<size_t>(volume)] = (((256 + mantissa) << exponent) + 128) >> 8;
  }
}

const AmplitudeTable& Amplitudes() {
  static const AmplitudeTable table;
  return table;
}

uint8_t Voice::ControlByte() const {
  return static_cast<uint8_t>(stopped | stop_requested << 1 | sixteen_bit << 2 | loop_enabled << 3 |
                              bidirectional << 4 | wave_irq_enabled << 5 | decreasing << 6 |
                              wave_irq_pending << 7);
}

// Bit 7 of a write sets the pending IRQ only together with the IRQ enable;
// any write without both clears it (how drivers acknowledge a voice).
void Voice::SetControlByte(uint8_t value) {
  stopped = value & 0x01;
  stop_requested = value & 0x02;
  sixteen_bit = value & 0x04;
  loop_enabled = value & 0x08;
  bidirectional = value & 0x10;
  wave_irq_enabled = value & 0x20;
  decreasing = value & 0x40;
  wave_irq_pending = (value & 0xA0) == 0xA0;
}

uint8_t Voice::RampControlByte() const {
  return static_cast<uint8_t>(ramp_stopped | ramp_stop_requested << 1 | rollover << 2 | ramp_loop << 3 |
                              ramp_bidirectional << 4 | ramp_irq_enabled << 5 | ramp_decreasing << 6 |
                              ramp_irq_pending << 7);
}

void Voice::SetRampControlByte(uint8_t value) {
  ramp_stopped = value & 0x01;
  ramp_stop_requested = value & 0x02;
  rollover = value & 0x04;
  ramp_loop = value & 0x08;
  ramp_bidirectional = value & 0x10;
  ramp_irq_enabled = value & 0x20;
  ramp_decreasing = value & 0x40;
  ramp_irq_pending = (value & 0xA0) == 0xA0;
  ramp_frames = 0;
}

// The boundary is the end address going up and the start address going down,
// reached when the position gets to or past it. The test is unsigned, so a
// voice stepping down below address 0 wraps to the top of DRAM and plays on,
// as the real chip does. A loop takes precedence over rollover.
void Voice::StepAddress() {
  const uint32_t step = frequency_control >> 1;
  uint32_t overshoot = 0;
  if (!decreasing) {
    position_20_9 = (position_20_9 + step) & kPositionMask;
    if (position_20_9 < end_20_9) return;
    overshoot = position_20_9 - end_20_9;
  } else {
    position_20_9 = (position_20_9 - step) & kPositionMask;
    if (position_20_9 > start_20_9) return;
    overshoot = start_20_9 - position_20_9;
  }
  if (wave_irq_enabled) wave_irq_pending = true;
  if (loop_enabled) {
    if (bidirectional) decreasing = !decreasing;
    position_20_9 = (decreasing ? end_20_9 - overshoot : start_20_9 + overshoot) & kPositionMask;
  } else if (!rollover) {
    stopped = true;
    position_20_9 = decreasing ? start_20_9 : end_20_9;
  }
}

void Voice::ReraiseBoundaryIrq() {
  if (!wave_irq_enabled) return;
  if (decreasing ? position_20_9 <= start_20_9 : position_20_9 >= end_20_9) wave_irq_pending = true;
}

// Whole steps of (rate & 63) every 8^(rate >> 6) frames, toward the end value
// going up and the start value going down; the overshoot carries into a loop.
void Voice::StepRamp() {
  const unsigned period_frames = 1u << (3 * (ramp_rate >> 6));
  if (++ramp_frames < period_frames) return;
  ramp_frames = 0;
  const int step = ramp_rate & 63;
  const int low = ramp_start << 4;
  const int high = ramp_end << 4;
  int volume = volume_12;
  int overshoot = 0;
  if (!ramp_decreasing) {
    volume += step;
    if (volume < high) {
      volume_12 = static_cast<uint16_t>(std::min(volume, kVolumeMax));
      return;
    }
    overshoot = volume - high;
  } else {
    volume -= step;
    if (volume > low) {
      volume_12 = static_cast<uint16_t>(std::max(volume, 0));
      return;
    }
    overshoot = low - volume;
  }
  if (ramp_irq_enabled) ramp_irq_pending = true;
  if (ramp_loop) {
    if (ramp_bidirectional) ramp_decreasing = !ramp_decreasing;
    volume = ramp_decreasing ? high - overshoot : low + overshoot;
  } else {
    ramp_stopped = true;
    volume = ramp_decreasing ? low : high;
  }
  volume_12 = static_cast<uint16_t>(std::clamp(volume, 0, kVolumeMax));
}

namespace {

// Samples are signed; 8-bit ones count as their high byte. The next sample is
// the one that follows in DRAM, whatever the loop says. A 16-bit voice's
// address is a word index inside the 256 KiB bank of its bits 19-18.
template <bool kSixteenBit>
inline int32_t SampleAt(const uint8_t* dram, uint32_t position_20_9) {
  const uint32_t index = position_20_9 >> 9;
  const int32_t fraction = static_cast<int32_t>(position_20_9 & 0x1FF);
  int32_t current = 0;
  int32_t next = 0;
  if constexpr (kSixteenBit) {
    const uint32_t bank = index & 0xC0000;
    const uint32_t word = index & 0x1FFFF;
    const uint8_t* first = dram + (bank | word << 1);
    const uint8_t* second = dram + (bank | ((word + 1) & 0x1FFFF) << 1);
    current = static_cast<int16_t>(static_cast<uint16_t>(first[0] | first[1] << 8));
    next = static_cast<int16_t>(static_cast<uint16_t>(second[0] | second[1] << 8));
  } else {
    current = static_cast<int8_t>(dram[index & kDramAddressMask]) * 256;
    next = static_cast<int8_t>(dram[(index + 1) & kDramAddressMask]) * 256;
  }
  return current + (((next - current) * fraction) >> 9);
}

// The voice is copied into locals for the run so its fields stay in registers
// while the accumulator is written.
template <bool kSixteenBit>
void MixRunning(Voice& state, const uint8_t* dram, int32_t* accumulator, size_t frames) {
  Voice voice = state;
  const AmplitudeTable& amplitudes = Amplitudes();
  const int left_attenuation = kPanAttenuation[voice.pan & 15];
  const int right_attenuation = kPanAttenuation[15 - (voice.pan & 15)];
  int32_t left_gain = amplitudes.Attenuated(voice.volume_12, left_attenuation);
  int32_t right_gain = amplitudes.Attenuated(voice.volume_12, right_attenuation);
  for (size_t frame = 0; frame < frames; ++frame) {
    const int32_t sample = SampleAt<kSixteenBit>(dram, voice.position_20_9);
    accumulator[2 * frame] += (sample * left_gain) >> 16;
    accumulator[2 * frame + 1] += (sample * right_gain) >> 16;
    if (voice.AddressRunning()) voice.StepAddress();
    if (voice.RampRunning()) {
      voice.StepRamp();
      left_gain = amplitudes.Attenuated(voice.volume_12, left_attenuation);
      right_gain = amplitudes.Attenuated(voice.volume_12, right_attenuation);
    }
  }
  state = voice;
}

}  // namespace

// A voice with both engines stopped still sounds: it holds the sample at its
// position at its volume, the same value every frame.
void Voice::Mix(const uint8_t* dram, int32_t* accumulator, size_t frames) {
  if (!AddressRunning()) ReraiseBoundaryIrq();
  if (AddressRunning() || RampRunning()) {
    if (sixteen_bit) {
      MixRunning<true>(*this, dram, accumulator, frames);
    } else {
      MixRunning<false>(*this, dram, accumulator, frames);
    }
    return;
  }
  if (volume_12 == 0) return;
  const int32_t sample = sixteen_bit ? SampleAt<true>(dram, position_20_9) : SampleAt<false>(dram, position_20_9);
  const AmplitudeTable& amplitudes = Amplitudes();
  const int32_t left = (sample * amplitudes.Attenuated(volume_12, kPanAttenuation[pan & 15])) >> 16;
  const int32_t right = (sample * amplitudes.Attenuated(volume_12, kPanAttenuation[15 - (pan & 15)])) >> 16;
  if (left == 0 && right == 0) return;
  for (size_t frame = 0; frame < frames; ++frame) {
    accumulator[2 * frame] += left;
    accumulator[2 * frame + 1] += right;
  }
}

}  // namespace pc::gf1
