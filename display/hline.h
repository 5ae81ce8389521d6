#pragma once
// Display mode HLINE, the highline: points on a circle, one per channel, each
// joined to every other by a line of its own palette entry. The lines are
// drawn once; a note on a channel makes the lines from its point to the
// higher-numbered points flash and fade, by palette writes alone. The fade
// flag (key F) fades them from the light colour instead of a dim cyan.
#include <cstdint>

void HlineStartMode();
void HlineUpdateMode();

// Points on the circle: 15, or more once a module had more channels; the
// count never falls back.
uint8_t HlinePointCount();
// The palette entry of the line from point p to point q (p < q).
uint8_t HlineLineEntry(uint8_t p, uint8_t q);
// The state a program start gives: 15 points, every channel's level 0.
void ResetHighline();
