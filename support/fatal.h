#pragma once
// The program's fatal stop: every failure that cannot go on ends here.
#include <string_view>

// Switches back to the colour text mode unless a text mode is set, starts a
// fresh line, writes the message in light grey, clears the rest of its line
// and ends the program with exit code 0.
[[noreturn]] void FatalError(std::string_view message);

// Runs first in FatalError, once: the shell stops the engine there, so the
// program never ends while the engine's interrupt is hooked. nullptr: none.
using FatalErrorHook = void (*)();
void SetFatalErrorHook(FatalErrorHook hook);

// Sets the 80x25 colour text mode through the video BIOS (which clears the screen).
void SetColourTextMode();
