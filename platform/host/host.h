#pragma once
// The host side of the virtual PC: runs a DOS program on a new machine with
// the front end its settings name (ORBANDEL_MACHINE_FRONTEND: a window with
// sound, or headless), and returns the program's exit code.
#include "platform/machine/machine_settings.h"

// Reads the machine settings from the environment (the command-line words
// after argv[0] become the program's command tail), builds the machine, starts
// the front end and the real-time clock, runs program_main as the program's
// foreground and returns its exit code, which the caller returns from main.
// A program that ends through DosExit ends the process there, after the front
// end has shut down.
int RunOnMachine(int argc, char** argv, int (*program_main)());
// The same with settings the caller has read (MachineSettingsFromEnvironment)
// and adjusted: the program's path and command tail are taken as they stand.
int RunOnMachine(const pc::MachineSettings& settings, int (*program_main)());
