// Resampling and the audio ring.
#include "platform/audio/audio_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pc::AudioRing;
using pc::LinearResampler;

// Interleaved stereo: the left sample rises by the step and the right one mirrors it, so swapped
// channels show. The index becomes a signed int before the minus, since negating a size_t would
// wrap.
std::vector<int16_t> Ramp(size_t frames, int16_t step) {
  std::vector<int16_t> samples;
  for (size_t index = 0; index < frames; ++index) {
    samples.push_back(static_cast<int16_t>(index * step));
    samples.push_back(static_cast<int16_t>(-static_cast<int>(index) * step));
  }
  return samples;
}

TEST(Resampler, SameRatePassesFramesThroughOneFrameLate) {
  LinearResampler resampler(44100);
  const std::vector<int16_t> input = Ramp(10, 100);
  std::vector<int16_t> output;
  resampler.Process(input.data(), 10, 44100, output);
  ASSERT_EQ(output.size(), 18u);  // the last frame waits for its successor
  EXPECT_EQ(std::vector<int16_t>(input.begin(), input.begin() + 18), output);
}

TEST(Resampler, DoublingInterpolatesBetweenFrames) {
  LinearResampler resampler(44100);
  const int16_t input[] = {0, 0, 100, -100, 300, -300};
  std::vector<int16_t> output;
  resampler.Process(input, 3, 22050, output);
  // Output falls at input positions 0, 0.5, 1 and 1.5. Position 2 is the last frame, which is held
  // back until another follows.
  const std::vector<int16_t> expected = {0, 0, 50, -50, 100, -100, 200, -200};
  EXPECT_EQ(output, expected);
}

TEST(Resampler, PiecesGiveTheSameStreamAsOneCallAndRatesMayChange) {
  struct RateCase {
    uint32_t input_rate;
    uint32_t output_rate;
  };
  const RateCase cases[] = {{19293, 48000}, {44100, 48000}, {48000, 44100}, {38587, 22050}};
  const std::vector<int16_t> input = Ramp(1000, 7);
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.input_rate);
    LinearResampler whole(c.output_rate);
    LinearResampler pieces(c.output_rate);
    std::vector<int16_t> whole_output, pieces_output;
    whole.Process(input.data(), 1000, c.input_rate, whole_output);
    // 27 pieces of 37 frames leave a last piece of a single frame. Exact equality demands that the
    // position between frames and the last input frame carry over from call to call.
    for (size_t first = 0; first < 1000; first += 37) {
      pieces.Process(input.data() + first * 2, std::min<size_t>(37, 1000 - first), c.input_rate,
                     pieces_output);
    }
    EXPECT_EQ(whole_output, pieces_output);
    // A thousand frames span 999 intervals; 19293 Hz to 48000 Hz gives about 2485 frames.
    const double expected_frames = 999.0 * c.output_rate / c.input_rate;
    EXPECT_NEAR(static_cast<double>(whole_output.size() / 2), expected_frames, 1.0);
  }
  // A change of rate continues the stream without a jump: a constant input stays constant.
  LinearResampler changing(48000);
  const std::vector<int16_t> constant(400, 1234);
  std::vector<int16_t> output;
  changing.Process(constant.data(), 200, 44100, output);
  changing.Process(constant.data(), 200, 19293, output);
  for (int16_t sample : output) ASSERT_EQ(sample, 1234);
  // The first call has 199 intervals, but the second has 200, because the held frame joins it to
  // the first: about 217 + 498 frames.
  EXPECT_NEAR(static_cast<double>(output.size() / 2), 199.0 * 48000 / 44100 + 200.0 * 48000 / 19293,
              2.0);
}

TEST(AudioRing, WrapsAroundAndRefusesWhatDoesNotFit) {
  AudioRing ring(8);
  const std::vector<int16_t> input = Ramp(6, 1);
  EXPECT_EQ(ring.Write(input.data(), 6), 6u);
  int16_t out[16] = {};
  EXPECT_EQ(ring.Read(out, 4), 4u);
  // Samples are interleaved, so index 6 is the left sample of frame 3, the last one read.
  EXPECT_EQ(out[6], 3);
  EXPECT_EQ(ring.Write(input.data(), 6), 6u);  // wraps past the end
  // A refused write still counts: its six frames are the ones in dropped_frames below.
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
  // Of frames 0 to 9 the oldest seven went, leaving 7, 8 and 9.
  EXPECT_EQ(out[0], 7);
  ring.DiscardDownTo(5);  // fewer than that held: nothing happens
  EXPECT_EQ(ring.AvailableFrames(), 0u);
  EXPECT_EQ(ring.dropped_frames(), 7u);
}

}  // namespace
