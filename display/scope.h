#pragma once
// Display mode SCOPE: what the sound card is playing. For each stereo side a
// trace of the 150 sample bytes every playing voice is about to play, read
// from card memory at the voice's position and summed over the side's
// channels (a centre channel counts on both sides); under each trace 62 bars
// of how often each amplitude occurs; and, with the plasma flag (key Y), a
// strip along the bottom that scrolls one column a frame, painted from the
// right trace. Only what changed is drawn, and the tiled background is put
// back from the tile in memory. One frame per vertical retrace.
#include <cstdint>

// The shell's hooks for this mode (the quit-armed look is the shared tint).
void ScopeStartMode();
void ScopeUpdateMode();
void ScopeLeaveMode();
// One frame without the wait for the retrace that ScopeUpdateMode makes first.
void ScopeFrame();

// Layout of the 640x480 screen, for the screens and their tests.
constexpr int kScopeCentreY = 150;
constexpr int kScopeBarBase = 325;
constexpr int kScopePlasmaTop = 412;
// Screen x of trace point j (1..300) of side 0 (left) or 1 (right).
constexpr int ScopeTraceX(int side, int point) { return 320 * side + point + 8; }
// Screen x of the first of the three columns of bar k (1..62).
constexpr int ScopeBarX(int side, int bar) { return 320 * side + 4 * bar + 38; }
// The column the next frame paints in the plasma strip.
int ScopePlasmaColumn();
