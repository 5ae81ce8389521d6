// The output stage: frames of all serviced voices summed into 16-bit stereo
// with saturation, sent to the machine's AudioSink at the card's rate.
#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gf1/private/gf1_device.h"
#include "platform/gf1/private/gf1_mixer.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace pc::gf1 {

void Device::CatchUp() { AdvanceTo(machine_.clock().Now()); }

// An event elsewhere changes nothing here until it reaches the ports, so the
// frames up to it can wait, unless DMA runs or a voice may raise an IRQ in
// the meantime that the event's handler would see.
void Device::BeforeEvent(MachineTime time) {
  if (dma_active_ || VoiceIrqsMayRise()) AdvanceTo(time);
}

void Device::AdvanceTo(MachineTime time) {
  if (dma_active_) ServiceDma();
  if (time != slots_time_) {
    slots_time_ = time;
    slots_at_time_ = SlotsAt(time);
  }
  const uint64_t target_slots = slots_at_time_;
  const uint32_t slots_per_frame = ServicedVoices();
  if (target_slots < rendered_slots_ + slots_per_frame) return;
  uint64_t frames = (target_slots - rendered_slots_) / slots_per_frame;
  rendered_slots_ += frames * slots_per_frame;
  while (frames > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(frames, kChunkFrames));
    RenderChunk(chunk);
    frames -= chunk;
  }
}

// Voices run while the GF1 is out of reset; they are heard only with the DAC
// enabled and the line out on (base + 0 bit 1 is active low). Only the voices
// that move are mixed; those that hold one value all chunk long go once into
// held, which the output adds to every frame. The accumulator is all zero
// between chunks: the output takes each sum out and leaves zero behind.
void Device::RenderChunk(size_t frames) {
  const size_t samples = 2 * frames;
  int32_t held[2] = {0, 0};
  if (reset_ & kResetRun) {
    if (changed_voices_ != 0) SortVoices();
    const uint32_t serviced = ServicedVoiceMask();
    const uint32_t moving = moving_voices_ & serviced;
    uint32_t wave_irqs = 0;
    uint32_t ramp_irqs = 0;
    for (uint32_t voices = moving; voices != 0; voices &= voices - 1) {
      const auto number = static_cast<uint32_t>(std::countr_zero(voices));
      Voice& voice = voices_[number];
      voice.Mix(dram_.data(), dram_stores_, accumulator_.data(), held, frames);
      wave_irqs |= uint32_t{voice.wave_irq_pending} << number;
      ramp_irqs |= uint32_t{voice.ramp_irq_pending} << number;
      if (!voice.Moves()) changed_voices_ |= 1u << number;
    }
    // Only moving voices change their flags as they are mixed.
    wave_irq_voices_ = (wave_irq_voices_ & ~moving) | wave_irqs;
    ramp_irq_voices_ = (ramp_irq_voices_ & ~moving) | ramp_irqs;
    AddHeldVoices(serviced, held);
  }
  const bool audible = (reset_ & kResetDacEnable) && !(mix_control_ & kMixLineOutDisabled);
  int32_t* const left_sums = accumulator_.data();
  int32_t* const right_sums = accumulator_.data() + kAccumulatorStride;
  if (audible) {
    size_t frame = 0;
#ifdef ORBANDEL_GF1_AVX2
    if (has_avx2) frame = TakeSumsAvx2(accumulator_.data(), held, output_.data(), frames);
#endif
#if defined(__SSE2__)
    // Four frames at a time, interleaved, then packed to 16 bits (which
    // saturates as the clamp does).
    const __m128i held_left = _mm_set1_epi32(held[0]);
    const __m128i held_right = _mm_set1_epi32(held[1]);
    for (; frame + 4 <= frames; frame += 4) {
      auto* left_block = reinterpret_cast<__m128i*>(left_sums + frame);
      auto* right_block = reinterpret_cast<__m128i*>(right_sums + frame);
      const __m128i left = _mm_add_epi32(_mm_loadu_si128(left_block), held_left);
      const __m128i right = _mm_add_epi32(_mm_loadu_si128(right_block), held_right);
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(&output_[2 * frame]),
          _mm_packs_epi32(_mm_unpacklo_epi32(left, right), _mm_unpackhi_epi32(left, right)));
      _mm_storeu_si128(left_block, _mm_setzero_si128());
      _mm_storeu_si128(right_block, _mm_setzero_si128());
    }
#endif
    for (; frame < frames; ++frame) {
      output_[2 * frame] =
          static_cast<int16_t>(std::clamp(left_sums[frame] + held[0], -32768, 32767));
      output_[2 * frame + 1] =
          static_cast<int16_t>(std::clamp(right_sums[frame] + held[1], -32768, 32767));
      left_sums[frame] = 0;
      right_sums[frame] = 0;
    }
  } else {
    std::fill_n(output_.begin(), samples, int16_t{0});
    std::fill_n(left_sums, frames, 0);
    std::fill_n(right_sums, frames, 0);
  }
  if (AudioSink* sink = GetAudioSink()) {
    sink->PushFrames(output_.data(), frames, kSlotsPerSecond / ServicedVoices());
  }
  UpdateIrqLines();
}

// Sorts the voices that changed into moving, holding or silent.
void Device::SortVoices() {
  for (uint32_t voices = changed_voices_; voices != 0; voices &= voices - 1) {
    const auto number = static_cast<uint32_t>(std::countr_zero(voices));
    const Voice& voice = voices_[number];
    const uint32_t bit = 1u << number;
    const bool moves = voice.Moves();
    moving_voices_ = moves ? moving_voices_ | bit : moving_voices_ & ~bit;
    holding_voices_ =
        !moves && voice.volume_12 != 0 ? holding_voices_ | bit : holding_voices_ & ~bit;
  }
  changed_voices_ = 0;
  held_sum_stale_ = true;
}

// The holding voices' sum changes only when one of them is written to, the
// serviced voices change or DRAM is stored to.
void Device::AddHeldVoices(uint32_t serviced, int32_t* held) {
  const uint32_t holding = holding_voices_ & serviced;
  if (held_sum_stale_ || holding != held_sum_voices_ || dram_stores_ != held_sum_dram_stores_) {
    held_sum_ = {0, 0};
    for (uint32_t voices = holding; voices != 0; voices &= voices - 1) {
      Voice& voice = voices_[static_cast<size_t>(std::countr_zero(voices))];
      voice.RefreshHeld(dram_.data(), dram_stores_);
      held_sum_[0] += voice.held_left;
      held_sum_[1] += voice.held_right;
    }
    held_sum_stale_ = false;
    held_sum_voices_ = holding;
    held_sum_dram_stores_ = dram_stores_;
  }
  held[0] += held_sum_[0];
  held[1] += held_sum_[1];
}

}  // namespace pc::gf1
