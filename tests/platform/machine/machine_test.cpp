// The machine core: memory resolution, the port bus and the clock.
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

TEST(Memory, FarPointersResolveSegmentAndOffset) {
  pc::Machine machine(SteppedHeadless());
  *FarPtr(0x1234, 0x0010) = 0x5A;
  EXPECT_EQ(*FarPtr(0x1235, 0x0000), 0x5A);
  EXPECT_EQ(*PhysicalPtr(0x12350), 0x5A);
  // Beyond 1 MiB the address wraps as on an 8086.
  EXPECT_EQ(FarPtr(0xFFFF, 0x0010), FarPtr(0x0000, 0x0000));
}

TEST(Memory, VideoWindowFollowsTheMappedBank) {
  pc::Machine machine(SteppedHeadless());
  std::vector<uint8_t> video(4 * pc::kVideoWindowBytes, 0);
  machine.SetVideoWindow(video.data() + 2 * pc::kVideoWindowBytes);
  *FarPtr(0xA000, 0x0003) = 7;
  EXPECT_EQ(video[2 * pc::kVideoWindowBytes + 3], 7);
  // B800h is ordinary memory, not the window.
  *FarPtr(0xB800, 0) = 9;
  EXPECT_EQ(video[2 * pc::kVideoWindowBytes + 0x8000], 0);
}

class Latch : public pc::PortDevice {
 public:
  uint8_t ReadPort8(uint16_t port) override { return static_cast<uint8_t>(values[port & 3]); }
  void WritePort8(uint16_t port, uint8_t value) override {
    values[port & 3] = value;
    writes.push_back(port);
  }
  uint8_t values[4] = {};
  std::vector<uint16_t> writes;
};

TEST(Ports, AttachedDeviceAnswersAndEmptyBusReadsFF) {
  pc::Machine machine(SteppedHeadless());
  Latch latch;
  {
    pc::PortRange range(0x300, 0x303, latch);
    PortOut16(0x302, 0xBEEF);
    EXPECT_EQ(latch.writes, (std::vector<uint16_t>{0x302, 0x303}));
    EXPECT_EQ(PortIn8(0x302), 0xEF);
    EXPECT_EQ(PortIn16(0x302), 0xBEEF);
    EXPECT_EQ(PortIn8(0x304), 0xFF);
  }
  // Detached with the range.
  EXPECT_EQ(PortIn8(0x300), 0xFF);
}

// Records the order in which events and stream updates reach it.
class Recorder : public pc::ClockClient, public pc::ClockStream {
 public:
  explicit Recorder(pc::Clock& clock) : clock_(clock) {}
  void OnClockEvent(uint32_t tag) override {
    log.push_back("event " + std::to_string(tag) + " at " + std::to_string(clock_.Now()));
    if (tag == 1 && repeats-- > 0) clock_.Schedule(clock_.Now() + 100, *this, 1);
  }
  void AdvanceTo(pc::MachineTime time) override {
    if (time != streamed_to) log.push_back("stream to " + std::to_string(time));
    streamed_to = time;
  }
  std::vector<std::string> log;
  pc::MachineTime streamed_to = 0;
  int repeats = 0;

 private:
  pc::Clock& clock_;
};

TEST(Clock, EventsRunInTimeOrderWithStreamsBroughtUpFirst) {
  pc::Machine machine(SteppedHeadless());
  pc::Clock& clock = machine.clock();
  Recorder recorder(clock);
  clock.AddStream(recorder);
  recorder.repeats = 2;
  clock.Schedule(250, recorder, 2);
  clock.Schedule(100, recorder, 1);
  machine.AdvanceTo(400);
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"stream to 100", "event 1 at 100", "stream to 200",
                                      "event 1 at 200", "stream to 250", "event 2 at 250",
                                      "stream to 300", "event 1 at 300", "stream to 400"}));
  EXPECT_EQ(clock.Now(), 400u);
  clock.RemoveStream(recorder);
}

// A stream that leaves the events' times for later is brought up only at
// the end of the advance (an event on the end too), or when an event asks
// for it (tag 7 here).
class LazyRecorder : public Recorder {
 public:
  explicit LazyRecorder(pc::Clock& clock) : Recorder(clock), clock_(clock) {}
  void BeforeEvent(pc::MachineTime) override {}
  void OnClockEvent(uint32_t tag) override {
    Recorder::OnClockEvent(tag);
    if (tag == 7) clock_.FlushStreams();
  }

 private:
  pc::Clock& clock_;
};

TEST(Clock, StreamsThatWaitAreBroughtUpAtTheEndOrWhenFlushed) {
  pc::Machine machine(SteppedHeadless());
  pc::Clock& clock = machine.clock();
  LazyRecorder recorder(clock);
  clock.AddStream(recorder);
  recorder.repeats = 2;
  clock.Schedule(100, recorder, 1);
  clock.Schedule(250, recorder, 7);
  machine.AdvanceTo(400);
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"event 1 at 100", "event 1 at 200", "event 7 at 250",
                                      "stream to 250", "event 1 at 300", "stream to 400"}));
  // An advance that ends on an event still brings the stream up to its end.
  recorder.log.clear();
  clock.Schedule(500, recorder, 3);
  machine.AdvanceTo(500);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"event 3 at 500", "stream to 500"}));
  clock.RemoveStream(recorder);
}

TEST(Clock, SchedulingAgainMovesTheEventAndCancelRemovesIt) {
  pc::Machine machine(SteppedHeadless());
  pc::Clock& clock = machine.clock();
  Recorder recorder(clock);
  clock.Schedule(100, recorder, 5);
  clock.Schedule(300, recorder, 5);
  clock.Schedule(200, recorder, 6);
  clock.Cancel(recorder, 6);
  EXPECT_TRUE(clock.IsScheduled(recorder, 5));
  EXPECT_FALSE(clock.IsScheduled(recorder, 6));
  machine.AdvanceTo(1000);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"event 5 at 300"}));
}

TEST(Clock, SteppedWaitsAdvanceMachineTime) {
  pc::Machine machine(SteppedHeadless());
  WaitUntil(5 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(MachineNow(), 5 * pc::kNanosecondsPerMillisecond);
  WaitUntil(1);  // already past: no change
  EXPECT_EQ(MachineNow(), 5 * pc::kNanosecondsPerMillisecond);
  WaitIdle();
  EXPECT_GT(MachineNow(), 5 * pc::kNanosecondsPerMillisecond);
}

// Real time: a clock thread takes the processor from a foreground that waits
// or yields, and the two never hold it together.
TEST(Clock, RealTimeClockThreadAndForegroundShareTheProcessor) {
  pc::MachineSettings settings = SteppedHeadless();
  settings.stepped_clock = false;
  pc::Machine machine(settings);
  std::atomic<int> holders{0};
  std::atomic<bool> overlap{false};
  std::thread clock_thread([&] {
    for (int step = 0; step < 200; ++step) {
      machine.ClockThreadAcquire();
      if (holders.fetch_add(1) != 0) overlap = true;
      machine.AdvanceBy(pc::kNanosecondsPerMillisecond);
      holders.fetch_sub(1);
      machine.ClockThreadRelease();
    }
  });
  WaitUntil(50 * pc::kNanosecondsPerMillisecond);
  EXPECT_GE(MachineNow(), 50 * pc::kNanosecondsPerMillisecond);
  // Busy foreground work that only yields still lets the clock run to the end.
  while (MachineNow() < 200 * pc::kNanosecondsPerMillisecond) {
    if (holders.fetch_add(1) != 0) overlap = true;
    holders.fetch_sub(1);
    YieldPoint();
  }
  clock_thread.join();
  EXPECT_FALSE(overlap);
}

}  // namespace
