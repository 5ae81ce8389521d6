#pragma once
// Alt+D while playing: a command shell in the 80x25 text mode, with the module
// playing on (the engine's interrupts stay hooked); afterwards the display
// mode starts again.
#include <cstdint>

// The message for a failed run, by DOS error code.
const char* DosShellFailure(uint16_t error);

void RunDosShell();
