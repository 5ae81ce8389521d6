#pragma once
// Display mode LINES, the disappearing lines: every note that starts leaves a
// dash in its channel's column at a height given by its pitch; at every new
// row the dashes age, dim through the cyan ramp and vanish after 16 rows.
// The shell sets the 800x600 screen and hands over the layout before the
// start hook runs.
#include <cstdint>

// Dash thickness in rows, and the column value that centres the used
// channels on the screen (16 - used channels div 2).
void SetLinesLayout(uint8_t thickness, int16_t column_value);

void LinesStartMode();
void LinesUpdateMode();

// A dash: 0 none, else 255 - (16 x octave + semitone).
constexpr int kLinesChannels = 32;
constexpr int kLinesAges = 16;
uint8_t LinesHistory(int channel, int age);  // channel 1..32, age 1..16
// The first column of channel 1..32's dashes (they are 23 pixels wide).
int LinesDashLeft(int channel);
