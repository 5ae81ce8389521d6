#include "platform/audio/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBytesPerFrame = kChannels * 2;
constexpr uint32_t kHeaderBytes = 44;
// The rate a file without any sound names, so the empty file still opens in
// a player (the card's rate with its first 14 voices).
constexpr uint32_t kSilentRateHz = 44100;
// The data size of a stream of unknown length: the one sox writes to a pipe,
// which it and other readers take as "read to the end".
constexpr uint32_t kUnknownDataBytes = 0x7FFFF000;
// A RIFF file's sizes are 32-bit: the data stops before it would overflow them.
constexpr uint64_t kMaxDataFrames = (0xFFFFFFFFull - kHeaderBytes) / kBytesPerFrame;
// Samples gathered before a write: 512 KiB, about 3 s of sound.
constexpr size_t kBlockSamples = 1 << 18;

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
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0 || (file_ = fdopen(descriptor, "wb")) == nullptr) {
    Fail();
    if (descriptor >= 0) ::close(descriptor);
    return false;
  }
  struct stat info {};
  cut_at_close_ = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  // Blocks go to the file as they are: no second copy in a stdio buffer.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  block_.reserve(2 * kBlockSamples);
  WriteHeader(0);
  return !failed_;
}

void WavWriter::OpenStream(std::FILE* stream) {
  file_ = stream;
  stream_ = true;
  block_.reserve(2 * kBlockSamples);
}

long WavWriter::DataEnd() const {
  return header_offset_ + static_cast<long>(kHeaderBytes + written_frames_ * kBytesPerFrame);
}

void WavWriter::Fail() {
  if (!failed_) error_ = std::strerror(errno);
  failed_ = true;
}

void WavWriter::WriteHeader(uint32_t data_bytes) {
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
  if (!header_written_) {
    // A stream may start anywhere in a file, or be a pipe (-1).
    header_offset_ = stream_ ? std::ftell(file_) : 0;
  } else if (header_offset_ < 0 || std::fseek(file_, header_offset_, SEEK_SET) != 0) {
    // A pipe keeps the header it was given first.
    if (!stream_) Fail();
    return;
  }
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) Fail();
  if (header_written_ && std::fseek(file_, DataEnd(), SEEK_SET) != 0) Fail();
  header_written_ = true;
}

void WavWriter::WriteStreamHeader() {
  uint32_t data_bytes = kUnknownDataBytes;
  if (frame_limit_ != UINT64_MAX) {
    declared_frames_ = std::min(frame_limit_, kMaxDataFrames);
    data_bytes = static_cast<uint32_t>(declared_frames_ * kBytesPerFrame);
  }
  WriteHeader(data_bytes);
}

// Samples are written little-endian whatever the host order.
void WavWriter::WriteBlock() {
  if (!header_written_) WriteStreamHeader();
  if (block_.empty() || failed_) return;
  if constexpr (std::endian::native != std::endian::little) {
    for (int16_t& sample : block_) {
      const auto value = static_cast<uint16_t>(sample);
      sample = static_cast<int16_t>(static_cast<uint16_t>(value << 8 | value >> 8));
    }
  }
  const size_t written = std::fwrite(block_.data(), sizeof(int16_t), block_.size(), file_);
  written_frames_ += written / kChannels;
  if (written != block_.size()) Fail();
  block_.clear();
}

void WavWriter::Keep(size_t first_sample) {
  const uint64_t limit = std::min(frame_limit_, kMaxDataFrames);
  const uint64_t room = limit - std::min(limit, frames_);
  const size_t added = (block_.size() - first_sample) / kChannels;
  const auto kept = static_cast<size_t>(std::min<uint64_t>(added, room));
  block_.resize(first_sample + kept * kChannels);
  frames_ += kept;
  if (file_ == nullptr || failed_) {
    block_.clear();
  } else if (block_.size() >= kBlockSamples) {
    WriteBlock();
  }
}

void WavWriter::PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
  // A file that never opened takes nothing.
  if (finished_ || (failed_ && file_ == nullptr) || frames == 0 || rate_hz == 0) return;
  if (rate_hz_ == 0) rate_hz_ = rate_hz;
  if (!resampler_) resampler_.emplace(rate_hz_);
  const size_t first_sample = block_.size();
  resampler_->Process(left_right, frames, rate_hz, block_);
  Keep(first_sample);
}

void WavWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!resampler_) return;
  const size_t first_sample = block_.size();
  resampler_->Flush(block_);
  Keep(first_sample);
}

void WavWriter::PadToDeclaredSize() {
  while (!failed_ && frames_ < declared_frames_) {
    const size_t first_sample = block_.size();
    const auto missing = static_cast<size_t>(
        std::min<uint64_t>(declared_frames_ - frames_, kBlockSamples / kChannels));
    block_.resize(first_sample + missing * kChannels, 0);
    Keep(first_sample);
  }
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  Finish();
  if (!failed_) {
    if (stream_ && !header_written_) WriteStreamHeader();
    PadToDeclaredSize();
    WriteBlock();
  }
  WriteHeader(static_cast<uint32_t>(written_frames_ * kBytesPerFrame));
  if (cut_at_close_ && (std::fflush(file_) != 0 || ftruncate(fileno(file_), DataEnd()) != 0)) {
    Fail();
  }
  if ((stream_ ? std::fflush(file_) : std::fclose(file_)) != 0) Fail();
  file_ = nullptr;
  return !failed_;
}

}  // namespace pc
