#pragma once
// What the mixer (gf1_mixer.cpp) and its AVX2 kernels (gf1_mixer_avx2.cpp)
// share: the mix's scale, the gains a run mixes at, and the kernels, which
// mix eight frames at a time where the processor has AVX2.
#include <cstddef>
#include <cstdint>

#include "platform/gf1/private/gf1_voice.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ORBANDEL_GF1_AVX2 1
#endif

namespace pc::gf1 {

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

#ifdef ORBANDEL_GF1_AVX2
// Whether the processor has AVX2, settled before main, so the mixer's test is
// a plain load.
extern const bool has_avx2;

// Shorter runs cost less one frame at a time.
constexpr size_t kMinBlockRun = 4;
// Four frames (half a block) of a step up to 2389/512 of a sample reach
// at most 14 bytes past the lowest one, the next sample included within 16;
// of a 16-bit voice's step up to two samples, at most 7 words (16 bytes).
constexpr uint32_t kNarrowStep = 2390;
constexpr uint32_t kNarrowSixteenBitStep = 1025;
// All eight frames (a block) of an 8-bit voice's step up to two samples
// reach at most 14 bytes past the lowest one, the next sample included
// within 16.
constexpr uint32_t kWindowStep = 1025;

// How a block fetches its samples: gathered lane by lane, from the 16 bytes
// of each half's lowest index, or (8-bit only) from the 16 bytes of the
// block's lowest index.
enum class BlockFetch : uint8_t { kGather, kHalves, kWindow };

// Whether eight-frame blocks may fetch a sample and the one after it with a
// single 32-bit load for every position of a run between the lowest and
// highest position: not where the next sample wraps (to address 0, or to the
// start of a 16-bit voice's bank). DRAM has room for the load past its end.
template <bool kSixteenBit>
inline bool BlocksFit(uint32_t lowest_20_9, uint32_t highest_20_9) {
  const uint32_t lowest = lowest_20_9 >> 9;
  const uint32_t highest = highest_20_9 >> 9;
  if constexpr (kSixteenBit) {
    return lowest >> 17 == highest >> 17 && (highest & 0x1FFFF) != 0x1FFFF;
  } else {
    return highest < kDramAddressMask;
  }
}

// Eight frames at a time of a run clear of the boundary, as the mixer does
// them one by one: frames of a voice at a position moving by step (negative
// going down) into its left and right sums, at fixed levels, or (kRamping) at
// the gains of ramp. The last block may reach past the run: its extra lanes
// fetch samples (at positions BlocksFit was asked about) but add nothing, and
// the accumulator has room for the block. kHalves: a step below kNarrowStep
// (8-bit) or kNarrowSixteenBitStep (16-bit); kWindow: an 8-bit step below
// kWindowStep. Made for every 8-bit and 16-bit voice and way of fetching.
template <bool kSixteenBit, BlockFetch kFetch, bool kRamping>
__attribute__((target("avx2"))) void MixBlocks(const uint8_t* dram, uint32_t position_20_9,
                                               int32_t step, int32_t left_level,
                                               int32_t right_level, const RampView* ramp,
                                               int32_t* accumulator, size_t frames);

// The output of the whole eight-frame blocks of frames: each left and right
// sum plus held, saturated to 16 bits and interleaved, and zero left in its
// place. Returns the frames done.
__attribute__((target("avx2"))) size_t TakeSumsAvx2(int32_t* sums, const int32_t* held,
                                                    int16_t* output, size_t frames);

// The amplitudes of frames (a multiple of eight) of a volume moving by move
// each frame, for both sides.
__attribute__((target("avx2"))) void RampAmplitudesAvx2(int volume, int move, int left_attenuation,
                                                        int right_attenuation, int32_t* left,
                                                        int32_t* right, size_t frames);
#endif

}  // namespace pc::gf1
