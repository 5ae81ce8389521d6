#pragma once
// ORBANDEL.PAN in the program's directory: the stereo separation (signed byte)
// and the global volume (0..64), exactly 2 bytes, kept from one run to the next.

// Ctrl+A: saves the shell's separation and the engine's global volume. A file
// that cannot be written gets a bell and is left as it was.
void SavePanSettings();

// Ctrl+L and start-up: the remembered volume becomes 64; then, when the file
// holds 2 bytes in range, they become the separation and the remembered
// volume, and both go to the engine. A missing, unreadable or malformed file
// changes nothing else and says nothing.
void LoadPanSettings();
