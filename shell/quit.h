#pragma once
// The ways out of the program that are not failures: quitting (the second
// Escape, Escape in a fresh selector, the host window closed) and the
// closing screen every normal end shows.

// Whether the selector is closed on the way out. From inside the selector's
// own key loop it is left as it is: the program ends there.
enum class SelectorOnQuit { kClose, kLeaveOpen };

// A playing module's statistics, the engine stopped and freed, the selector
// closed, then ExitScreen.
[[noreturn]] void QuitProgram(SelectorOnQuit selector = SelectorOnQuit::kClose);

// The closing sequence: the mouse cursor hidden, the 80x25 colour text mode
// in light grey, the character set from DESIGN.PAK item 1 and the screen from
// ORBANDEL.PAK item 18, the cursor at column 1 of row 23, exit code 0.
[[noreturn]] void ExitScreen();

// Quits when the host window was closed (from the loops that wait for keys).
void QuitIfHostClosed(SelectorOnQuit selector = SelectorOnQuit::kClose);
