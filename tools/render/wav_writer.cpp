#include "tools/render/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>

namespace render {

namespace {

constexpr size_t kHeaderBytes = 44;

void PutLittleEndian(uint8_t* target, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) target[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t rate_hz, uint64_t frames) {
  const uint32_t data_bytes = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - kHeaderBytes));
  std::array<uint8_t, kHeaderBytes> header{};
  std::copy_n("RIFF", 4, header.begin());
  PutLittleEndian(&header[4], data_bytes + kHeaderBytes - 8, 4);
  std::copy_n("WAVEfmt ", 8, header.begin() + 8);
  PutLittleEndian(&header[16], 16, 4);
  PutLittleEndian(&header[20], 1, 2);  // PCM
  PutLittleEndian(&header[22], 2, 2);  // stereo
  PutLittleEndian(&header[24], rate_hz, 4);
  PutLittleEndian(&header[28], rate_hz * 4, 4);
  PutLittleEndian(&header[32], 4, 2);
  PutLittleEndian(&header[34], 16, 2);
  std::copy_n("data", 4, header.begin() + 36);
  PutLittleEndian(&header[40], data_bytes, 4);
  return header;
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path) {
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  // The card pushes a few dozen frames at a time: write in large blocks.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  const auto header = Header(44100, 0);
  write_failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  return !write_failed_;
}

void WavWriter::PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
  if (rate_hz_ == 0) rate_hz_ = rate_hz;
  frames = static_cast<size_t>(std::min<uint64_t>(frames, frame_limit_ - std::min(frame_limit_, frames_)));
  if (frames == 0) return;
  frames_ += frames;
  if (file_ == nullptr) return;
  // Samples are written little-endian whatever the host order.
  if constexpr (std::endian::native == std::endian::little) {
    if (std::fwrite(left_right, sizeof(int16_t), frames * 2, file_) != frames * 2) write_failed_ = true;
    return;
  }
  std::array<uint8_t, 4096> bytes{};
  size_t done = 0;
  while (done < frames * 2) {
    const size_t count = std::min(bytes.size() / 2, frames * 2 - done);
    for (size_t i = 0; i < count; ++i) {
      const auto sample = static_cast<uint16_t>(left_right[done + i]);
      bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    if (std::fwrite(bytes.data(), 1, count * 2, file_) != count * 2) write_failed_ = true;
    done += count;
  }
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !write_failed_;
  const auto header = Header(rate_hz_ != 0 ? rate_hz_ : 44100, frames_);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    write_failed_ = true;
  }
  if (std::fclose(file_) != 0) write_failed_ = true;
  file_ = nullptr;
  return !write_failed_;
}

}  // namespace render
