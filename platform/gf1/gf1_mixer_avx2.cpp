// The mixer's AVX2 kernels: a run of a voice eight frames at a time, and a
// ramp's amplitudes eight frames at a time. Built only for x86-64; the
// functions carry their own target, so the rest of the card runs on any
// processor and the mixer calls them only where AVX2 is present.
#include "platform/gf1/private/gf1_mixer.h"

#ifdef ORBANDEL_GF1_AVX2
#include <immintrin.h>

namespace pc::gf1 {

namespace {

bool DetectAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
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

}  // namespace

const bool has_avx2 = DetectAvx2();

// Each 32-bit lane of a block works on one frame: its sample and the next one
// as the low and high 16 bits (8-bit samples as their high byte), weighed by
// 512 - fraction and fraction in one multiply-add, which is exactly
// current + ((next - current) * fraction >> 9) once shifted down by 9.
//
// A narrow voice finds the samples of each half block (four frames) in 16
// bytes of DRAM from that half's lowest index, a slower 8-bit one those of a
// whole block from the block's lowest index, and picks them with a shuffle
// instead of gathering them. (The blocks of a 16-bit voice stay in one bank,
// where a word's index and address move together.)
namespace {

// The shuffle that picks each lane's 8-bit sample and the next one from
// loaded bytes, for the lanes' offsets from the first loaded byte: byte 0 of
// each lane goes to bytes 1 and 3 (-1 picks zero); with 0x80 (zero) added in
// bytes 0 and 2 and one more in byte 3, that picks a sample and the next one.
__attribute__((target("avx2"), always_inline)) inline __m256i SamplePicks(__m256i offsets) {
  const __m256i spread = _mm256_setr_epi8(-1, 0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12,
                                          -1, 0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12);
  return _mm256_add_epi32(_mm256_shuffle_epi8(offsets, spread), _mm256_set1_epi32(0x01800080));
}

// What every block of a run uses.
struct BlockSetup {
  __m256i lanes;
  __m256i advance;
  __m256i left_gain;
  __m256i right_gain;
  __m256i lowest_lane;
  uint32_t half_advance;
  uint32_t block_advance;
};

// One block of eight frames at position (the first frame's lane 0), the
// lowest position of its first half at lowest_20_9 (kHalves); both move on
// to the next block. kLast: the block may reach past the run, whose extra
// lanes add nothing.
template <bool kSixteenBit, BlockFetch kFetch, bool kRamping, bool kLast>
__attribute__((target("avx2"), always_inline)) inline void MixBlock(
    const uint8_t* dram, const BlockSetup& setup, const RampView* ramp, __m256i& position,
    uint32_t& lowest_20_9, int32_t* accumulator, size_t frame, size_t frames) {
  const __m256i index = _mm256_srli_epi32(position, 9);
  const __m256i fraction = _mm256_and_si256(position, _mm256_set1_epi32(0x1FF));
  const __m256i weights = _mm256_add_epi32(
      _mm256_sub_epi32(_mm256_slli_epi32(fraction, 16), fraction), _mm256_set1_epi32(512));
  __m256i pairs;
  if constexpr (kFetch == BlockFetch::kWindow) {
    static_assert(!kSixteenBit);
    // Every lane's offset from the block's lowest index (lane 0 going up,
    // lane 7 going down), in both halves from the same 16 bytes.
    const __m256i lowest = _mm256_permutevar8x32_epi32(index, setup.lowest_lane);
    const __m256i picks = SamplePicks(_mm256_sub_epi32(index, lowest));
    const auto lowest_index = static_cast<uint32_t>(_mm256_cvtsi256_si32(lowest));
    const __m256i bytes = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(dram + lowest_index)));
    pairs = _mm256_shuffle_epi8(bytes, picks);
  } else if constexpr (kFetch == BlockFetch::kHalves) {
    const uint32_t low = lowest_20_9 >> 9;
    const uint32_t high = (lowest_20_9 + setup.half_advance) >> 9;
    const __m256i offsets = _mm256_sub_epi32(index, _mm256_shuffle_epi8(index, setup.lowest_lane));
    const uint8_t* low_bytes = dram + low;
    const uint8_t* high_bytes = dram + high;
    __m256i picks;
    if constexpr (kSixteenBit) {
      // Byte 0 of each lane to all four bytes; with 0, 1, 2, 3 added to twice
      // that, the picks of a word and the next one.
      const __m256i spread_words =
          _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4,
                           4, 8, 8, 8, 8, 12, 12, 12, 12);
      low_bytes = dram + ((low & 0xC0000) | (low & 0x1FFFF) << 1);
      high_bytes = dram + ((high & 0xC0000) | (high & 0x1FFFF) << 1);
      picks = _mm256_add_epi32(_mm256_shuffle_epi8(_mm256_slli_epi32(offsets, 1), spread_words),
                               _mm256_set1_epi32(0x03020100));
    } else {
      // Shuffles pick bytes within each 128-bit half, from that half's 16.
      picks = SamplePicks(offsets);
    }
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high_bytes),
                                              reinterpret_cast<const __m128i*>(low_bytes));
    pairs = _mm256_shuffle_epi8(bytes, picks);
  } else if constexpr (kSixteenBit) {
    const __m256i bank = _mm256_and_si256(index, _mm256_set1_epi32(0xC0000));
    const __m256i word = _mm256_and_si256(index, _mm256_set1_epi32(0x1FFFF));
    const __m256i address = _mm256_or_si256(bank, _mm256_slli_epi32(word, 1));
    pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), address, 1);
  } else {
    // Bytes 0 and 1 of each lane (a gathered sample and the next) to the high
    // bytes of its two 16-bit halves.
    const __m256i pair_picks =
        _mm256_setr_epi8(-1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1,
                         4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13);
    pairs = _mm256_shuffle_epi8(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(dram), index, 1), pair_picks);
  }
  const __m256i sample = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 9);
  __m256i left_gain = setup.left_gain;
  __m256i right_gain = setup.right_gain;
  if constexpr (kRamping) {
    left_gain = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp->left + frame));
    right_gain = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ramp->right + frame));
  }
  __m256i left = _mm256_srai_epi32(_mm256_mullo_epi32(sample, left_gain), kMixShift);
  __m256i right = _mm256_srai_epi32(_mm256_mullo_epi32(sample, right_gain), kMixShift);
  if constexpr (kLast) {
    const __m256i in_run =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(frames - frame)), setup.lanes);
    left = _mm256_and_si256(left, in_run);
    right = _mm256_and_si256(right, in_run);
  }
  auto* left_sums = reinterpret_cast<__m256i*>(accumulator + frame);
  auto* right_sums = reinterpret_cast<__m256i*>(accumulator + kAccumulatorStride + frame);
  _mm256_storeu_si256(left_sums, _mm256_add_epi32(_mm256_loadu_si256(left_sums), left));
  _mm256_storeu_si256(right_sums, _mm256_add_epi32(_mm256_loadu_si256(right_sums), right));
  position = _mm256_add_epi32(position, setup.advance);
  if constexpr (kFetch == BlockFetch::kHalves) lowest_20_9 += setup.block_advance;
}

}  // namespace

template <bool kSixteenBit, BlockFetch kFetch, bool kRamping>
__attribute__((target("avx2"))) void MixBlocks(const uint8_t* dram, uint32_t position_20_9,
                                               int32_t step, int32_t left_level,
                                               int32_t right_level, const RampView* ramp,
                                               int32_t* accumulator, size_t frames) {
  BlockSetup setup;
  setup.lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  setup.advance = _mm256_set1_epi32(8 * step);
  setup.left_gain = _mm256_set1_epi32(left_level);
  setup.right_gain = _mm256_set1_epi32(right_level);
  // The lowest index of each half is that of its first frame going up, of
  // its last going down: copied to the half's four lanes. A window's is the
  // block's first or last lane.
  if constexpr (kFetch == BlockFetch::kWindow) {
    setup.lowest_lane = _mm256_set1_epi32(step < 0 ? 7 : 0);
  } else {
    setup.lowest_lane = step < 0 ? _mm256_set1_epi32(0x0F0E0D0C) : _mm256_set1_epi32(0x03020100);
  }
  setup.half_advance = static_cast<uint32_t>(4 * step);
  setup.block_advance = static_cast<uint32_t>(8 * step);
  __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position_20_9)),
                                      _mm256_mullo_epi32(setup.lanes, _mm256_set1_epi32(step)));
  uint32_t lowest_20_9 = step < 0 ? position_20_9 + static_cast<uint32_t>(3 * step) : position_20_9;
  // Two whole blocks a turn, then a whole one, then the last one's part.
  size_t frame = 0;
  for (; frame + 16 <= frames; frame += 16) {
    MixBlock<kSixteenBit, kFetch, kRamping, false>(dram, setup, ramp, position, lowest_20_9,
                                                   accumulator, frame, frames);
    MixBlock<kSixteenBit, kFetch, kRamping, false>(dram, setup, ramp, position, lowest_20_9,
                                                   accumulator, frame + 8, frames);
  }
  if (frame + 8 <= frames) {
    MixBlock<kSixteenBit, kFetch, kRamping, false>(dram, setup, ramp, position, lowest_20_9,
                                                   accumulator, frame, frames);
    frame += 8;
  }
  if (frame < frames) {
    MixBlock<kSixteenBit, kFetch, kRamping, true>(dram, setup, ramp, position, lowest_20_9,
                                                  accumulator, frame, frames);
  }
}

template void MixBlocks<false, BlockFetch::kGather, false>(const uint8_t*, uint32_t, int32_t,
                                                           int32_t, int32_t, const RampView*,
                                                           int32_t*, size_t);
template void MixBlocks<false, BlockFetch::kGather, true>(const uint8_t*, uint32_t, int32_t,
                                                          int32_t, int32_t, const RampView*,
                                                          int32_t*, size_t);
template void MixBlocks<false, BlockFetch::kHalves, false>(const uint8_t*, uint32_t, int32_t,
                                                           int32_t, int32_t, const RampView*,
                                                           int32_t*, size_t);
template void MixBlocks<false, BlockFetch::kHalves, true>(const uint8_t*, uint32_t, int32_t,
                                                          int32_t, int32_t, const RampView*,
                                                          int32_t*, size_t);
template void MixBlocks<false, BlockFetch::kWindow, false>(const uint8_t*, uint32_t, int32_t,
                                                           int32_t, int32_t, const RampView*,
                                                           int32_t*, size_t);
template void MixBlocks<false, BlockFetch::kWindow, true>(const uint8_t*, uint32_t, int32_t,
                                                          int32_t, int32_t, const RampView*,
                                                          int32_t*, size_t);
template void MixBlocks<true, BlockFetch::kGather, false>(const uint8_t*, uint32_t, int32_t,
                                                          int32_t, int32_t, const RampView*,
                                                          int32_t*, size_t);
template void MixBlocks<true, BlockFetch::kGather, true>(const uint8_t*, uint32_t, int32_t, int32_t,
                                                         int32_t, const RampView*, int32_t*,
                                                         size_t);
template void MixBlocks<true, BlockFetch::kHalves, false>(const uint8_t*, uint32_t, int32_t,
                                                          int32_t, int32_t, const RampView*,
                                                          int32_t*, size_t);
template void MixBlocks<true, BlockFetch::kHalves, true>(const uint8_t*, uint32_t, int32_t, int32_t,
                                                         int32_t, const RampView*, int32_t*,
                                                         size_t);

// Packing to 16 bits saturates as a clamp does. Left and right interleaved
// within each 128-bit half are frames 0, 1 | 4, 5 and 2, 3 | 6, 7; packing,
// which also works within the halves, puts them in order.
__attribute__((target("avx2"))) size_t TakeSumsAvx2(int32_t* sums, const int32_t* held,
                                                    int16_t* output, size_t frames) {
  const __m256i held_left = _mm256_set1_epi32(held[0]);
  const __m256i held_right = _mm256_set1_epi32(held[1]);
  size_t frame = 0;
  for (; frame + 8 <= frames; frame += 8) {
    auto* left_sums = reinterpret_cast<__m256i*>(sums + frame);
    auto* right_sums = reinterpret_cast<__m256i*>(sums + kAccumulatorStride + frame);
    const __m256i left = _mm256_add_epi32(_mm256_loadu_si256(left_sums), held_left);
    const __m256i right = _mm256_add_epi32(_mm256_loadu_si256(right_sums), held_right);
    const __m256i packed =
        _mm256_packs_epi32(_mm256_unpacklo_epi32(left, right), _mm256_unpackhi_epi32(left, right));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + 2 * frame), packed);
    _mm256_storeu_si256(left_sums, _mm256_setzero_si256());
    _mm256_storeu_si256(right_sums, _mm256_setzero_si256());
  }
  return frame;
}

__attribute__((target("avx2"))) void RampAmplitudesAvx2(int volume, int move, int left_attenuation,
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

}  // namespace pc::gf1

#endif
