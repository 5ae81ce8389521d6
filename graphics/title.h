#pragma once
// The start-up title screen with its progress strip, and the coloured 50-row
// text screen of the file selector that follows it.
#include <cstdint>

// The progress strip pictures of ORBANDEL.PAK: while the selector reads a
// directory, and during a batch add.
constexpr uint8_t kTitleStripReading = 5;
constexpr uint8_t kTitleStripBatchAdd = 6;

// Draws the title picture and the strip along the bottom at 640x480 (setting
// that mode first when fresh_screen); the progress starts again at 0.
void TitleScreen(bool fresh_screen, uint8_t strip_item = kTitleStripReading);
// Shows done out of total (100 per cent when total is 0) by inverting the
// strip's pixels (255 - index) up to that share of 640 columns; it never
// moves backwards.
void TitleProgress(double done, double total);
// The progress shown now, in per cent.
double TitleProgressShown();

// Writes a 6-bit colour to the DAC entry, tinted by the selector colour
// setting (fscolor: CYAN as given, BLUE, GREEN, PINK).
void SchemeColour(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue);
// 80x50 colour text, no text cursor, the selector's three tinted colours
// (a new random colour first when fscolor is RANDOM), blinking off.
void SelectorTextScreen();
