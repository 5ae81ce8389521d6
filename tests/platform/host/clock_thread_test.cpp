// The real-time clock thread, paced by a stand-in for the audio device: the
// machine clock goes exactly as far as the played frames plus the lead.
#include "platform/host/clock_thread.h"

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/video/video.h"
#include "platform/video/video_frame.h"
#include "tests/machine_fixture.h"

namespace {

TEST(ClockThread, AudioPacedClockStopsAtThePlayedPositionPlusTheLead) {
  pc::MachineSettings settings = machine_test::SteppedHeadless();
  settings.stepped_clock = false;
  pc::Machine machine(settings);
  pc::host::AudioPosition position;
  pc::host::FrameMailbox frames;
  pc::host::ClockPacing pacing;
  pacing.audio = &position;
  pacing.device_rate_hz = 48000;
  pacing.callback_frames = 0;  // no guessing between callbacks: the position is exact
  pacing.lead = 10 * pc::kNanosecondsPerMillisecond;
  pacing.frames = &frames;
  pc::host::ClockThread clock(machine, pacing);

  WaitUntil(10 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(MachineNow(), 10 * pc::kNanosecondsPerMillisecond);
  position.Played(4800);
  WaitUntil(110 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(MachineNow(), 110 * pc::kNanosecondsPerMillisecond);
  clock.Stop(true);
  // Screen copies were taken on the way; the one shown is no newer than what is heard.
  pc::VideoSnapshotPtr shown = frames.Take();
  ASSERT_TRUE(shown);
  EXPECT_LE(pc::VideoSnapshotTime(*shown), 100 * pc::kNanosecondsPerMillisecond);
}

}  // namespace
