#pragma once
// The keyboard of the virtual PC as the program sees it: a US 101/102-key
// keyboard behind the BIOS keystroke queue (interrupt 16h) and the shift flags
// of the BIOS data area. Keys come in from the front end (host_input.h).
#include <cstdint>

// Interrupt 16h, as the program calls it.
// Functions 01h/11h: is a keystroke waiting? An empty queue counts as an idle
// poll: when the program polls again within a few milliseconds, the poll
// waits a little first (WaitIdle, cut short by a key), so a loop that polls
// the keyboard once a pass uses little host processor time and, in stepped
// mode, lets machine time pass. A loop that does real work between polls
// is not slowed.
bool KeyAvailable();
// Waits for a keystroke and takes it from the queue: scan code in the high
// byte, ASCII code in the low byte, as function 10h gives them, except that
// the grey keys (cursor block, keypad / and Enter) come as their keypad twins
// with ASCII 0 (Up is 4800h, keypad Enter 1C0Dh), as function 00h gives them.
// Extended keys have ASCII 0: Alt+Enter 1C00h, Ctrl+F1 5E00h, Ctrl+Home 7700h,
// Delete 5300h. ASCII 127 (DEL) comes from Ctrl+Backspace (0E7Fh), as on a PC.
uint16_t ReadKey();
// Function 10h exactly: the grey keys keep E0h (Up is 48E0h, keypad / E02Fh).
uint16_t ReadKeyEnhanced();
// Function 02h: the shift flags byte at 0040:0017.
uint8_t KeyShiftFlags();
