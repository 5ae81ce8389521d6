#pragma once
// The one processor of the virtual PC: its interrupt flag, the real-mode
// interrupt vector table and interrupt delivery.
//
// Program code and interrupt handlers never run at the same time. A single
// lock stands for the processor: the foreground thread holds it while program
// code runs and gives it up only at yield points (every platform call) and
// while it waits; the machine clock takes it to advance device time and to
// deliver interrupts. See platform/README.md for who owns what.
#include <cstdint>

// A handler in the vector table. Hardware interrupt handlers end the interrupt
// themselves (EOI to the 8259s), exactly as real handlers do.
using InterruptHandler = void (*)();

InterruptHandler GetVector(uint8_t vector);
void SetVector(uint8_t vector, InterruptHandler handler);

// Calls a handler as a chained interrupt would (interrupts stay as they are).
void CallInterruptHandler(InterruptHandler handler);

// CLI and STI. Enabling interrupts delivers anything pending at once.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// PUSHF/CLI ... POPF: saves the interrupt flag, disables interrupts, and
// later puts the flag back as it was.
class InterruptsOff {
 public:
  InterruptsOff();
  ~InterruptsOff();
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool was_enabled_ = false;
};

// Lets the machine clock run if it is waiting for the processor. Every
// platform service calls it; long program loops that call nothing else may too.
void YieldPoint();

// True while an interrupt handler runs.
bool InInterrupt();
