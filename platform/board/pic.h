#pragma once
// The two 8259A interrupt controllers of an AT: master at 20h/21h (vectors
// 08h-0Fh after the BIOS set-up), slave at A0h/A1h (vectors 70h-77h) cascaded
// on master IRQ 2. Edge-triggered, fully nested, as the BIOS programs them.
#include <cstdint>
#include <memory>

namespace pc {

class Machine;

class InterruptControllers {
 public:
  explicit InterruptControllers(Machine& machine);
  ~InterruptControllers();
  InterruptControllers(const InterruptControllers&) = delete;
  InterruptControllers& operator=(const InterruptControllers&) = delete;

  // Device side: a rising edge on IRQ line 0..15 requests an interrupt.
  void RaiseIrq(uint8_t line);
  void LowerIrq(uint8_t line);

  // Processor side: a request that is unmasked and not blocked by one in
  // service. Worked out when asked after the controllers changed: a
  // handler changes them several times (acknowledge, EOIs) with interrupts
  // off, and the processor asks again only once they are on.
  bool HasPendingInterrupt() {
    if (stale_) Refresh();
    return pending_;
  }
  // INTA: marks the request in service and returns its vector.
  uint8_t AcknowledgeInterrupt();

  uint8_t MasterMask() const;
  uint8_t SlaveMask() const;
  uint8_t MasterInService() const;
  uint8_t SlaveInService() const;

 private:
  struct State;
  void Refresh();

  std::unique_ptr<State> state_;
  bool pending_ = false;
  bool stale_ = false;  // the controllers changed since pending_ was worked out
};

}  // namespace pc
