// The mixer: a run of frames of one voice into the card's accumulator, as
// the address and ramp engines move it. A voice at a fixed volume, one whose
// ramp runs and one that holds a value each have their own path; runs clear
// of a boundary go to the AVX2 kernels where the processor has them.
#include "platform/gf1/private/gf1_mixer.h"

#include <algorithm>

#include "platform/gf1/private/gf1_voice.h"

namespace pc::gf1 {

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

inline Gains GainsOf(const Voice& voice) {
  return {kAmplitudes.Attenuated(voice.volume_12, kPanAttenuation[voice.pan & 15]),
          kAmplitudes.Attenuated(voice.volume_12, kPanAttenuation[15 - (voice.pan & 15)])};
}

// One frame of a voice at fixed gains into its left and right sums.
template <bool kSixteenBit>
inline void MixFrame(const uint8_t* dram, uint32_t position_20_9, Gains gains, int32_t* sums) {
  const int32_t sample = SampleAt<kSixteenBit>(dram, position_20_9);
  sums[0] += (sample * gains.left) >> kMixShift;
  sums[kAccumulatorStride] += (sample * gains.right) >> kMixShift;
}

// Frames whose step cannot reach the boundary: the position stays strictly
// inside (boundary, position] going down or [position, boundary) going up, so
// neither the boundary test nor the 29-bit wrap is needed for them.
template <bool kDecreasing>
inline size_t FramesClearOfBoundary(uint32_t position_20_9, uint32_t step, uint32_t boundary_20_9,
                                    size_t frames) {
  if (kDecreasing ? position_20_9 <= boundary_20_9 : position_20_9 >= boundary_20_9) return 0;
  if (step == 0) return frames;
  const uint32_t room =
      kDecreasing ? position_20_9 - boundary_20_9 - 1 : boundary_20_9 - position_20_9 - 1;
  if (room >= uint64_t{step} * frames) return frames;
  return room / step;
}

// The common case: the address engine runs at a fixed volume, or (kRamping)
// at the gains of ramp (from this run's first frame on). Runs until the
// frames are done or just past a boundary (whatever the boundary changed is
// picked up by the caller); returns the frames mixed.
template <bool kSixteenBit, bool kDecreasing, bool kRamping>
size_t MixPlaying(Voice& voice, const uint8_t* dram, int32_t* accumulator, const RampView* ramp,
                  size_t frames) {
  // Kept as two values: a packed pair is built on the stack, and reading it back stalls.
  const int32_t left_gain =
      kRamping ? 0 : kAmplitudes.Attenuated(voice.volume_12, kPanAttenuation[voice.pan & 15]);
  const int32_t right_gain =
      kRamping ? 0
               : kAmplitudes.Attenuated(voice.volume_12, kPanAttenuation[15 - (voice.pan & 15)]);
  auto gains_at = [&](size_t frame) {
    return kRamping ? ramp->At(frame) : Gains{left_gain, right_gain};
  };
  const uint32_t step = voice.frequency_control >> 1;
  const uint32_t boundary = kDecreasing ? voice.start_20_9 : voice.end_20_9;
  uint32_t position = voice.position_20_9;
  const size_t clear = FramesClearOfBoundary<kDecreasing>(position, step, boundary, frames);
  size_t frame = 0;
  if (!kRamping && left_gain == 0 && right_gain == 0) {
    // A voice at no amplitude adds nothing (a product with 0 shifts to 0):
    // only its position moves.
    frame = clear;
    const auto moved = static_cast<uint32_t>(clear * step);
    position = kDecreasing ? position - moved : position + moved;
  }
#ifdef ORBANDEL_GF1_AVX2
  if (frame == 0 && clear >= kMinBlockRun && has_avx2) {
    // The positions the blocks fetch at, extra lanes of the last one included.
    const auto span = static_cast<uint32_t>(((clear + 7) / 8 * 8 - 1) * step);
    const bool fits = kDecreasing
                          ? position >= span && BlocksFit<kSixteenBit>(position - span, position)
                          : BlocksFit<kSixteenBit>(position, position + span);
    if (fits) {
      const int32_t signed_step =
          kDecreasing ? -static_cast<int32_t>(step) : static_cast<int32_t>(step);
      auto mix = [&]<BlockFetch kFetch>() {
        MixBlocks<kSixteenBit, kFetch, kRamping>(dram, position, signed_step, left_gain, right_gain,
                                                 ramp, accumulator, clear);
      };
      if (kSixteenBit ? step >= kNarrowSixteenBitStep : step >= kNarrowStep) {
        mix.template operator()<BlockFetch::kGather>();
      } else if (!kSixteenBit && step < kWindowStep) {
        mix.template operator()<BlockFetch::kWindow>();
      } else {
        mix.template operator()<BlockFetch::kHalves>();
      }
      frame = clear;
      const auto moved = static_cast<uint32_t>(clear * step);
      position = kDecreasing ? position - moved : position + moved;
    }
  }
#endif
  for (; frame < clear; ++frame) {
    MixFrame<kSixteenBit>(dram, position, gains_at(frame), accumulator + frame);
    position = kDecreasing ? position - step : position + step;
  }
  uint32_t overshoot = 0;
  for (size_t frame = clear; frame < frames; ++frame) {
    MixFrame<kSixteenBit>(dram, position, gains_at(frame), accumulator + frame);
    if (kDecreasing ? StepBackward(position, step, boundary, overshoot)
                    : StepForward(position, step, boundary, overshoot)) {
      voice.position_20_9 = position;
      voice.ReachBoundary(overshoot);
      return frame + 1;
    }
  }
  voice.position_20_9 = position;
  return frames;
}

// Steps the ramp through up to frames frames, writing the gains each frame
// mixes at (the volume before that frame's step), and stops after the frame
// whose step stops the ramp. Returns the frames stepped. The ramp moves every
// 8^n frames, so the gains hold between its steps. The extra lanes after the
// frames get zero gains.
size_t StepRampAhead(Voice& voice, RampGains& ramp, size_t frames) {
  const int left_attenuation = kPanAttenuation[voice.pan & 15];
  const int right_attenuation = kPanAttenuation[15 - (voice.pan & 15)];
  size_t frame = 0;
  while (frame < frames) {
    const uint32_t period = 1u << (3 * (voice.ramp_rate >> 6));
    if (period == 1) {
      // A step every frame: the steps that stay short of the limit just move
      // the volume (limits are at most 0xFF0, so no clamp applies there).
      const int step = voice.ramp_rate & 63;
      int volume = voice.volume_12;
      const int limit = voice.ramp_decreasing ? voice.ramp_start << 4 : voice.ramp_end << 4;
      const int room = voice.ramp_decreasing ? volume - limit - 1 : limit - volume - 1;
      size_t safe = 0;
      if (room >= 0) safe = step == 0 ? frames : static_cast<size_t>(room / step);
      const size_t count = std::min(safe, frames - frame);
      const int move = voice.ramp_decreasing ? -step : step;
      const size_t end = frame + count;
#ifdef ORBANDEL_GF1_AVX2
      if (count >= 8 && has_avx2) {
        const size_t blocks = count / 8 * 8;
        RampAmplitudesAvx2(volume, move, left_attenuation, right_attenuation, ramp.left + frame,
                           ramp.right + frame, blocks);
        frame += blocks;
        volume += static_cast<int>(blocks) * move;
      }
#endif
      for (; frame < end; ++frame, volume += move) {
        ramp.left[frame] = kAmplitudes.Attenuated(volume, left_attenuation);
        ramp.right[frame] = kAmplitudes.Attenuated(volume, right_attenuation);
      }
      voice.volume_12 = static_cast<uint16_t>(volume);
      voice.ramp_frames = 0;
      if (frame == frames) break;
    }
    // The frame of the next step, counted from 1: the counter may already
    // be at or past a shorter period than the one it counted for.
    const size_t until = voice.ramp_frames + 1u >= period ? 1 : period - voice.ramp_frames;
    const int32_t left = kAmplitudes.Attenuated(voice.volume_12, left_attenuation);
    const int32_t right = kAmplitudes.Attenuated(voice.volume_12, right_attenuation);
    const size_t count = std::min(until, frames - frame);
    std::fill_n(ramp.left + frame, count, left);
    std::fill_n(ramp.right + frame, count, right);
    frame += count;
    if (count < until) {
      voice.ramp_frames = static_cast<uint16_t>(voice.ramp_frames + count);
      break;
    }
    voice.ramp_frames = 0;
    voice.ApplyRampStep();
    if (!voice.RampRunning()) break;
  }
  std::fill_n(ramp.left + frame, 8, 0);
  std::fill_n(ramp.right + frame, 8, 0);
  return frame;
}

// A running ramp changes the gains as it steps. The two engines do not act
// on each other, so the ramp's steps are taken ahead and the address engine
// mixes at their gains. Runs until the frames are done or the ramp stops.
template <bool kSixteenBit>
size_t MixRamping(Voice& voice, const uint8_t* dram, int32_t* accumulator, size_t frames) {
  RampGains ramp;
  const size_t ramped = StepRampAhead(voice, ramp, frames);
  size_t done = 0;
  while (done < ramped) {
    if (!voice.AddressRunning()) {
      // The voice holds its sample while the volume moves.
      const int32_t sample = SampleAt<kSixteenBit>(dram, voice.position_20_9);
      for (size_t frame = done; frame < ramped; ++frame) {
        accumulator[frame] += (sample * ramp.left[frame]) >> kMixShift;
        accumulator[kAccumulatorStride + frame] += (sample * ramp.right[frame]) >> kMixShift;
      }
      break;
    }
    const RampView view{ramp.left + done, ramp.right + done};
    int32_t* const rest = accumulator + done;
    done += voice.decreasing
                ? MixPlaying<kSixteenBit, true, true>(voice, dram, rest, &view, ramped - done)
                : MixPlaying<kSixteenBit, false, true>(voice, dram, rest, &view, ramped - done);
  }
  return ramped;
}

// Both engines stopped: the voice holds the sample at its position at its
// volume, the same value every frame. Held from the first frame of the run,
// it goes once into held (left, right), which the output adds to every frame.
// A voice often holds for many runs, so its value is kept until what it
// depends on changes.
template <bool kSixteenBit>
void RefreshHeldValue(Voice& voice, const uint8_t* dram, uint64_t dram_stores) {
  const uint64_t key = uint64_t{voice.position_20_9} | uint64_t{voice.volume_12} << 29 |
                       uint64_t{voice.pan & 15u} << 41 | uint64_t{kSixteenBit} << 45;
  if (key == voice.held_key && dram_stores == voice.held_dram_stores) return;
  const Gains gains = GainsOf(voice);
  const int32_t sample = SampleAt<kSixteenBit>(dram, voice.position_20_9);
  voice.held_left = (sample * gains.left) >> kMixShift;
  voice.held_right = (sample * gains.right) >> kMixShift;
  voice.held_key = key;
  voice.held_dram_stores = dram_stores;
}

template <bool kSixteenBit>
void MixHeld(Voice& voice, const uint8_t* dram, uint64_t dram_stores, int32_t* accumulator,
             int32_t* held, size_t frames) {
  if (voice.volume_12 == 0) return;
  RefreshHeldValue<kSixteenBit>(voice, dram, dram_stores);
  const int32_t left = voice.held_left;
  const int32_t right = voice.held_right;
  if (held != nullptr) {
    held[0] += left;
    held[1] += right;
    return;
  }
  if (left == 0 && right == 0) return;
  for (size_t frame = 0; frame < frames; ++frame) {
    accumulator[frame] += left;
    accumulator[kAccumulatorStride + frame] += right;
  }
}

template <bool kSixteenBit>
void MixVoice(Voice& voice, const uint8_t* dram, uint64_t dram_stores, int32_t* accumulator,
              int32_t* held, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    int32_t* const rest = accumulator + done;
    const size_t remaining = frames - done;
    if (voice.RampRunning()) {
      done += MixRamping<kSixteenBit>(voice, dram, rest, remaining);
    } else if (!voice.AddressRunning()) {
      MixHeld<kSixteenBit>(voice, dram, dram_stores, rest, done == 0 ? held : nullptr, remaining);
      return;
    } else if (voice.decreasing) {
      done += MixPlaying<kSixteenBit, true, false>(voice, dram, rest, nullptr, remaining);
    } else {
      done += MixPlaying<kSixteenBit, false, false>(voice, dram, rest, nullptr, remaining);
    }
  }
}

}  // namespace

// A stopped voice still sounds. One whose IRQ is enabled raises it again
// while it sits on its boundary; pending flags only clear between runs, so
// looking once per run is enough.
void Voice::Mix(const uint8_t* dram, uint64_t dram_stores, int32_t* accumulator, int32_t* held,
                size_t frames) {
  if (!AddressRunning()) ReraiseBoundaryIrq();
  if (sixteen_bit) {
    MixVoice<true>(*this, dram, dram_stores, accumulator, held, frames);
  } else {
    MixVoice<false>(*this, dram, dram_stores, accumulator, held, frames);
  }
}

void Voice::RefreshHeld(const uint8_t* dram, uint64_t dram_stores) {
  if (sixteen_bit) {
    RefreshHeldValue<true>(*this, dram, dram_stores);
  } else {
    RefreshHeldValue<false>(*this, dram, dram_stores);
  }
}

}  // namespace pc::gf1
