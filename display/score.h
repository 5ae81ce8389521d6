#pragma once
// Display mode SCORE: the music written onto five staves as it plays, one
// staff per instrument in the order the instruments first play. Each row of
// the engine is one column of note heads (with ledger lines, a box around a
// sharp and stems that follow the staff's majority of low or high notes);
// 64 rows fill the page, which is wiped at every new pattern or 64 rows. The
// madness level (key M) bends the vertical strokes; the all-in-one flag (key
// O) puts every note on the first staff. A side panel shows the module.
#include <cstdint>

// The shell's hooks for this mode (the quit-armed look is the shared tint).
void ScoreStartMode();
void ScoreUpdateMode();

// A vertical stroke from (x, y1) to (x, y2) in the current colour as the
// madness level draws it: straight (NORMAL), a B-spline bent toward a random
// end up to 10 pixels aside (HURRY), or a random wiggle two pixels wide (MAD).
void ScoreStroke(int x, int y1, int y2);

// Where staff s (from 1) writes a note of pitch step h in row `row`.
constexpr int ScoreNoteX(int row) { return 10 * (row % 64) + 10; }
constexpr int ScoreNoteY(int staff, int step) { return 150 * staff - 5 * step + 85; }
