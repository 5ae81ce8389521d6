#include "platform/host/clock_thread.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/video/video_card.h"

namespace pc::host {

namespace {
constexpr auto kSliceSleep = std::chrono::milliseconds(2);
FrameTrace frame_trace;
}  // namespace

void SetFrameTrace(const FrameTrace& trace) { frame_trace = trace; }
const FrameTrace& CurrentFrameTrace() { return frame_trace; }

MachineTime AudioPacedTarget(uint64_t played_frames, uint64_t since_callback_ns,
                             uint32_t callback_frames, uint32_t device_rate_hz, MachineTime lead) {
  if (device_rate_hz == 0) return lead;
  const uint64_t extra_frames = std::min<uint64_t>(
      since_callback_ns * device_rate_hz / kNanosecondsPerSecond, callback_frames);
  const uint64_t position = played_frames + extra_frames;
  return position / device_rate_hz * kNanosecondsPerSecond +
         position % device_rate_hz * kNanosecondsPerSecond / device_rate_hz + lead;
}

void FrameMailbox::Post(VideoSnapshotPtr snapshot) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.push_back(std::move(snapshot));
  if (queued_.size() > kMaxQueued) queued_.pop_front();
}

void FrameMailbox::SetDisplayTime(MachineTime time) {
  std::lock_guard<std::mutex> lock(mutex_);
  display_time_ = time;
}

MachineTime FrameMailbox::display_time() {
  std::lock_guard<std::mutex> lock(mutex_);
  return display_time_;
}

VideoSnapshotPtr FrameMailbox::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  VideoSnapshotPtr due;
  while (!queued_.empty() && VideoSnapshotTime(*queued_.front()) <= display_time_) {
    due = std::move(queued_.front());
    queued_.pop_front();
  }
  return due;
}

ClockThread::ClockThread(Machine& machine, const ClockPacing& pacing)
    : machine_(machine), pacing_(pacing), thread_([this] { Run(); }) {}

ClockThread::~ClockThread() { Stop(false); }

void ClockThread::Stop(bool caller_holds_processor) {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  if (caller_holds_processor) machine_.ReleaseProcessor();
  thread_.join();
  if (caller_holds_processor) machine_.AcquireProcessor();
}

MachineTime ClockThread::Target(uint64_t start_ns, uint64_t start_played) const {
  const uint64_t now_ns = AudioPosition::SteadyNs();
  if (pacing_.audio == nullptr) return now_ns - start_ns;
  const uint64_t played = pacing_.audio->played_frames() - start_played;
  const uint64_t last = pacing_.audio->last_callback_ns();
  const uint64_t since = last == 0 || now_ns < last ? 0 : now_ns - last;
  return AudioPacedTarget(played, since, pacing_.callback_frames, pacing_.device_rate_hz,
                          pacing_.lead);
}

void ClockThread::Run() {
  const uint64_t start_ns = AudioPosition::SteadyNs();
  const uint64_t start_played = pacing_.audio != nullptr ? pacing_.audio->played_frames() : 0;
  MachineTime next_frame = 0;
  while (!stop_.load(std::memory_order_acquire)) {
    const MachineTime target = Target(start_ns, start_played);
    machine_.ClockThreadAcquire();
    const MachineTime now = machine_.clock().Now();
    if (target > now) machine_.AdvanceTo(target);
    if (pacing_.frames != nullptr && machine_.clock().Now() >= next_frame) {
      VideoSnapshotPtr snapshot = CaptureVideoSnapshot();
      if (frame_trace.captured != nullptr) frame_trace.captured(VideoSnapshotTime(*snapshot));
      pacing_.frames->Post(std::move(snapshot));
      next_frame = std::max(next_frame + kVideoFrameNs, machine_.clock().Now());
    }
    machine_.ClockThreadRelease();
    if (pacing_.frames != nullptr) {
      const MachineTime lead = pacing_.audio != nullptr ? pacing_.lead : 0;
      pacing_.frames->SetDisplayTime(target > lead ? target - lead : 0);
    }
    std::this_thread::sleep_for(kSliceSleep);
  }
}

}  // namespace pc::host
