/*
 * Forwards the processor calls of program code and handlers to the current Machine, looked up
 * afresh on each call; the only state kept outside it is the flag an InterruptsOff saves.
 */
#include "platform/machine/cpu.h"

#include "platform/machine/machine.h"

InterruptHandler GetVector(uint8_t vector) { return pc::Machine::Current().vector(vector); }

void SetVector(uint8_t vector, InterruptHandler handler) {
  pc::Machine::Current().set_vector(vector, handler);
}

void CallInterruptHandler(InterruptHandler handler) {
  if (handler) handler();
}

void DisableInterrupts() { pc::Machine::Current().set_interrupt_flag(false); }

void EnableInterrupts() { pc::Machine::Current().set_interrupt_flag(true); }

bool InterruptsEnabled() { return pc::Machine::Current().interrupts_enabled(); }

InterruptsOff::InterruptsOff() : was_enabled_(InterruptsEnabled()) { DisableInterrupts(); }

InterruptsOff::~InterruptsOff() {
  // Scopes nest: an inner one that found interrupts off leaves them off.
  if (was_enabled_) EnableInterrupts();
}

void YieldPoint() { pc::Machine::Current().ForegroundYield(); }

bool InInterrupt() { return pc::Machine::Current().in_interrupt(); }
