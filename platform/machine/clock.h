#pragma once
// The machine clock. Device time advances only through it: in the player it
// runs in real time on the clock thread (paced by the audio device, or by a
// pacing thread without one); in tests and the module renderer it is stepped
// by the caller, so runs are deterministic and as fast as the processor allows.
#include <cstdint>
#include <vector>

namespace pc {

using MachineTime = uint64_t;  // nanoseconds since the machine was started
constexpr MachineTime kNanosecondsPerSecond = 1'000'000'000;
constexpr MachineTime kNanosecondsPerMillisecond = 1'000'000;

// A device that wants to be called at a point in machine time.
class ClockClient {
 public:
  virtual ~ClockClient() = default;
  virtual void OnClockEvent(uint32_t tag) = 0;
};

// A device that produces output continuously (the sound card). At the end of
// every advance, streams are brought up to that time. Before each event they
// are told its time: by default that brings them up to it, so the event
// happens exactly between the samples it falls between; a stream that brings
// itself up to date whenever its state is looked at or changed may leave the
// work for later and render longer stretches at once.
class ClockStream {
 public:
  virtual ~ClockStream() = default;
  virtual void AdvanceTo(MachineTime time) = 0;
  virtual void BeforeEvent(MachineTime time) { AdvanceTo(time); }
};

enum class ClockMode { kStepped, kRealTime };

class Clock {
 public:
  MachineTime Now() const { return now_; }

  // One pending event per client and tag: scheduling again moves it.
  void Schedule(MachineTime when, ClockClient& client, uint32_t tag);
  void Cancel(ClockClient& client, uint32_t tag);
  bool IsScheduled(const ClockClient& client, uint32_t tag) const;

  void AddStream(ClockStream& stream);
  void RemoveStream(ClockStream& stream);

  // Runs every event due up to target in time order, bringing streams along,
  // and delivers the interrupts they raise. The caller holds the processor.
  void AdvanceTo(MachineTime target);

  // Earliest pending event, or target if none is due before it.
  MachineTime NextEventBefore(MachineTime target) const;

  // Brings every stream up to now, for code that looks at their output in
  // the middle of an advance (an interrupt handler).
  void FlushStreams() { SyncStreams(now_); }

 private:
  static constexpr MachineTime kUnscheduled = ~MachineTime{0};  // an entry whose event ran
  struct Event {
    MachineTime when = 0;
    uint64_t sequence = 0;  // keeps events at the same time in scheduling order
    ClockClient* client = nullptr;
    uint32_t tag = 0;
  };
  void SyncStreams(MachineTime time);

  MachineTime now_ = 0;
  uint64_t next_sequence_ = 0;
  std::vector<Event> events_;  // small: a handful of timers, one entry per client and tag
  std::vector<ClockStream*> streams_;
};

}  // namespace pc

pc::MachineTime MachineNow();

// Foreground waits. In real time they sleep with the processor given up; when
// stepped they advance the clock themselves.
void WaitUntil(pc::MachineTime when);
// Nothing to do for now (a polling loop found nothing): a millisecond of
// machine time when stepped, up to 4 ms in real time, cut short by
// WakeForeground.
void WaitIdle();
// A device has news for a waiting foreground (a key arrived, the window closed).
void WakeForeground();
