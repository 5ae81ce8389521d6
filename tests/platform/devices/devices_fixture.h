#pragma once
// A stepped, headless machine without a sound card, for the device tests.
#include "platform/machine.h"

namespace devices_test {

inline pc::MachineSettings SteppedHeadless() {
  pc::MachineSettings settings;
  settings.front_end = pc::FrontEnd::kHeadless;
  settings.stepped_clock = true;
  settings.card_installed = false;
  settings.audio_enabled = false;
  return settings;
}

}  // namespace devices_test
