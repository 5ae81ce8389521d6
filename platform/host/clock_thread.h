#pragma once
// The real-time clock thread: it advances the machine clock to wall-clock
// time, or, while an audio device plays, to the device's playing position
// plus a fixed lead, so the card renders ahead of what is heard and the
// foreground can be busy for a while without an underrun. It also copies the
// screen for the window about 70 times a second.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/machine/clock.h"
#include "platform/video/video_frame.h"

namespace pc {
class Machine;
}

namespace pc::host {

// Where the audio device is: frames played since it started, and when the
// last callback ran, updated by the audio callback.
class AudioPosition {
 public:
  void Played(uint64_t frames) {
    played_frames_.fetch_add(frames, std::memory_order_acq_rel);
    last_callback_ns_.store(SteadyNs(), std::memory_order_release);
  }
  uint64_t played_frames() const { return played_frames_.load(std::memory_order_acquire); }
  uint64_t last_callback_ns() const { return last_callback_ns_.load(std::memory_order_acquire); }
  static uint64_t SteadyNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }

 private:
  std::atomic<uint64_t> played_frames_{0};
  std::atomic<uint64_t> last_callback_ns_{0};
};

// Machine time the clock should reach when the device has played
// played_frames (counted from the clock's start) and a callback of
// callback_frames ran since_callback_ns ago: the estimated playing position,
// never more than one callback ahead, plus the lead.
MachineTime AudioPacedTarget(uint64_t played_frames, uint64_t since_callback_ns,
                             uint32_t callback_frames, uint32_t device_rate_hz, MachineTime lead);

// Screen copies handed from the clock thread to the window. While audio is
// paced with a lead, machine time runs ahead of what is heard, so the window
// shows the copy for the moment being heard, not the newest one.
class FrameMailbox {
 public:
  void Post(VideoSnapshotPtr snapshot);
  // The machine time being heard (or, without audio, simply now).
  void SetDisplayTime(MachineTime time);
  // The newest copy taken at or before the display time that was not taken
  // before, or nullptr; older copies are dropped.
  VideoSnapshotPtr Take();
  MachineTime display_time();

 private:
  static constexpr size_t kMaxQueued = 32;
  std::mutex mutex_;
  std::deque<VideoSnapshotPtr> queued_;
  MachineTime display_time_ = 0;
};

// What the window shows when, for measurements (a benchmark's hooks; none by
// default). captured: on the clock thread with the processor held, a copy of
// the screen at that machine time was taken. shown: on the window's thread,
// that copy is what the window shows from steady_ns on (the host's steady
// clock), while heard_time is the machine time being heard.
struct FrameTrace {
  void (*captured)(MachineTime snapshot_time) = nullptr;
  void (*shown)(MachineTime snapshot_time, MachineTime heard_time, uint64_t steady_ns) = nullptr;
};
void SetFrameTrace(const FrameTrace& trace);
const FrameTrace& CurrentFrameTrace();

struct ClockPacing {
  const AudioPosition* audio = nullptr;  // nullptr: wall-clock pacing
  uint32_t device_rate_hz = 0;
  uint32_t callback_frames = 0;
  MachineTime lead = 0;
  FrameMailbox* frames = nullptr;  // nullptr: no screen copies
};

class ClockThread {
 public:
  ClockThread(Machine& machine, const ClockPacing& pacing);
  // Joins the thread. The caller must not hold the processor (see Stop).
  ~ClockThread();
  ClockThread(const ClockThread&) = delete;
  ClockThread& operator=(const ClockThread&) = delete;

  // Stops and joins; a foreground caller gives up the processor meanwhile.
  void Stop(bool caller_holds_processor);

 private:
  void Run();
  MachineTime Target(uint64_t start_ns, uint64_t start_played) const;

  Machine& machine_;
  ClockPacing pacing_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pc::host
