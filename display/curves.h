#pragma once
// Display modes FREQC and VOLC, the frequency and volume curves: every
// channel draws a smooth trace across the 800x600 screen in its own band,
// rising with its pitch (FREQC) or its level (VOLC), a few pixels further
// every frame and brightening as it goes. When the traces reach the right
// edge the screen starts over on fresh noise.
#include <cstdint>

void FreqcStartMode();
void VolcStartMode();
// Both modes' frame hook: it draws the curve its start hook chose.
void CurvesUpdateMode();

// A channel's trace: its colour (an index of the grey ramp) and the point it
// has reached.
struct CurveTrace {
  uint8_t colour = 0;
  uint16_t x = 0;
  uint16_t y = 0;
};
CurveTrace CurveTraceOf(int channel);  // channel 0..31
