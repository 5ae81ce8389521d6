#pragma once
// Display mode BARS, the graphic bars: one flat bar per channel on the
// 800x600 screen, its height twice the channel's level meter, standing in
// front of the names of the first 46 instruments. The setting barsmode picks
// the background: GRAY, the cyan PATTERN, or FADING, in which the names glow
// with their instruments' loudness; on the other two the names of the
// instruments in use are highlighted.
#include <cstdint>

void BarsStartMode();
void BarsUpdateMode();

// Bar j (from 0) of the layout: its first column and its width w (the bar
// covers w + 1 columns), for n channels on a screen width wide.
struct BarPlace {
  int left = 0;
  int width = 0;
};
BarPlace BarLayout(int j, int channels, int screen_width);
// Whether bar j of n channels uses the right column's text-row map.
constexpr bool BarOnRight(int j, int channels) { return j + 1 > channels / 2; }
