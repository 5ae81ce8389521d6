#pragma once
// The mouse driver of the virtual PC (interrupt 33h) as the program calls it:
// reset, show and hide the cursor, position and buttons, ranges and the mickey
// ratio. The pointer comes in from the front end (host_input.h).
#include <cstdint>

// Interrupt 33h, as the program calls it.
// Function 00h: resets the driver; returns AX (FFFFh: a driver is installed)
// and the button count.
uint16_t MouseResetDriver(uint16_t& button_count);
// Functions 01h and 02h.
void MouseShowCursor();
void MouseHideCursor();
// Function 03h: BX buttons (bit 0 left, 1 right, 2 middle), CX x, DX y.
void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y);
// Function 04h.
void MouseSetPosition(uint16_t x, uint16_t y);
// Functions 07h and 08h: the position is kept within minimum..maximum
// (the driver swaps the two when the minimum is the larger).
void MouseSetHorizontalRange(uint16_t minimum, uint16_t maximum);
void MouseSetVerticalRange(uint16_t minimum, uint16_t maximum);
// Function 0Bh: mickeys moved since the last call.
void MouseGetMotion(int16_t& x_mickeys, int16_t& y_mickeys);
// Function 0Fh: mickeys per 8 pixels, horizontally and vertically (1..32767).
void MouseSetMickeyRatio(uint16_t horizontal, uint16_t vertical);
