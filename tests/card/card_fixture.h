#pragma once
// The virtual PC as the card unit meets it: a headless, stepped machine with
// the card, ULTRASND and the card-variant variables as a test gives them.
#include <string>

#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"

namespace card_test {

// ULTRASND "" leaves the variable out; INTERWAVE and ULTRA16 stay unset
// unless a test sets them.
inline pc::MachineSettings CardMachine(const std::string& ultrasnd = "220,1,1,11,5",
                                       uint16_t card_port = 0x220) {
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.card_installed = true;
  settings.card_port = card_port;
  settings.environment = {{"ULTRASND", ultrasnd}, {"INTERWAVE", ""}, {"ULTRA16", ""}};
  return settings;
}

}  // namespace card_test
