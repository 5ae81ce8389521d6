// The audio ring between the clock thread and the audio device.
#include "platform/audio/audio_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pc::AudioRing;

std::vector<int16_t> Ramp(size_t frames, int16_t step) {
  std::vector<int16_t> samples;
  for (size_t index = 0; index < frames; ++index) {
    samples.push_back(static_cast<int16_t>(index * step));
    samples.push_back(static_cast<int16_t>(-static_cast<int>(index) * step));
  }
  return samples;
}

TEST(AudioRing, WrapsAroundAndRefusesWhatDoesNotFit) {
  AudioRing ring(8);
  const std::vector<int16_t> input = Ramp(6, 1);
  EXPECT_EQ(ring.Write(input.data(), 6), 6u);
  int16_t out[16] = {};
  EXPECT_EQ(ring.Read(out, 4), 4u);
  EXPECT_EQ(out[6], 3);
  EXPECT_EQ(ring.Write(input.data(), 6), 6u);  // wraps past the end
  EXPECT_EQ(ring.Write(input.data(), 6), 0u);  // full: 8 frames held
  EXPECT_EQ(ring.AvailableFrames(), 8u);
  EXPECT_EQ(ring.dropped_frames(), 6u);
  EXPECT_EQ(ring.Read(out, 8), 8u);
  EXPECT_EQ(out[0], 4);  // frames 4 and 5 of the first write
  EXPECT_EQ(out[4], 0);  // then the second write from its start
  EXPECT_EQ(out[15], -5);
  EXPECT_EQ(ring.Read(out, 8), 0u);
}

TEST(AudioRing, DiscardKeepsTheNewestFrames) {
  AudioRing ring(16);
  const std::vector<int16_t> input = Ramp(10, 1);
  ring.Write(input.data(), 10);
  ring.DiscardDownTo(3);
  EXPECT_EQ(ring.AvailableFrames(), 3u);
  EXPECT_EQ(ring.dropped_frames(), 7u);
  int16_t out[6] = {};
  ring.Read(out, 3);
  EXPECT_EQ(out[0], 7);
  ring.DiscardDownTo(5);  // fewer than that held: nothing happens
  EXPECT_EQ(ring.AvailableFrames(), 0u);
  EXPECT_EQ(ring.dropped_frames(), 7u);
}

}  // namespace
