#pragma once
// Sound through an SDL audio device without a window (the terminal front
// end): the card's output resampled into a ring that the device drains, and
// the device's playing position for the clock thread's pacing.
#include <memory>
#include <string>

#include "platform/audio/audio_stream.h"
#include "platform/host/clock_thread.h"

namespace pc::host {

class SdlAudio {
 public:
  // nullptr with a reason when there is no audio device.
  static std::unique_ptr<SdlAudio> Open(std::string& error);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  AudioSink* sink() { return ring_sink_.get(); }
  // Audio pacing for the clock thread, with screen copies posted to frames.
  ClockPacing Pacing(FrameMailbox* frames);
  // Once the clock has stopped: says on standard error how much sound never
  // reached the device, if any did not.
  void ReportDroppedSound() const;

 private:
  SdlAudio() = default;
  static void Callback(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  uint32_t rate_hz_ = 0;
  uint32_t callback_frames_ = 0;
  std::unique_ptr<AudioRing> ring_;
  std::unique_ptr<RingSink> ring_sink_;
  AudioPosition position_;
};

}  // namespace pc::host
