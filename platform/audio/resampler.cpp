#include "platform/audio/resampler.h"

#include <soxr.h>

#include <cstdio>

namespace pc {

namespace {

constexpr unsigned kChannels = 2;
// The most frames taken from the filter at a time.
constexpr size_t kBlockFrames = 4096;

// libsoxr at 16-bit precision (the precision of the samples it takes and
// gives; 20 bits cost the window's player a tenth more processor time for
// nothing audible), linear phase, on small blocks:
// the default block sizes hold back up to 50 ms of input at the card's lowest
// rate, these at most about 20 ms, for a little more processor time.
soxr* CreateFilter(uint32_t input_rate_hz, uint32_t output_rate_hz) {
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  // The card's samples are already 16-bit: no dither noise on top of them.
  io.flags = SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_16_BITQ, 0);
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  runtime.log2_min_dft_size = 8;
  runtime.log2_large_dft_size = 10;
  soxr_error_t error = nullptr;
  soxr* filter =
      soxr_create(input_rate_hz, output_rate_hz, kChannels, &error, &io, &quality, &runtime);
  if (error != nullptr) {
    std::fprintf(stderr,
                 "Orbandel machine: no resampler from %u to %u Hz (%s); that sound is lost\n",
                 input_rate_hz, output_rate_hz, error);
    soxr_delete(filter);
    return nullptr;
  }
  return filter;
}

}  // namespace

Resampler::~Resampler() { soxr_delete(filter_); }

void Resampler::Process(const int16_t* left_right, size_t frames, uint32_t input_rate_hz,
                        std::vector<int16_t>& out) {
  if (frames == 0 || input_rate_hz == 0) return;
  if (input_rate_hz != input_rate_hz_) {
    Flush(out);
    soxr_delete(filter_);
    filter_ = nullptr;
    input_rate_hz_ = input_rate_hz;
    if (input_rate_hz != output_rate_hz_) filter_ = CreateFilter(input_rate_hz, output_rate_hz_);
  }
  if (input_rate_hz_ == output_rate_hz_) {
    out.insert(out.end(), left_right, left_right + frames * kChannels);
  } else if (filter_ != nullptr) {
    Run(left_right, frames, out);
  }
}

void Resampler::Flush(std::vector<int16_t>& out) {
  if (filter_ == nullptr) return;
  Run(nullptr, 0, out);
  soxr_clear(filter_);
}

void Resampler::Run(const int16_t* left_right, size_t frames, std::vector<int16_t>& out) {
  block_.resize(kBlockFrames * kChannels);
  for (;;) {
    size_t taken = 0;
    size_t made = 0;
    const soxr_error_t error =
        soxr_process(filter_, left_right, frames, &taken, block_.data(), kBlockFrames, &made);
    out.insert(out.end(), block_.begin(), block_.begin() + made * kChannels);
    if (error != nullptr) return;
    if (left_right != nullptr) {
      left_right += taken * kChannels;
      frames -= taken;
    }
    // Done when the input is taken and the filter gave out less than it could.
    if (frames == 0 && made < kBlockFrames) return;
  }
}

}  // namespace pc
