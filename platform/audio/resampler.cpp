#include "platform/audio/resampler.h"

#include <dlfcn.h>
#include <soxr.h>

#include <cstdio>

namespace pc {

namespace {

constexpr unsigned kChannels = 2;
// The most frames taken from the filter at a time.
constexpr size_t kBlockFrames = 4096;

// libsoxr, loaded the first time a stream needs resampling: a program whose
// sound stays at its output's rate never maps it, nor the OpenMP runtime it
// brings, and starts that much sooner.
struct Soxr {
  decltype(&soxr_io_spec) io_spec = nullptr;
  decltype(&soxr_quality_spec) quality_spec = nullptr;
  decltype(&soxr_runtime_spec) runtime_spec = nullptr;
  decltype(&soxr_create) create = nullptr;
  decltype(&soxr_process) process = nullptr;
  decltype(&soxr_clear) clear = nullptr;
  decltype(&soxr_delete) destroy = nullptr;
  const char* error = nullptr;  // why it is not there; nullptr when it is
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const Soxr& Library() {
  static const Soxr soxr = [] {
    Soxr loaded;
    void* library = dlopen("libsoxr.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      loaded.error = "libsoxr.so.0 cannot be loaded";
      return loaded;
    }
    if (!Bind(library, "soxr_io_spec", loaded.io_spec) ||
        !Bind(library, "soxr_quality_spec", loaded.quality_spec) ||
        !Bind(library, "soxr_runtime_spec", loaded.runtime_spec) ||
        !Bind(library, "soxr_create", loaded.create) ||
        !Bind(library, "soxr_process", loaded.process) ||
        !Bind(library, "soxr_clear", loaded.clear) ||
        !Bind(library, "soxr_delete", loaded.destroy)) {
      loaded.error = "libsoxr.so.0 lacks a function";
    }
    return loaded;
  }();
  return soxr;
}

// Only a filter that was made needs the library.
void DeleteFilter(soxr* filter) {
  if (filter != nullptr) Library().destroy(filter);
}

// libsoxr at 16-bit precision (the precision of the samples it takes and
// gives; 20 bits cost the window's player a tenth more processor time for
// nothing audible), linear phase, on small blocks:
// the default block sizes hold back up to 50 ms of input at the card's lowest
// rate, these at most about 20 ms, for a little more processor time.
soxr* CreateFilter(uint32_t input_rate_hz, uint32_t output_rate_hz) {
  const Soxr& library = Library();
  soxr_error_t error = library.error;
  soxr* filter = nullptr;
  if (error == nullptr) {
    soxr_io_spec_t io = library.io_spec(SOXR_INT16_I, SOXR_INT16_I);
    // The card's samples are already 16-bit: no dither noise on top of them.
    io.flags = SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = library.quality_spec(SOXR_16_BITQ, 0);
    soxr_runtime_spec_t runtime = library.runtime_spec(1);
    runtime.log2_min_dft_size = 8;
    runtime.log2_large_dft_size = 10;
    filter =
        library.create(input_rate_hz, output_rate_hz, kChannels, &error, &io, &quality, &runtime);
  }
  if (error != nullptr) {
    std::fprintf(stderr,
                 "Orbandel machine: no resampler from %u to %u Hz (%s); that sound is lost\n",
                 input_rate_hz, output_rate_hz, error);
    DeleteFilter(filter);
    return nullptr;
  }
  return filter;
}

}  // namespace

Resampler::~Resampler() { DeleteFilter(filter_); }

void Resampler::Process(const int16_t* left_right, size_t frames, uint32_t input_rate_hz,
                        std::vector<int16_t>& out) {
  if (frames == 0 || input_rate_hz == 0) return;
  if (input_rate_hz != input_rate_hz_) {
    Flush(out);
    DeleteFilter(filter_);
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
  Library().clear(filter_);
}

void Resampler::Run(const int16_t* left_right, size_t frames, std::vector<int16_t>& out) {
  block_.resize(kBlockFrames * kChannels);
  for (;;) {
    size_t taken = 0;
    size_t made = 0;
    const soxr_error_t error =
        Library().process(filter_, left_right, frames, &taken, block_.data(), kBlockFrames, &made);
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
