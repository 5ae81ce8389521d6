#pragma once
// The console's own state, kept with the machine's devices.
#include <cstdint>

#include "platform/machine/front_end.h"

namespace pc {

struct ConsoleState {
  uint8_t attribute = 0x07;
  ConsoleHostSink host_sink = nullptr;
  void* host_context = nullptr;
};

}  // namespace pc
