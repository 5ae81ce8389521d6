// Resampling, the audio ring, the pacing target and the frame mailbox.
#include "platform/host/audio_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/clock_thread.h"
#include "platform/host/cp437.h"
#include "platform/machine/machine.h"
#include "platform/video/video.h"
#include "platform/video/video_frame.h"
#include "tests/machine_fixture.h"

namespace {

using pc::host::AudioRing;
using pc::host::LinearResampler;

// Checks sound and screen timing with inputs small enough to work out by hand. Ramp makes
// interleaved stereo in which the left sample is the frame number times step and the right is its
// negative, so a single sample tells its frame and channel: with step 100, frame 3 is 300, -300.
// The resampler and ring tests are stateful, each call going on from where the last one stopped,
// so the order of calls within a test matters. The mailbox test steps a machine by hand, so its
// screen copies carry exact times.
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
  // Half the output rate means steps of half an input frame: positions 0, 0.5, 1 and 1.5 are
  // written, and position 2 waits because no frame follows it. That leaves 4 frames, 8 samples.
  resampler.Process(input, 3, 22050, output);
  const std::vector<int16_t> expected = {0, 0, 50, -50, 100, -100, 200, -200};
  EXPECT_EQ(output, expected);
}

TEST(Resampler, PiecesGiveTheSameStreamAsOneCallAndRatesMayChange) {
  struct RateCase {
    uint32_t input_rate;
    uint32_t output_rate;
  };
  const RateCase cases[] = {{19293, 48000}, {44100, 48000}, {48000, 44100}, {38587, 22050}};
  // The largest value is 999 * 7 = 6993, well inside int16_t.
  const std::vector<int16_t> input = Ramp(1000, 7);
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.input_rate);
    LinearResampler whole(c.output_rate);
    LinearResampler pieces(c.output_rate);
    std::vector<int16_t> whole_output, pieces_output;
    whole.Process(input.data(), 1000, c.input_rate, whole_output);
    // 1000 is 27 pieces of 37 frames plus one of a single frame, so the fraction and the held
    // frame must survive even a call that brings just one frame. The offset is doubled because
    // input counts samples, two to a frame.
    for (size_t first = 0; first < 1000; first += 37) {
      pieces.Process(input.data() + first * 2, std::min<size_t>(37, 1000 - first), c.input_rate,
                     pieces_output);
    }
    EXPECT_EQ(whole_output, pieces_output);
    // 1000 frames span 999 intervals, as the last waits for a successor. From 44100 to 48000 Hz
    // that is about 1087.35 frames, and the tolerance of one covers the rounding.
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
  // The first call covers 199 intervals, the second 200, since the frame held back joins the two.
  // That makes about 216.6 + 497.6 = 714.2 frames; each rate may round, hence the wider tolerance.
  EXPECT_NEAR(static_cast<double>(output.size() / 2), 199.0 * 48000 / 44100 + 200.0 * 48000 / 19293,
              2.0);
}

TEST(AudioRing, WrapsAroundAndRefusesWhatDoesNotFit) {
  // Capacity and counts are in frames, while out is indexed in samples: 16 samples hold the 8
  // frames of a full ring.
  AudioRing ring(8);
  const std::vector<int16_t> input = Ramp(6, 1);
  EXPECT_EQ(ring.Write(input.data(), 6), 6u);
  int16_t out[16] = {};
  EXPECT_EQ(ring.Read(out, 4), 4u);
  // Sample 6 is the left side of frame 3, the last one read. Frames 4 and 5 stay behind, which
  // leaves room for exactly the 6 frames written next.
  EXPECT_EQ(out[6], 3);
  EXPECT_EQ(ring.Write(input.data(), 6), 6u);  // wraps past the end
  EXPECT_EQ(ring.Write(input.data(), 6), 0u);  // full: 8 frames held
  EXPECT_EQ(ring.AvailableFrames(), 8u);
  EXPECT_EQ(ring.Read(out, 8), 8u);
  EXPECT_EQ(out[0], 4);  // frames 4 and 5 of the first write
  EXPECT_EQ(out[4], 0);  // then the second write from its start
  // The right side of the eighth frame, which is frame 5 of the second write; the refused third
  // write left no trace.
  EXPECT_EQ(out[15], -5);
  EXPECT_EQ(ring.Read(out, 8), 0u);
}

TEST(AudioRing, DiscardKeepsTheNewestFrames) {
  AudioRing ring(16);
  const std::vector<int16_t> input = Ramp(10, 1);
  ring.Write(input.data(), 10);
  // Of frames 0 to 9 the oldest seven go, so the next read starts at frame 7.
  ring.DiscardDownTo(3);
  EXPECT_EQ(ring.AvailableFrames(), 3u);
  int16_t out[6] = {};
  ring.Read(out, 3);
  EXPECT_EQ(out[0], 7);
  ring.DiscardDownTo(5);  // fewer than that held: nothing happens
  EXPECT_EQ(ring.AvailableFrames(), 0u);
}

TEST(ClockPacing, AudioTargetIsThePlayingPositionPlusTheLead) {
  const pc::MachineTime lead = 100 * pc::kNanosecondsPerMillisecond;
  // 48000 frames at 48000 Hz are one second of sound. With nothing played the target is the lead
  // alone, so the machine can run ahead and produce the first sound.
  EXPECT_EQ(pc::host::AudioPacedTarget(0, 0, 1024, 48000, lead), lead);
  EXPECT_EQ(pc::host::AudioPacedTarget(48000, 0, 1024, 48000, lead),
            pc::kNanosecondsPerSecond + lead);
  // Between callbacks the position moves on with the wall clock ...
  EXPECT_EQ(
      pc::host::AudioPacedTarget(48000, 10 * pc::kNanosecondsPerMillisecond, 1024, 48000, lead),
      pc::kNanosecondsPerSecond + 10 * pc::kNanosecondsPerMillisecond + lead);
  // ... but never more than one callback, should the device stall.
  EXPECT_EQ(pc::host::AudioPacedTarget(0, 5 * pc::kNanosecondsPerSecond, 480, 48000, lead),
            10 * pc::kNanosecondsPerMillisecond + lead);
}

TEST(FrameMailbox, ShowsTheCopyForTheMomentBeingHeard) {
  pc::Machine machine(machine_test::SteppedHeadless());
  pc::host::FrameMailbox mailbox;
  // Posts copies stamped 0, 10, 20, 30 and 40 ms, before any display time is set.
  for (int frame = 0; frame < 5; ++frame) {
    machine.AdvanceTo(frame * 10 * pc::kNanosecondsPerMillisecond);
    mailbox.Post(pc::CaptureVideoSnapshot());
  }
  mailbox.SetDisplayTime(25 * pc::kNanosecondsPerMillisecond);
  pc::VideoSnapshotPtr due = mailbox.Take();
  ASSERT_TRUE(due);
  // The newest copy not later than 25 ms wins; those of 0 and 10 ms are passed over, not handed
  // out late. The copies of 30 and 40 ms stay queued.
  EXPECT_EQ(pc::VideoSnapshotTime(*due), 20 * pc::kNanosecondsPerMillisecond);
  EXPECT_FALSE(mailbox.Take());  // nothing new is due yet
  mailbox.SetDisplayTime(pc::kNanosecondsPerSecond);
  due = mailbox.Take();
  ASSERT_TRUE(due);
  EXPECT_EQ(pc::VideoSnapshotTime(*due), 40 * pc::kNanosecondsPerMillisecond);
}

TEST(Cp437, BytesBecomeTheCharactersTheScreenShows) {
  struct TextCase {
    std::string cp437;
    std::string utf8;
  };
  // Bytes below 0x20 and 0x7F must come out as their screen glyphs, not as control codes. 0xE1 and
  // 0xE6 pin down a choice between look-alikes: sharp s rather than beta, and the micro sign
  // rather than mu.
  const TextCase cases[] = {
      {"Orbandel Player", "Orbandel Player"},
      {"\x01\x7F", "\u263A\u2302"},
      {"\x80\x9B\xB0\xC4\xDB", "\u00C7\u00A2\u2591\u2500\u2588"},
      {"\xE1\xE6\xFE\xFF", "\u00DF\u00B5\u25A0\u00A0"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(pc::host::Cp437ToUtf8(c.cp437), c.utf8) << c.utf8;
}

}  // namespace
