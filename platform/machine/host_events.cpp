/*
 * Keeps the close request as one atomic flag, set before the foreground is woken so that a loop
 * leaving its idle wait already finds it true.
 */
#include "platform/machine/host_events.h"

#include <atomic>

#include "platform/machine/clock.h"
#include "platform/machine/machine.h"

namespace {
std::atomic<bool> close_requested{false};
}  // namespace

namespace pc {
void HostRequestClose() {
  close_requested.store(true, std::memory_order_release);
  if (Machine::Exists()) Machine::Current().WakeForeground();
}
}  // namespace pc

bool HostCloseRequested() { return close_requested.load(std::memory_order_acquire); }

void HostClearCloseRequest() { close_requested.store(false, std::memory_order_release); }
