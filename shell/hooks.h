#pragma once
// The shell's parts of the two ways the program stops on a failure, so that
// it never ends while the engine's interrupt is hooked.

// FatalError stops the engine first; a memory shortage pauses the engine and
// unloads the module before its report. Installed once at start-up.
void InstallShellHooks();

// The hooks themselves.
void StopEngineForFatalError();
void UnloadModuleForMemoryShortage();
