#pragma once
// The play loop and the shell's side of a module's life: starting a loaded
// module, stopping it with its statistics, the host window title, and the
// steps through the selector's list that Ctrl+Enter, Alt+Enter and the end
// of a song take.
#include <cstdint>

#include "shell/keys.h"

enum class PlayLoopEnd {
  kToSelector,   // Enter: the module plays on
  kStartChosen,  // the chosen file is the module to start next
  kQuit,         // the second Escape
};

// Passes until one of the ends above. The loop never waits itself: the
// display mode paces it, and an empty keyboard poll gives the machine time.
PlayLoopEnd PlayLoop();

// One pass: the armed quit's countdown, the mode's frame, the end of the
// song, then at most one key (kContinue when the loop goes on). A closed
// host window ends the loop as the second Escape does.
KeyOutcome PlayLoopPass();
// The last step of a pass: the key the mode posted (InjectedKey, and
// InjectedScanCode after a 0) or one waiting on the keyboard, handled as a
// typed key; kContinue when there is none.
KeyOutcome HandleWaitingKey();

// After a successful load: the module_loaded link, the channel rows of NORM, the mode start (kept
// in DECK when DeckKeepScreen asks), CurrentChannel 0, the engine started with
// the shell's separation, the host title and the remembered volume.
void StartLoadedModule();

// A playing module's seconds and one more played module go to the
// statistics, then the engine stops and frees the module. Nothing when no
// module was started.
void StopModuleWithStatistics();

// The host window title: the module's song name with the program's title,
// or the program's title alone.
void ShowModuleTitle();
void ShowProgramTitle();

// The selector's current entry moves one down (Ctrl+Enter, the end of a
// song) or one up (Alt+Enter, from entry 2 on). A file entry becomes the
// chosen file (true); otherwise the index goes back (false).
bool StepToNextModule();
bool StepToPreviousModule();
