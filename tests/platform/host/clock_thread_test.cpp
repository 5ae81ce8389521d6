// The real-time clock thread, paced by a stand-in for the audio device: the
// machine clock goes exactly as far as the played frames plus the lead; the
// pacing target and the frame mailbox.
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

TEST(ClockPacing, AudioTargetIsThePlayingPositionPlusTheLead) {
  const pc::MachineTime lead = 100 * pc::kNanosecondsPerMillisecond;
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
  for (int frame = 0; frame < 5; ++frame) {
    machine.AdvanceTo(frame * 10 * pc::kNanosecondsPerMillisecond);
    mailbox.Post(pc::CaptureVideoSnapshot());
  }
  mailbox.SetDisplayTime(25 * pc::kNanosecondsPerMillisecond);
  pc::VideoSnapshotPtr due = mailbox.Take();
  ASSERT_TRUE(due);
  EXPECT_EQ(pc::VideoSnapshotTime(*due), 20 * pc::kNanosecondsPerMillisecond);
  EXPECT_FALSE(mailbox.Take());  // nothing new is due yet
  mailbox.SetDisplayTime(pc::kNanosecondsPerSecond);
  due = mailbox.Take();
  ASSERT_TRUE(due);
  EXPECT_EQ(pc::VideoSnapshotTime(*due), 40 * pc::kNanosecondsPerMillisecond);
}

}  // namespace

// The window sleeps until it is told a copy is due: told once when one comes
// due, not while nothing is due, and again only after the window took it.
TEST(FrameMailbox, TellsOnceWhenACopyComesDue) {
  pc::Machine machine(machine_test::SteppedHeadless());
  pc::host::FrameMailbox mailbox;
  int told = 0;
  mailbox.SetDueNotifier([](void* count) { ++*static_cast<int*>(count); }, &told);
  machine.AdvanceTo(10 * pc::kNanosecondsPerMillisecond);
  mailbox.Post(pc::CaptureVideoSnapshot());
  mailbox.SetDisplayTime(5 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(told, 0);
  mailbox.SetDisplayTime(10 * pc::kNanosecondsPerMillisecond);
  mailbox.SetDisplayTime(12 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(told, 1);
  ASSERT_TRUE(mailbox.Take());
  mailbox.SetDisplayTime(14 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(told, 1);  // nothing queued
  machine.AdvanceTo(20 * pc::kNanosecondsPerMillisecond);
  mailbox.Post(pc::CaptureVideoSnapshot());
  mailbox.SetDisplayTime(20 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(told, 2);
}
