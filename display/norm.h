#pragma once
// Display mode NORM: the 80x50 text-mode tracking screen. A title row, a panel
// with the module's figures, one row per channel (at most 16) with its
// instrument, note, volume, panning, effect and level, and a pattern grid of
// 19 channels that scrolls up one line whenever the engine reaches a new row.
// Everything shown comes from the engine's queries.
#include <cstdint>

// The shell's five hooks for this mode (its leave hook has nothing to do).
void NormStartMode();
void NormUpdateMode();
void NormArmMode();
void NormDisarmMode();

// Channel rows of the screen: set by the shell at every module start to the
// module's channel count; more than 16 give 16.
constexpr uint8_t kNormMaxChannelRows = 16;
void SetNormChannelRows(uint8_t channels);
uint8_t NormChannelRows();
