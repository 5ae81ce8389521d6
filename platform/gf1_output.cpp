// The output stage: frames of all serviced voices summed into 16-bit stereo
// with saturation, sent to the machine's AudioSink at the card's rate.
#include <algorithm>

#include "platform/audio.h"
#include "platform/gf1_device.h"
#include "platform/machine.h"

namespace pc::gf1 {

void Device::CatchUp() { AdvanceTo(machine_.clock().Now()); }

void Device::AdvanceTo(MachineTime time) {
  ServiceDma();
  const uint64_t target_slots = SlotsAt(time);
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
// enabled and the line out on (base + 0 bit 1 is active low).
void Device::RenderChunk(size_t frames) {
  const size_t samples = 2 * frames;
  std::fill_n(accumulator_.begin(), samples, 0);
  if (reset_ & kResetRun) {
    const uint32_t serviced = std::min(ServicedVoices(), kVoiceCount);
    for (uint32_t number = 0; number < serviced; ++number) {
      voices_[number].Mix(dram_.data(), accumulator_.data(), frames);
    }
  }
  const bool audible = (reset_ & kResetDacEnable) && !(mix_control_ & kMixLineOutDisabled);
  for (size_t index = 0; index < samples; ++index) {
    output_[index] = audible ? static_cast<int16_t>(std::clamp(accumulator_[index], -32768, 32767)) : int16_t{0};
  }
  if (AudioSink* sink = GetAudioSink()) {
    sink->PushFrames(output_.data(), frames, kSlotsPerSecond / ServicedVoices());
  }
  UpdateIrqLines();
}

}  // namespace pc::gf1
