#pragma once
// From the sound card to the host: a single-producer single-consumer ring of
// stereo frames between the clock thread and the audio device callback, and
// the sinks built on it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/machine/front_end.h"

namespace pc {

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

// The card's output resampled into a ring that the audio device drains. The
// resampler's held frames are part of the lead: the device hears each frame
// at its own time, and the ring holds the lead less what the filter holds.
class RingSink : public AudioSink {
 public:
  RingSink(AudioRing& ring, uint32_t device_rate_hz) : ring_(ring), resampler_(device_rate_hz) {}
  void PushFrames(const int16_t* left_right, size_t frames, uint32_t rate_hz) override;

 private:
  AudioRing& ring_;
  Resampler resampler_;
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
