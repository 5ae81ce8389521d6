#pragma once
// The machine of tests and tools: headless, with a stepped clock and no audio
// output, so runs are exactly repeatable and as fast as the host allows.
#include "platform/machine/machine_settings.h"

namespace pc {

// base with a headless front end, the stepped clock, no audio output and no
// WAV capture; everything else (the card, drives, XMS, the program) as base
// has it, e.g. SteppedSettings({.card_installed = false}).
MachineSettings SteppedSettings(MachineSettings base = {});

}  // namespace pc
