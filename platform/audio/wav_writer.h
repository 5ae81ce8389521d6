#pragma once
// The card's output as a WAV file: 16-bit stereo PCM at the card's own rate
// (the first rate it plays at; should the rate change later, the rest is
// resampled to it so the file stays one stream). The header's sizes are
// written when the file is closed. Used by the WAV capture of the front ends
// and by the module renderer.
//
// The card pushes a few dozen frames at a time: they are gathered (or
// resampled straight) into one block, which goes to the file in one write
// when it is full. After a failed write frames are only counted; Close
// reports the failure.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_stream.h"
#include "platform/machine/front_end.h"

namespace pc {

class WavWriter final : public AudioSink {
 public:
  WavWriter() = default;
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Opens (and replaces) the file. An empty path counts frames without
  // writing them. False when the file cannot be written.
  bool Open(const std::string& path);
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;
  // Keeps no more than this many frames (the rest of a push is dropped).
  void SetFrameLimit(uint64_t frames) { frame_limit_ = frames; }
  // Writes what is left and the final sizes into the header and closes the
  // file. False when any write failed (the file then stops short).
  bool Close();

  // Frames kept so far (written, or counted only), at rate_hz().
  uint64_t frames() const { return frames_; }
  // The file's rate: the card's rate when the first frames arrived, 0 before.
  uint32_t rate_hz() const { return rate_hz_; }
  // Why the file could not be opened or written, "" while all is well.
  const std::string& error() const { return error_; }

 private:
  void WriteHeader();
  // Counts the frames appended to block_ from sample first_sample on, drops
  // those past the frame limit and writes the block once it is full.
  void Keep(size_t first_sample);
  void WriteBlock();
  void Fail();

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string error_;
  uint32_t rate_hz_ = 0;
  uint64_t frames_ = 0;
  uint64_t written_frames_ = 0;  // in the file, which the header counts
  uint64_t frame_limit_ = UINT64_MAX;
  std::optional<LinearResampler> resampler_;
  std::vector<int16_t> block_;  // interleaved samples not yet written
};

}  // namespace pc
