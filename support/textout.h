#pragma once
// Direct writes into the colour text screen (80 columns at segment B800h),
// the colour markup ("\" and one hexadecimal digit selects a colour) and the
// switch to the 50-row text mode.
#include <cstdint>
#include <string_view>

// The current text attribute, shared with the console: bits 0-3 foreground,
// 4-6 background, 7 blink (or bright background with blinking off).
uint8_t TextAttribute();
void SetTextAttribute(uint8_t attribute);

// Writes text into the cells from column x, row y (both from 1) rightwards in
// the current attribute. No wrapping, no control characters, no cursor
// movement; cells outside the screen are not written.
void FastWriteAt(uint16_t x, uint16_t y, std::string_view text);

// Like FastWriteAt, but a markup code takes no cell and sets the current
// attribute to the digit's value (black background, no blink); it stays set
// after the call. A backslash before any other character writes that
// character; a backslash at the end is dropped.
void WriteMarkupAt(uint8_t x, uint8_t y, std::string_view text);

// Writes a line through the console: the foreground starts as light grey
// (the background is kept), a markup code sets the foreground, a backslash
// before any other character writes that character; then a line break.
void WriteMarkupLine(std::string_view text);

// Blanks every cell of the text screen in the current attribute and puts
// the cursor at the top left, as the run-time library's ClrScr does.
void ClearScreen();

// Switches to the 80-column colour text mode with 50 rows (ROM 8x8 font on
// 400 scan lines); any other count gives the 25-row mode.
void SetTextRows(uint8_t rows);
