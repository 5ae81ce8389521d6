#include "platform/audio/audio_stream.h"

#include <algorithm>

namespace pc {

void LinearResampler::Process(const int16_t* left_right, size_t frames, uint32_t input_rate_hz,
                              std::vector<int16_t>& out) {
  if (frames == 0 || input_rate_hz == 0) return;
  size_t next = 0;
  if (!has_previous_) {
    previous_[0] = left_right[0];
    previous_[1] = left_right[1];
    has_previous_ = true;
    next = 1;
    phase_ = 0;
  }
  // Output frames fall at phase_ / output_rate past the previous input frame;
  // one input frame is output_rate units long, one output frame input_rate units.
  const uint64_t input_step = output_rate_hz_;
  for (; next < frames; ++next) {
    const int16_t* current = left_right + next * 2;
    while (phase_ < input_step) {
      for (int channel = 0; channel < 2; ++channel) {
        const int64_t from = previous_[channel];
        const int64_t to = current[channel];
        out.push_back(static_cast<int16_t>(from + (to - from) * static_cast<int64_t>(phase_) /
                                                      static_cast<int64_t>(input_step)));
      }
      phase_ += input_rate_hz;
    }
    phase_ -= input_step;
    previous_[0] = current[0];
    previous_[1] = current[1];
  }
}

AudioRing::AudioRing(size_t capacity_frames)
    : samples_(capacity_frames * 2, 0), capacity_(capacity_frames) {}

size_t AudioRing::AvailableFrames() const {
  return static_cast<size_t>(written_.load(std::memory_order_acquire) -
                             read_.load(std::memory_order_acquire));
}

size_t AudioRing::Write(const int16_t* left_right, size_t frames) {
  const uint64_t written = written_.load(std::memory_order_relaxed);
  const uint64_t read = read_.load(std::memory_order_acquire);
  const size_t room = capacity_ - static_cast<size_t>(written - read);
  const size_t count = std::min(frames, room);
  for (size_t index = 0; index < count; ++index) {
    const size_t slot = static_cast<size_t>((written + index) % capacity_);
    samples_[slot * 2] = left_right[index * 2];
    samples_[slot * 2 + 1] = left_right[index * 2 + 1];
  }
  written_.store(written + count, std::memory_order_release);
  dropped_.fetch_add(frames - count, std::memory_order_relaxed);
  return count;
}

size_t AudioRing::Read(int16_t* left_right, size_t frames) {
  const uint64_t read = read_.load(std::memory_order_relaxed);
  const uint64_t written = written_.load(std::memory_order_acquire);
  const size_t count = std::min(frames, static_cast<size_t>(written - read));
  for (size_t index = 0; index < count; ++index) {
    const size_t slot = static_cast<size_t>((read + index) % capacity_);
    left_right[index * 2] = samples_[slot * 2];
    left_right[index * 2 + 1] = samples_[slot * 2 + 1];
  }
  read_.store(read + count, std::memory_order_release);
  return count;
}

void AudioRing::DiscardDownTo(size_t keep_frames) {
  const uint64_t read = read_.load(std::memory_order_relaxed);
  const uint64_t written = written_.load(std::memory_order_acquire);
  if (written - read <= keep_frames) return;
  read_.store(written - keep_frames, std::memory_order_release);
  dropped_.fetch_add(written - read - keep_frames, std::memory_order_relaxed);
}

void RingSink::PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
  buffer_.clear();
  resampler_.Process(left_right, frames, rate_hz, buffer_);
  ring_.Write(buffer_.data(), buffer_.size() / 2);
}

}  // namespace pc
