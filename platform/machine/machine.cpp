#include "platform/machine/machine.h"

#include <cassert>
#include <chrono>
#include <new>

#include "platform/board/pic.h"
#include "platform/machine/devices.h"

namespace pc {

namespace {
constexpr MachineTime kIdleSlice = kNanosecondsPerMillisecond;
// In real time an idle foreground sleeps this long unless it is woken: long
// enough that a polling loop costs little, short beside the screen's 70 Hz.
constexpr auto kRealTimeIdle = std::chrono::milliseconds(4);
}  // namespace

Machine::Machine(const MachineSettings& settings)
    : settings_(settings),
      clock_mode_(settings.stepped_clock ? ClockMode::kStepped : ClockMode::kRealTime),
      memory_(kAddressSpaceBytes),
      port_map_(static_cast<PortDevice**>(std::calloc(0x10000, sizeof(PortDevice*)))) {
  if (!port_map_) throw std::bad_alloc();
  assert(current_ == nullptr && "one machine at a time");
  current_ = this;
  // The thread that builds the machine is its foreground and holds the processor.
  processor_.lock();
  devices_ = std::make_unique<DeviceSet>(*this);
}

Machine::~Machine() {
  devices_.reset();
  processor_.unlock();
  current_ = nullptr;
}

uint8_t* Machine::ResolvePhysical(uint32_t address) {
  address &= kAddressSpaceBytes - 1;
  if (video_window_ != nullptr && address >= kVideoWindowBase &&
      address < kVideoWindowBase + kVideoWindowBytes) {
    return video_window_ + (address - kVideoWindowBase);
  }
  return memory_.data() + address;
}

void Machine::AttachPorts(uint16_t first, uint16_t last, PortDevice& device) {
  for (uint32_t port = first; port <= last; ++port) port_map_.get()[port] = &device;
}

void Machine::DetachPorts(uint16_t first, uint16_t last) {
  for (uint32_t port = first; port <= last; ++port) port_map_.get()[port] = nullptr;
}

void Machine::set_interrupt_flag(bool enabled) {
  interrupt_flag_ = enabled;
  if (enabled) ServiceInterrupts();
}

void Machine::DeliverInterrupts() {
  if (!devices_ || !devices_->pic) return;
  InterruptControllers& controllers = *devices_->pic;
  while (interrupt_flag_ && controllers.HasPendingInterrupt()) {
    const uint8_t number = controllers.AcknowledgeInterrupt();
    RunHandler(vectors_[number]);
  }
}

// As the processor enters a handler through an interrupt gate: the flag is
// cleared, and IRET puts it back.
void Machine::RunHandler(InterruptHandler handler) {
  if (handler == nullptr) return;
  const bool saved_flag = interrupt_flag_;
  interrupt_flag_ = false;
  ++interrupt_depth_;
  handler();
  --interrupt_depth_;
  interrupt_flag_ = saved_flag;
}

void Machine::AcquireProcessor() { processor_.lock(); }

void Machine::ReleaseProcessor() { processor_.unlock(); }

void Machine::YieldToClockThread() {
  ReleaseProcessor();
  {
    // Wait until the clock thread has actually taken the processor, so the
    // foreground cannot simply take it straight back.
    std::unique_lock<std::mutex> lock(wake_mutex_);
    processor_free_.wait(lock,
                         [&] { return !clock_wants_processor_.load(std::memory_order_acquire); });
  }
  AcquireProcessor();
}

void Machine::ClockThreadAcquire() {
  clock_wants_processor_.store(true, std::memory_order_release);
  processor_.lock();
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    clock_wants_processor_.store(false, std::memory_order_release);
  }
  processor_free_.notify_all();
}

void Machine::ClockThreadRelease() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    published_time_.store(clock_.Now(), std::memory_order_release);
  }
  processor_.unlock();
  // Waiters on machine time look again.
  wake_.notify_all();
}

void Machine::AdvanceBy(MachineTime duration) { AdvanceTo(clock_.Now() + duration); }

void Machine::AdvanceTo(MachineTime target) { clock_.AdvanceTo(target); }

void Machine::WaitUntil(MachineTime when) {
  if (clock_mode_ == ClockMode::kStepped) {
    if (when > clock_.Now()) AdvanceTo(when);
    return;
  }
  // Real time: sleep with the processor given up until the clock thread has
  // brought machine time this far.
  ReleaseProcessor();
  {
    std::unique_lock<std::mutex> lock(wake_mutex_);
    wake_.wait(lock, [&] { return published_time_.load(std::memory_order_acquire) >= when; });
  }
  AcquireProcessor();
}

void Machine::WaitIdle() {
  if (clock_mode_ == ClockMode::kStepped) {
    AdvanceBy(kIdleSlice);
    if (idle_hook_) idle_hook_(idle_context_);
    return;
  }
  ReleaseProcessor();
  {
    // Only a wake ends the wait early; the clock thread's slices notify the
    // time waiters on a condition of their own, so an idle wait sleeps through.
    std::unique_lock<std::mutex> lock(wake_mutex_);
    idle_wake_.wait_for(lock, kRealTimeIdle, [&] { return wake_pending_; });
    wake_pending_ = false;
  }
  AcquireProcessor();
}

void Machine::WakeForeground() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    wake_pending_ = true;
  }
  idle_wake_.notify_all();
}

}  // namespace pc
