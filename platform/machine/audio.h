#pragma once
// Where the sound card's rendered output goes: the host front end installs a
// sink (a ring feeding the audio device, a WAV file, or nothing).
#include <cstddef>
#include <cstdint>

namespace pc {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Interleaved 16-bit stereo frames at the card's current output rate.
  virtual void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) = 0;
};

// The sink of the current machine; nullptr discards the output.
void SetAudioSink(AudioSink* sink);
AudioSink* GetAudioSink();

}  // namespace pc
