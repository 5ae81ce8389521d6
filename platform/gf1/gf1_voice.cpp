#include "platform/gf1/private/gf1_voice.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORBANDEL_GF1_AVX2 1
#endif

namespace pc::gf1 {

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
  return static_cast<uint8_t>(ramp_stopped | ramp_stop_requested << 1 | rollover << 2 |
                              ramp_loop << 3 | ramp_bidirectional << 4 | ramp_irq_enabled << 5 |
                              ramp_decreasing << 6 | ramp_irq_pending << 7);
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

// A loop takes precedence over rollover; rollover only interrupts.
void Voice::ReachBoundary(uint32_t overshoot) {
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

// Whole steps of (rate & 63) toward the end value going up and the start
// value going down; the overshoot carries into a loop.
void Voice::ApplyRampStep() {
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

// One voice at full volume with a full-scale sample, panned hard to one
// side, reaches half of the DAC's range there: the card's headroom, which a
// few loud voices together still exceed (the output saturates).
constexpr int kMixShift = 17;

struct Gains {
  int32_t left = 0;
  int32_t right = 0;
};

// The gains of each frame of a ramping run, with room for the extra lanes
// of a last block.
struct RampGains {
  int32_t left[kMaxMixFrames + 8];
  int32_t right[kMaxMixFrames + 8];
};

// The gains of a ramping run from one of its frames on.
struct RampView {
  const int32_t* left = nullptr;
  const int32_t* right = nullptr;
  Gains At(size_t frame) const { return {left[frame], right[frame]}; }
};

inline Gains GainsOf(const Voice& voice) {
  return {kAmplitudes.Attenuated(voice.volume_12, kPanAttenuation[voice.pan & 15]),
          kAmplitudes.Attenuated(voice.volume_12, kPanAttenuation[15 - (voice.pan & 15)])};
}

// One frame of a voice at fixed gains into its accumulator pair.
template <bool kSixteenBit>
inline void MixFrame(const uint8_t* dram, uint32_t position_20_9, Gains gains, int32_t* pair) {
  const int32_t sample = SampleAt<kSixteenBit>(dram, position_20_9);
  pair[0] += (sample * gains.left) >> kMixShift;
  pair[1] += (sample * gains.right) >> kMixShift;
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

#ifdef ORBANDEL_GF1_AVX2
// Shorter runs cost less one frame at a time.
constexpr size_t kMinBlockRun = 4;
// Eight frames of a step below two samples span at most 15 bytes.
constexpr uint32_t kNarrowStep = 1024;

bool DetectAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
// Settled before main, so the mixer's test is a plain load.
const bool has_avx2 = DetectAvx2();

// Whether eight-frame blocks may fetch a sample and the one after it with a
// single 32-bit load for every position of a run between the lowest and
// highest position: not where the next sample wraps (to address 0, or to the
// start of a 16-bit voice's bank). DRAM has room for the load past its end.
template <bool kSixteenBit>
bool BlocksFit(uint32_t lowest_20_9, uint32_t highest_20_9) {
  const uint32_t lowest = lowest_20_9 >> 9;
  const uint32_t highest = highest_20_9 >> 9;
  if constexpr (kSixteenBit) {
    return lowest >> 17 == highest >> 17 && (highest & 0x1FFFF) != 0x1FFFF;
  } else {
    return highest < kDramAddressMask;
  }
}

// Eight frames at a time of a run clear of the boundary, as MixFrame does
// them one by one. The last block may reach past the run: its extra lanes
// fetch samples (at positions BlocksFit was asked about) but add nothing, and
// the accumulator has room for the block. A narrow 8-bit voice (under two
// samples a frame) finds a block's samples in 16 bytes of DRAM from its lowest
// index, and picks them with a shuffle instead of gathering them.
template <bool kSixteenBit, bool kNarrow, bool kRamping>
__attribute__((target("avx2"))) void MixBlocks(const uint8_t* dram, uint32_t position_20_9,
                                               int32_t step, int32_t left_level,
                                               int32_t right_level, const RampView* ramp,
                                               int32_t* accumulator, size_t frames) {
  // Lanes hold frames 0, 1, 4, 5 | 2, 3, 6, 7, so that interleaving left and
  // right in each 128-bit half gives frames 0-3 and 4-7 in order.
  const __m256i lanes = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position_20_9)),
                                      _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step)));
  const __m256i advance = _mm256_set1_epi32(8 * step);
  __m256i left_gain = _mm256_set1_epi32(left_level);
  __m256i right_gain = _mm256_set1_epi32(right_level);
  const __m256i fraction_mask = _mm256_set1_epi32(0x1FF);
  const auto* base = reinterpret_cast<const int*>(dram);
  // Byte 0 of each 32-bit lane, to the bottom of its 128-bit half.
  const __m256i low_bytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                       0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  uint32_t lowest_20_9 = step < 0 ? position_20_9 + static_cast<uint32_t>(7 * step) : position_20_9;
  for (size_t frame = 0; frame < frames; frame += 8) {
    const __m256i index = _mm256_srli_epi32(position, 9);
    const __m256i fraction = _mm256_and_si256(position, fraction_mask);
    __m256i current;
    __m256i next;
    if constexpr (kSixteenBit) {
      const __m256i bank = _mm256_and_si256(index, _mm256_set1_epi32(0xC0000));
      const __m256i word = _mm256_and_si256(index, _mm256_set1_epi32(0x1FFFF));
      const __m256i address = _mm256_or_si256(bank, _mm256_slli_epi32(word, 1));
      const __m256i words = _mm256_i32gather_epi32(base, address, 1);
      current = _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
      next = _mm256_srai_epi32(words, 16);
    } else if constexpr (kNarrow) {
      const uint32_t lowest = lowest_20_9 >> 9;
      const __m256i lowest_index = _mm256_set1_epi32(static_cast<int32_t>(lowest));
      const __m256i offsets = _mm256_shuffle_epi8(_mm256_sub_epi32(index, lowest_index), low_bytes);
      const __m128i current_offsets =
          _mm_unpacklo_epi32(_mm256_castsi256_si128(offsets), _mm256_extracti128_si256(offsets, 1));
      const __m128i picks =
          _mm_unpacklo_epi64(current_offsets, _mm_add_epi8(current_offsets, _mm_set1_epi8(1)));
      const __m128i bytes =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dram + lowest)), picks);
      current = _mm256_slli_epi32(_mm256_cvtepi8_epi32(bytes), 8);
      next = _mm256_slli_epi32(_mm256_cvtepi8_epi32(_mm_srli_si128(bytes, 8)), 8);
    } else {
      const __m256i bytes = _mm256_i32gather_epi32(base, index, 1);
      current = _mm256_srai_epi32(_mm256_slli_epi32(bytes, 24), 16);
      next = _mm256_and_si256(_mm256_srai_epi32(_mm256_slli_epi32(bytes, 16), 16),
                              _mm256_set1_epi32(~0xFF));
    }
    const __m256i sample = _mm256_add_epi32(
        current,
        _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(next, current), fraction), 9));
    if constexpr (kRamping) {
      left_gain = _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp->left + frame)), lanes);
      right_gain = _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp->right + frame)), lanes);
    }
    const __m256i in_run =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(frames - frame)), lanes);
    const __m256i left = _mm256_and_si256(
        _mm256_srai_epi32(_mm256_mullo_epi32(sample, left_gain), kMixShift), in_run);
    const __m256i right = _mm256_and_si256(
        _mm256_srai_epi32(_mm256_mullo_epi32(sample, right_gain), kMixShift), in_run);
    auto* target = reinterpret_cast<__m256i*>(accumulator + 2 * frame);
    _mm256_storeu_si256(
        target, _mm256_add_epi32(_mm256_loadu_si256(target), _mm256_unpacklo_epi32(left, right)));
    _mm256_storeu_si256(target + 1, _mm256_add_epi32(_mm256_loadu_si256(target + 1),
                                                     _mm256_unpackhi_epi32(left, right)));
    position = _mm256_add_epi32(position, advance);
    lowest_20_9 += static_cast<uint32_t>(8 * step);
  }
}

// AmplitudeTable::Attenuated of eight volumes at once: (256 + m) << e
// rounded down by 8 bits, zero where the level is not above 0.
__attribute__((target("avx2"))) inline __m256i AttenuatedAmplitudes(__m256i volumes,
                                                                    int attenuation) {
  const __m256i level = _mm256_sub_epi32(volumes, _mm256_set1_epi32(attenuation));
  const __m256i mantissa =
      _mm256_add_epi32(_mm256_and_si256(level, _mm256_set1_epi32(0xFF)), _mm256_set1_epi32(256));
  const __m256i shifted = _mm256_sllv_epi32(mantissa, _mm256_srai_epi32(level, 8));
  const __m256i amplitude = _mm256_srli_epi32(_mm256_add_epi32(shifted, _mm256_set1_epi32(128)), 8);
  return _mm256_and_si256(amplitude, _mm256_cmpgt_epi32(level, _mm256_setzero_si256()));
}

// The amplitudes of frames (a multiple of eight) of a volume moving by move
// each frame, for both sides.
__attribute__((target("avx2"))) void RampAmplitudes(int volume, int move, int left_attenuation,
                                                    int right_attenuation, int32_t* left,
                                                    int32_t* right, size_t frames) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i volumes = _mm256_add_epi32(_mm256_set1_epi32(volume),
                                     _mm256_mullo_epi32(lanes, _mm256_set1_epi32(move)));
  const __m256i advance = _mm256_set1_epi32(8 * move);
  for (size_t frame = 0; frame < frames; frame += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(left + frame),
                        AttenuatedAmplitudes(volumes, left_attenuation));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(right + frame),
                        AttenuatedAmplitudes(volumes, right_attenuation));
    volumes = _mm256_add_epi32(volumes, advance);
  }
}
#endif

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
#ifdef ORBANDEL_GF1_AVX2
  if (clear >= kMinBlockRun && has_avx2) {
    // The positions the blocks fetch at, extra lanes of the last one included.
    const auto span = static_cast<uint32_t>(((clear + 7) / 8 * 8 - 1) * step);
    const bool fits = kDecreasing
                          ? position >= span && BlocksFit<kSixteenBit>(position - span, position)
                          : BlocksFit<kSixteenBit>(position, position + span);
    if (fits) {
      const int32_t signed_step =
          kDecreasing ? -static_cast<int32_t>(step) : static_cast<int32_t>(step);
      if (!kSixteenBit && step < kNarrowStep) {
        MixBlocks<kSixteenBit, true, kRamping>(dram, position, signed_step, left_gain, right_gain,
                                               ramp, accumulator, clear);
      } else {
        MixBlocks<kSixteenBit, false, kRamping>(dram, position, signed_step, left_gain, right_gain,
                                                ramp, accumulator, clear);
      }
      frame = clear;
      const auto moved = static_cast<uint32_t>(clear * step);
      position = kDecreasing ? position - moved : position + moved;
    }
  }
#endif
  for (; frame < clear; ++frame) {
    MixFrame<kSixteenBit>(dram, position, gains_at(frame), accumulator + 2 * frame);
    position = kDecreasing ? position - step : position + step;
  }
  uint32_t overshoot = 0;
  for (size_t frame = clear; frame < frames; ++frame) {
    MixFrame<kSixteenBit>(dram, position, gains_at(frame), accumulator + 2 * frame);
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
        RampAmplitudes(volume, move, left_attenuation, right_attenuation, ramp.left + frame,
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
        accumulator[2 * frame] += (sample * ramp.left[frame]) >> kMixShift;
        accumulator[2 * frame + 1] += (sample * ramp.right[frame]) >> kMixShift;
      }
      break;
    }
    const RampView view{ramp.left + done, ramp.right + done};
    int32_t* const rest = accumulator + 2 * done;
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
void MixHeld(Voice& voice, const uint8_t* dram, uint64_t dram_stores, int32_t* accumulator,
             int32_t* held, size_t frames) {
  if (voice.volume_12 == 0) return;
  const uint64_t key = uint64_t{voice.position_20_9} | uint64_t{voice.volume_12} << 29 |
                       uint64_t{voice.pan & 15u} << 41 | uint64_t{kSixteenBit} << 45;
  if (key != voice.held_key || dram_stores != voice.held_dram_stores) {
    const Gains gains = GainsOf(voice);
    const int32_t sample = SampleAt<kSixteenBit>(dram, voice.position_20_9);
    voice.held_left = (sample * gains.left) >> kMixShift;
    voice.held_right = (sample * gains.right) >> kMixShift;
    voice.held_key = key;
    voice.held_dram_stores = dram_stores;
  }
  const int32_t left = voice.held_left;
  const int32_t right = voice.held_right;
  if (held != nullptr) {
    held[0] += left;
    held[1] += right;
    return;
  }
  if (left == 0 && right == 0) return;
  for (size_t frame = 0; frame < frames; ++frame) {
    accumulator[2 * frame] += left;
    accumulator[2 * frame + 1] += right;
  }
}

template <bool kSixteenBit>
void MixVoice(Voice& voice, const uint8_t* dram, uint64_t dram_stores, int32_t* accumulator,
              int32_t* held, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    int32_t* const rest = accumulator + 2 * done;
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

}  // namespace pc::gf1
