#pragma once
// The virtual PC as one object: memory, processor, clock, port bus and the
// devices on it. Exactly one machine exists at a time; the platform services
// (PortOut8, DosOpen, VideoSetMode, ...) act on it.
#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"
#include "platform/machine/zeroed_bytes.h"

namespace pc {

class InterruptControllers;
class DmaControllers;
class DeviceSet;

class Machine {
 public:
  explicit Machine(const MachineSettings& settings);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Inline: every port access and service call asks.
  static Machine& Current() {
    assert(current_ != nullptr && "no machine is running");
    return *current_;
  }
  static bool Exists() { return current_ != nullptr; }

  const MachineSettings& settings() const { return settings_; }

  // --- memory ---------------------------------------------------------------
  uint8_t* memory() { return memory_.data(); }
  // Video memory behind the A000h window, and the bank mapped there.
  void SetVideoWindow(uint8_t* bank_base) { video_window_ = bank_base; }
  uint8_t* ResolvePhysical(uint32_t address);

  // --- port bus -------------------------------------------------------------
  void AttachPorts(uint16_t first, uint16_t last, PortDevice& device);
  void DetachPorts(uint16_t first, uint16_t last);
  PortDevice* DeviceAt(uint16_t port) const { return port_map_.get()[port]; }

  // --- processor ------------------------------------------------------------
  InterruptHandler vector(uint8_t number) const { return vectors_[number]; }
  void set_vector(uint8_t number, InterruptHandler handler) { vectors_[number] = handler; }
  bool interrupts_enabled() const { return interrupt_flag_; }
  void set_interrupt_flag(bool enabled);
  bool in_interrupt() const { return interrupt_depth_ > 0; }
  // Delivers pending hardware interrupts while the flag allows; the caller holds the processor.
  // Inline, as every port access asks, mostly with the flag clear (inside a handler).
  void ServiceInterrupts() {
    if (interrupt_flag_) DeliverInterrupts();
  }
  void RunHandler(InterruptHandler handler);

  // The processor lock (see platform/README.md).
  void AcquireProcessor();  // foreground: take it back after a wait
  void ReleaseProcessor();  // foreground: give it up before a wait
  // Give it up briefly if the clock thread waits for it (never inside a handler).
  void ForegroundYield() {
    if (clock_wants_processor_.load(std::memory_order_acquire) && interrupt_depth_ == 0)
      YieldToClockThread();
  }
  // Clock thread side.
  void ClockThreadAcquire();
  void ClockThreadRelease();

  // --- clock ----------------------------------------------------------------
  Clock& clock() { return clock_; }
  ClockMode clock_mode() const { return clock_mode_; }
  // Steps the clock (stepped mode, or the clock thread in real time).
  void AdvanceBy(MachineTime duration);
  void AdvanceTo(MachineTime target);
  // Foreground waits (see clock.h).
  void WaitUntil(MachineTime when);
  void WaitIdle();
  void WakeForeground();
  // Stepped mode: called on every idle wait, so a test can type keys or stop the program.
  using IdleHook = void (*)(void* context);
  void SetIdleHook(IdleHook hook, void* context) {
    idle_hook_ = hook;
    idle_context_ = context;
  }

  // --- devices --------------------------------------------------------------
  InterruptControllers& pic();
  DmaControllers& dma();
  DeviceSet& devices() { return *devices_; }

 private:
  static inline Machine* current_ = nullptr;

  void DeliverInterrupts();
  void YieldToClockThread();

  MachineSettings settings_;
  ClockMode clock_mode_ = ClockMode::kStepped;
  ZeroedBytes memory_;
  uint8_t* video_window_ = nullptr;
  // Zeroed pages from calloc: only those of the ports devices claim are touched.
  struct FreeBlock {
    void operator()(PortDevice** block) const { std::free(block); }
  };
  std::unique_ptr<PortDevice*, FreeBlock> port_map_;
  std::array<InterruptHandler, 256> vectors_{};
  bool interrupt_flag_ = true;
  int interrupt_depth_ = 0;

  Clock clock_;
  IdleHook idle_hook_ = nullptr;
  void* idle_context_ = nullptr;

  // Processor lock: the foreground holds it unless waiting; the clock thread
  // asks for it through clock_wants_processor_.
  std::mutex processor_;
  std::condition_variable processor_free_;
  std::atomic<bool> clock_wants_processor_{false};
  std::mutex wake_mutex_;
  std::condition_variable wake_;       // machine time moved on (the clock thread's slices)
  std::condition_variable idle_wake_;  // an idle wait is cut short (a key, a close request)
  bool wake_pending_ = false;
  std::atomic<MachineTime> published_time_{0};  // machine time as the clock thread last left it

  std::unique_ptr<DeviceSet> devices_;
};

}  // namespace pc

// The port accesses of ports.h. After every access the processor takes any
// interrupt the access raised (a real CPU would, at the next instruction
// boundary), then the clock may run.
inline uint8_t PortIn8(uint16_t port) {
  pc::Machine& machine = pc::Machine::Current();
  pc::PortDevice* device = machine.DeviceAt(port);
  const uint8_t value = device ? device->ReadPort8(port) : 0xFF;
  machine.ServiceInterrupts();
  machine.ForegroundYield();
  return value;
}

inline uint16_t PortIn16(uint16_t port) {
  pc::Machine& machine = pc::Machine::Current();
  pc::PortDevice* device = machine.DeviceAt(port);
  const uint16_t value = device ? device->ReadPort16(port) : 0xFFFF;
  machine.ServiceInterrupts();
  machine.ForegroundYield();
  return value;
}

inline void PortOut8(uint16_t port, uint8_t value) {
  pc::Machine& machine = pc::Machine::Current();
  if (pc::PortDevice* device = machine.DeviceAt(port)) device->WritePort8(port, value);
  machine.ServiceInterrupts();
  machine.ForegroundYield();
}

inline void PortOut16(uint16_t port, uint16_t value) {
  pc::Machine& machine = pc::Machine::Current();
  if (pc::PortDevice* device = machine.DeviceAt(port)) device->WritePort16(port, value);
  machine.ServiceInterrupts();
  machine.ForegroundYield();
}
