#pragma once
// Starting the display mode and calling its hooks through the table.

// The shell's mode start (every module start, every mode key, after the DOS
// shell and the help page): NORM when no module is loaded, quitting disarmed,
// the previous mode's leave hook, then the start hook of DisplayMode.
void StartShellMode();

// The hooks of DisplayMode, where it has them.
void UpdateShellMode();
void ArmShellMode();
void DisarmShellMode();
