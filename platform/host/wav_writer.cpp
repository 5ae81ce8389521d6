/*
 * Streams 16-bit stereo samples to disk behind a 44-byte header that is written twice. The
 * constructor puts down a provisional header to reserve the space, PushFrames appends samples
 * after it, and Close rewrites it once the length and rate are known. The first accepted batch
 * fixes the file's rate, and batches at another rate pass through a resampler. A failed write sets
 * a flag that makes PushFrames ignore later batches.
 */
#include "platform/host/wav_writer.h"

#include <array>
#include <cstring>

namespace pc::host {

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kHeaderBytes = 44;
// The rate a capture without any sound names, so the empty file still opens
// in a player (the card's rate with its first 14 voices).
constexpr uint32_t kSilentCaptureRateHz = 44100;
// A RIFF file's sizes are 32-bit: stop before the data would overflow them.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// Low byte first whatever the host's byte order, as RIFF requires.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int byte = 0; byte < 4; ++byte) at[byte] = static_cast<uint8_t>(value >> (8 * byte));
}

}  // namespace

WavWriter::WavWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ != nullptr) WriteHeader();
}

WavWriter::~WavWriter() { Close(); }

void WavWriter::WriteHeader() {
  const uint64_t data_bytes = frames_written_ * kChannels * (kBitsPerSample / 8);
  const uint32_t rate_hz = rate_hz_ != 0 ? rate_hz_ : kSilentCaptureRateHz;
  std::array<uint8_t, kHeaderBytes> header{};
  std::memcpy(header.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44100 frames give 176400 data bytes and 176436
  // here.
  Put32(header.data() + 4, static_cast<uint32_t>(data_bytes + kHeaderBytes - 8));
  std::memcpy(header.data() + 8, "WAVEfmt ", 8);
  Put32(header.data() + 16, 16);
  Put16(header.data() + 20, 1);  // PCM
  Put16(header.data() + 22, kChannels);
  Put32(header.data() + 24, rate_hz);
  Put32(header.data() + 28, rate_hz * kChannels * (kBitsPerSample / 8));
  Put16(header.data() + 32, kChannels * (kBitsPerSample / 8));
  Put16(header.data() + 34, kBitsPerSample);
  std::memcpy(header.data() + 36, "data", 4);
  Put32(header.data() + 40, static_cast<uint32_t>(data_bytes));
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
  // Returns to the end so that samples follow the header instead of overwriting it.
  std::fseek(file_, 0, SEEK_END);
}

void WavWriter::WriteSamples(const int16_t* left_right, size_t frames) {
  // Whole frames of 4 bytes that still fit; the surplus is dropped, and a full file takes 0 frames
  // without counting as failed.
  const uint64_t room = (kMaxDataBytes - frames_written_ * 4) / 4;
  if (frames > room) frames = static_cast<size_t>(room);
  std::vector<uint8_t> bytes(frames * 4);
  for (size_t index = 0; index < frames * 2; ++index) {
    Put16(bytes.data() + index * 2, static_cast<uint16_t>(left_right[index]));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  frames_written_ += frames;
}

void WavWriter::PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
  if (!ok() || frames == 0 || rate_hz == 0) return;
  if (rate_hz_ == 0) rate_hz_ = rate_hz;
  // Once a resampler exists, even batches back at the first rate go through it.
  if (rate_hz == rate_hz_ && !resampler_) {
    WriteSamples(left_right, frames);
    return;
  }
  if (!resampler_) resampler_.emplace(rate_hz_);
  buffer_.clear();
  resampler_->Process(left_right, frames, rate_hz, buffer_);
  WriteSamples(buffer_.data(), buffer_.size() / 2);
}

void WavWriter::Close() {
  // Makes a second call harmless, so the destructor can follow an explicit Close.
  if (file_ == nullptr) return;
  WriteHeader();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
}

}  // namespace pc::host
