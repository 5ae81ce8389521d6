#pragma once
// The DOS console: text written to standard output appears on the text screen
// at the cursor (teletype: CR, LF, BS, BEL, tab, wrapping and scrolling, in the
// current attribute) and is copied to the host's standard output. The screen
// geometry and cursor come from the BIOS data area, as the BIOS keeps them.
// Where the host copy goes is the front end's choice (pc::ConsoleSetHostSink,
// machine/front_end.h).
#include <cstdint>
#include <string_view>

void ConsoleWrite(std::string_view text);
// Attribute used for the characters the console writes (7 = light grey on black);
// the direct text writes share it.
uint8_t ConsoleAttribute();
void ConsoleSetAttribute(uint8_t attribute);

namespace pc {

// Whether the host copy already carries text of the screen now shown: the
// console wrote to it since the last mode set. Caller holds the processor.
bool ConsoleCopiedSinceModeSet();

}  // namespace pc
