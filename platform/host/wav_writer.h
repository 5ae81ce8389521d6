#pragma once
// WAV capture of the card's output: 16-bit stereo PCM at the card's own rate
// (the first rate it plays at; should the rate change later, the rest is
// resampled to it so the file stays one stream).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/audio_stream.h"
#include "platform/machine/front_end.h"

namespace pc::host {

class WavWriter : public AudioSink {
 public:
  // Opens (and replaces) the file; ok() tells whether that worked.
  explicit WavWriter(const std::string& path);
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;
  // Writes the final sizes into the header and closes the file.
  void Close();

  uint64_t frames_written() const { return frames_written_; }

 private:
  void WriteHeader();
  void WriteSamples(const int16_t* left_right, size_t frames);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  uint32_t rate_hz_ = 0;  // 0 until the first frames arrive
  uint64_t frames_written_ = 0;
  std::optional<LinearResampler> resampler_;
  std::vector<int16_t> buffer_;
};

}  // namespace pc::host
