#pragma once
// The machine most tests run on: headless, stepped clock, no sound card, no audio.
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/testing/stepped_settings.h"

namespace machine_test {

inline pc::MachineSettings SteppedHeadless() {
  return pc::SteppedSettings({.card_installed = false});
}

// Byte and word of the BIOS data area at 0040h.
inline uint8_t Bda8(uint32_t offset) { return *PhysicalPtr(0x400 + offset); }
inline uint16_t Bda16(uint32_t offset) {
  return static_cast<uint16_t>(*PhysicalPtr(0x400 + offset) | (*PhysicalPtr(0x401 + offset) << 8));
}

}  // namespace machine_test
