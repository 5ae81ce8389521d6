#pragma once
// The player as a DOS program: every unit's start-up in its fixed order, the
// main sequence and the selector cycle, which runs until the program ends.
#include <string>

// What the host's command line asks for beyond the switch words, set before
// the program runs: the directory the first selector opens (a DOS path
// ending in a backslash; "" keeps ".\") and a module file in it that starts
// at once, as if the user had chosen it ("" for none).
struct StartRequest {
  std::string directory;
  std::string file;
};
extern StartRequest start_request;

// The program's entry. It never returns: the program ends through
// ExitScreen, FatalError or one of the card's start-up diagnoses.
int OrbandelMain();
