#pragma once
// A 16-bit stereo PCM WAV file fed as an audio sink; the header's sizes are
// filled in when the file is closed.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/machine/front_end.h"

namespace render {

class WavWriter final : public pc::AudioSink {
 public:
  WavWriter() = default;
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // An empty path counts frames without writing them.
  bool Open(const std::string& path);
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;
  // Keeps no more than this many frames (the rest of a push is dropped).
  void SetFrameLimit(uint64_t frames) { frame_limit_ = frames; }
  bool Close();

  uint64_t frames() const { return frames_; }
  uint32_t rate_hz() const { return rate_hz_; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
  uint64_t frame_limit_ = UINT64_MAX;
  uint32_t rate_hz_ = 0;
  bool write_failed_ = false;
};

}  // namespace render
