#pragma once
// The DOS console: text written to standard output appears on the text screen
// at the cursor (teletype: CR, LF, BS, BEL, tab, wrapping and scrolling, in the
// current attribute) and is copied to the host's standard output. The screen
// geometry and cursor come from the BIOS data area, as the BIOS keeps them.
#include <cstdint>
#include <string_view>

void ConsoleWrite(std::string_view text);
// Attribute used for the characters the console writes (7 = light grey on black);
// the direct text writes share it.
uint8_t ConsoleAttribute();
void ConsoleSetAttribute(uint8_t attribute);

// Where the console's copy for the host goes: the host's standard output by
// default; a test or the harness may collect it instead (nullptr: stdout).
using ConsoleHostSink = void (*)(std::string_view text, void* context);
void ConsoleSetHostSink(ConsoleHostSink sink, void* context);

namespace pc {
// The console's own state, kept with the machine's devices.
struct ConsoleState {
  uint8_t attribute = 0x07;
  ConsoleHostSink host_sink = nullptr;
  void* host_context = nullptr;
};
}  // namespace pc
