#pragma once
// From the sound card to the host: a linear-interpolating resampler from the
// card's output rate (which changes with its number of active voices) to a
// fixed rate, a single-producer single-consumer ring of stereo frames between
// the clock thread and the audio device callback, and sinks built on them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/front_end.h"

namespace pc {

// Stereo 16-bit frames from any input rate to one output rate. The position
// between input frames carries over from call to call, so a stream cut into
// pieces resamples exactly as in one piece.
class LinearResampler {
 public:
  explicit LinearResampler(uint32_t output_rate_hz) : output_rate_hz_(output_rate_hz) {}

  uint32_t output_rate_hz() const { return output_rate_hz_; }
  // Appends the resampled frames (interleaved left, right) to out.
  void Process(const int16_t* left_right, size_t frames, uint32_t input_rate_hz,
               std::vector<int16_t>& out);

 private:
  uint32_t output_rate_hz_;
  // The previous input frame, and how far past it the next output frame lies,
  // in units of 1 / output_rate_hz of an input frame.
  int16_t previous_[2] = {0, 0};
  bool has_previous_ = false;
  uint64_t phase_ = 0;
};

// A ring of interleaved stereo frames for one writer thread and one reader thread.
class AudioRing {
 public:
  explicit AudioRing(size_t capacity_frames);

  size_t capacity_frames() const { return capacity_; }
  size_t AvailableFrames() const;
  // Writes as many frames as fit; returns how many did.
  size_t Write(const int16_t* left_right, size_t frames);
  // Reads up to frames frames; returns how many it read.
  size_t Read(int16_t* left_right, size_t frames);
  // Reader side: drops frames so at most keep_frames remain (the reader fell behind).
  void DiscardDownTo(size_t keep_frames);
  // Frames that never reached the reader: refused by a full ring or discarded.
  uint64_t dropped_frames() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::vector<int16_t> samples_;
  size_t capacity_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
  std::atomic<uint64_t> dropped_{0};
};

// The card's output resampled into a ring that the audio device drains.
class RingSink : public AudioSink {
 public:
  RingSink(AudioRing& ring, uint32_t device_rate_hz) : ring_(ring), resampler_(device_rate_hz) {}
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;

 private:
  AudioRing& ring_;
  LinearResampler resampler_;
  std::vector<int16_t> buffer_;
};

// Hands every frame to two sinks (the audio device and a WAV capture).
class TeeSink : public AudioSink {
 public:
  TeeSink(AudioSink& first, AudioSink& second) : first_(first), second_(second) {}
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override {
    first_.PushFrames(left_right, frames, rate_hz);
    second_.PushFrames(left_right, frames, rate_hz);
  }

 private:
  AudioSink& first_;
  AudioSink& second_;
};

}  // namespace pc
