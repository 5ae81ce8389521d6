#pragma once
// Display mode PIANO: a stack of piano keyboards, one per instrument in the
// order the instruments first play, over the compact information panel. At
// every new row of the engine the keys of the notes that start light up (a
// white key takes a brighter ramp, a black key a fixed sparkle pattern) and
// stay lit until their instrument starts another note. The all-in-one flag
// (key O) puts every note on the first keyboard.
#include <cstdint>

// The shell's hooks for this mode (the quit-armed look is the shared tint).
void PianoStartMode();
void PianoUpdateMode();

// Geometry, for the screens and their tests.
constexpr int kPianoWidth = 740;
// x of the keyboard picture's left edge.
int PianoKeyboardX();
int PianoKeyboardCount();
// The key of a note on the keyboards: (7 octave + step - 6) as a byte, so
// that B of octave 0 is key 0 and the notes below it wrap to 250..255.
uint8_t PianoKeyIndex(uint8_t octave, uint8_t semitone);
