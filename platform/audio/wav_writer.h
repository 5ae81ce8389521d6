#pragma once
// The card's output as a WAV file: 16-bit stereo PCM at a given rate, or at
// the card's own rate (the first rate it plays at). Frames at another rate
// are resampled to the file's, so the file stays one stream. The header's
// sizes are written when the file is closed. Used by the WAV capture of the
// front ends and by the module renderer.
//
// A stream (standard output, a pipe) cannot go back to its header: the
// header goes out with the first block, naming the frame limit as the size
// when one is set (the rest is filled with silence at Close should the sound
// stop short of it) and otherwise the size sox gives a stream of unknown
// length, which readers take as "to the end". When the stream turns out to
// be a file after all, Close writes the real sizes as for a file.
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

#include "platform/audio/resampler.h"
#include "platform/machine/front_end.h"

namespace pc {

class WavWriter final : public AudioSink {
 public:
  // rate_hz: the file's rate; 0 takes the card's rate when its first frames arrive.
  explicit WavWriter(uint32_t rate_hz = 0) : rate_hz_(rate_hz) {}
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Opens the file. An earlier file at the path is written over where it
  // lies and cut to the new length at Close: its pages and blocks serve
  // again, where truncating it or making a new one costs the kernel about
  // twice the processor time. An empty path counts frames without writing
  // them. False when the file cannot be written.
  bool Open(const std::string& path);
  // Writes to a stream that stays open after Close (standard output).
  void OpenStream(std::FILE* stream);
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;
  // Keeps no more than this many frames (the rest of a push is dropped).
  void SetFrameLimit(uint64_t frames) { frame_limit_ = frames; }
  // The sound ends here: the frames the resampler still holds are kept, and
  // nothing pushed later.
  void Finish();
  // Writes what is left and the final sizes into the header and closes the
  // file. False when any write failed (the file then stops short).
  bool Close();

  // Frames kept so far (written, or counted only), at rate_hz().
  uint64_t frames() const { return frames_; }
  // The file's rate: the given one, or the card's rate when the first frames
  // arrived (0 before).
  uint32_t rate_hz() const { return rate_hz_; }
  // Why the file could not be opened or written, "" while all is well.
  const std::string& error() const { return error_; }

 private:
  // The header with these sizes: at the file's current end the first time (a
  // file's start, or wherever a stream stands), over that one after.
  void WriteHeader(uint32_t data_bytes);
  // A stream's first header: the frame limit as its size, when one is set.
  void WriteStreamHeader();
  // Fills a stream with silence up to the size its header named.
  void PadToDeclaredSize();
  // Counts the frames appended to block_ from sample first_sample on, drops
  // those past the frame limit and writes the block once it is full.
  void Keep(size_t first_sample);
  void WriteBlock();
  // Where the frames written so far end in the file.
  long DataEnd() const;
  void Fail();

  std::FILE* file_ = nullptr;
  bool stream_ = false;           // file_ is a stream the writer did not open
  bool cut_at_close_ = false;     // a regular file, which may hold an earlier file's rest
  bool header_written_ = false;   // the header is in file_, at header_offset_
  long header_offset_ = 0;        // -1: the stream cannot seek back to it
  uint64_t declared_frames_ = 0;  // what a stream's header named, when it named a size
  bool finished_ = false;
  bool failed_ = false;
  std::string error_;
  uint32_t rate_hz_ = 0;
  uint64_t frames_ = 0;
  uint64_t written_frames_ = 0;  // in the file, which the header counts
  uint64_t frame_limit_ = UINT64_MAX;
  std::optional<Resampler> resampler_;
  std::vector<int16_t> block_;  // interleaved samples not yet written
};

}  // namespace pc
