#pragma once
// The selector cycle: the file selector picks a module or one of its Alt-key
// screens, the chosen module is started and played, and the cycle comes back
// to the selector until the program quits.
#include <cstdint>

[[noreturn]] void RunSelectorCycle();

// Starts shell.chosen_file from the selector's directory: the loading line,
// the load (any module in the engine is freed first), the load-error page
// on failure (false), else the module's start, its database record and its
// entry's display line (true).
bool StartChosenModule();

// The survey screen (1 with the integrity check, 2 with the card memory
// test), held afterwards: on this machine the check and the test take no
// time, so the screen stays up for half a second, unless a key (left
// waiting) or a closed window ends it sooner.
void ShowHeldSurveyScreen(uint8_t what);

// The reason the load-error page gives for a load result.
const char* LoadErrorReason(uint8_t load_result);
