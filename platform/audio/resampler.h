#pragma once
// Stereo 16-bit frames from the card's output rate (which changes with its
// number of active voices) to one fixed rate, through libsoxr's band-limited
// filter: the card's own band comes through flat and nothing above the
// output's Nyquist frequency folds back into it.
//
// The output is time-aligned with the input: output frame k is the input's
// sound at k / output_rate seconds, so the filter's delay never shifts the
// stream. The filter holds back a few milliseconds of input at a time (it
// works on blocks), which come out with later input or at Flush. A stream cut
// into pieces resamples exactly as in one piece.
#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace pc {

class Resampler {
 public:
  explicit Resampler(uint32_t output_rate_hz) : output_rate_hz_(output_rate_hz) {}
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  uint32_t output_rate_hz() const { return output_rate_hz_; }
  // Appends the resampled frames (interleaved left, right) to out. Frames at
  // the output rate pass through unchanged. A new input rate ends the stream
  // at the old one (its held frames come out first) and starts another.
  void Process(const int16_t* left_right, size_t frames, uint32_t input_rate_hz,
               std::vector<int16_t>& out);
  // Ends the stream: appends the frames the filter still holds, so the output
  // is as long as the input. The next frames start a new stream.
  void Flush(std::vector<int16_t>& out);

 private:
  // Runs the filter on frames (nullptr: the end of the input) until it has
  // taken them all and given out what it can.
  void Run(const int16_t* left_right, size_t frames, std::vector<int16_t>& out);

  uint32_t output_rate_hz_;
  uint32_t input_rate_hz_ = 0;  // of the current stream; 0 before the first
  soxr* filter_ = nullptr;      // nullptr while the input is at the output rate
  std::vector<int16_t> block_;  // the filter's output on its way to out
};

}  // namespace pc
