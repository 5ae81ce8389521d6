#pragma once
// The console's own state, kept with the machine's devices.
#include <cstdint>

#include "platform/machine/front_end.h"

namespace pc {

struct ConsoleState {
  uint8_t attribute = 0x07;
  ConsoleHostSink host_sink = nullptr;
  void* host_context = nullptr;
  // The video card's mode-set count when the host copy was last written to.
  bool host_copied = false;
  uint32_t host_copy_mode_sets = 0;
};

}  // namespace pc
