#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace pc {

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBytesPerFrame = kChannels * 2;
constexpr uint32_t kHeaderBytes = 44;
// The rate a file without any sound names, so the empty file still opens in
// a player (the card's rate with its first 14 voices).
constexpr uint32_t kSilentRateHz = 44100;
// A RIFF file's sizes are 32-bit: the data stops before it would overflow them.
constexpr uint64_t kMaxDataFrames = (0xFFFFFFFFull - kHeaderBytes) / kBytesPerFrame;

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int byte = 0; byte < 4; ++byte) at[byte] = static_cast<uint8_t>(value >> (8 * byte));
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path) {
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    failed_ = true;
    return false;
  }
  // The card pushes a few dozen frames at a time: write in large blocks.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  WriteHeader();
  return !failed_;
}

void WavWriter::WriteHeader() {
  const auto data_bytes = static_cast<uint32_t>(frames_ * kBytesPerFrame);
  const uint32_t rate_hz = rate_hz_ != 0 ? rate_hz_ : kSilentRateHz;
  std::array<uint8_t, kHeaderBytes> header{};
  std::memcpy(header.data(), "RIFF", 4);
  Put32(header.data() + 4, data_bytes + kHeaderBytes - 8);
  std::memcpy(header.data() + 8, "WAVEfmt ", 8);
  Put32(header.data() + 16, 16);
  Put16(header.data() + 20, 1);  // PCM
  Put16(header.data() + 22, kChannels);
  Put32(header.data() + 24, rate_hz);
  Put32(header.data() + 28, rate_hz * kBytesPerFrame);
  Put16(header.data() + 32, kBytesPerFrame);
  Put16(header.data() + 34, 16);  // bits per sample
  std::memcpy(header.data() + 36, "data", 4);
  Put32(header.data() + 40, data_bytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
  std::fseek(file_, 0, SEEK_END);
}

// Samples are written little-endian whatever the host order.
void WavWriter::Keep(const int16_t* left_right, size_t frames) {
  const uint64_t limit = std::min(frame_limit_, kMaxDataFrames);
  frames = static_cast<size_t>(std::min<uint64_t>(frames, limit - std::min(limit, frames_)));
  if (frames == 0) return;
  frames_ += frames;
  if (file_ == nullptr) return;
  const size_t samples = frames * kChannels;
  if constexpr (std::endian::native == std::endian::little) {
    if (std::fwrite(left_right, sizeof(int16_t), samples, file_) != samples) failed_ = true;
    return;
  }
  std::array<uint8_t, 4096> bytes{};
  for (size_t done = 0; done < samples;) {
    const size_t count = std::min(bytes.size() / 2, samples - done);
    for (size_t index = 0; index < count; ++index) {
      Put16(bytes.data() + 2 * index, static_cast<uint16_t>(left_right[done + index]));
    }
    if (std::fwrite(bytes.data(), 1, count * 2, file_) != count * 2) failed_ = true;
    done += count;
  }
}

void WavWriter::PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
  if (failed_ || frames == 0 || rate_hz == 0) return;
  if (rate_hz_ == 0) rate_hz_ = rate_hz;
  if (rate_hz == rate_hz_ && !resampler_) {
    Keep(left_right, frames);
    return;
  }
  if (!resampler_) resampler_.emplace(rate_hz_);
  buffer_.clear();
  resampler_->Process(left_right, frames, rate_hz, buffer_);
  Keep(buffer_.data(), buffer_.size() / kChannels);
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  WriteHeader();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace pc
