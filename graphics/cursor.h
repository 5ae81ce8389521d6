#pragma once
// The mouse (interrupt 33h) and the graphics mouse cursor: a 32x32 picture
// the mouse driver cannot draw in VESA modes, moved from the timer tick
// (interrupt 1Ch) by restoring the screen under its old place and saving the
// screen under its new one.
//
// Driver coordinates run over twice the screen size and are halved for the
// cursor. The main flow hides the cursor around its own drawing; the tick
// hook puts back the bank it found mapped.
#include <array>
#include <cstdint>

// 32 rows of 32 palette indices, bottom row first; 0 is transparent.
using CursorImage = std::array<uint8_t, 32 * 32>;

extern bool MousePresent;
extern bool CursorVisible;

// Start of the mouse unit: forgets positions and image, notes the 1Ch vector.
void MouseStart();
// Driver function 00h; MousePresent is whether it answered.
void MouseReset();
uint16_t MouseRawX();
uint16_t MouseRawY();
// The cursor's hot spot: 10 pixels right of its top-left corner.
uint16_t MouseX();
uint16_t MouseY();
bool MouseLeftDown();
void SetMouseRatio(uint16_t horizontal, uint16_t vertical);
// Orders each pair, remembers the range and hands it to the driver.
void SetMouseRange(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

// Installs the tick hook once; the first tick draws the cursor.
void ShowCursor();
// Removes the hook and puts the saved screen back.
void HideCursor();
void SetCursorImage(const CursorImage& image);
