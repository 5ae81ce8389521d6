#pragma once
// The engine's inner seams: the sequencer (ticks, rows, channel updates),
// the effect handlers it calls, and the timing the interrupt owns. All of it
// runs inside the timer interrupt: integer arithmetic, no allocation.
#include <cstdint>

#include "engine/song.h"

namespace engine {

// One sequencer tick: rows, effects and the channel updates of every used channel.
void ProcessTick();

// The row buffer the sequencer reads rows into.
Row& CurrentRow();

// Effect handlers for a channel's row effect (first tick of a row) and its
// tick effect (every other tick), and the same for the volume column.
void RowEffect(int ch);
void TickEffect(int ch);
void VolumeColumnRow(int ch);
void VolumeColumnTick(int ch);

// Vibrato and tremolo tables 0 sine, 1 ramp down, 2 square, 3 random; 4 ramp up.
constexpr uint8_t kWaveRampUp = 4;
int16_t WaveformValue(uint8_t table, uint8_t phase);

// Pitch: engine period of a note (semitone 0..11, fine 0..63, octave 0..9).
uint32_t NotePeriod(uint32_t period_factor, int semitone, int fine, int octave);
uint32_t ClampPeriod(int64_t period);
uint32_t FrequencyOf(uint32_t period);
// Period factor of a finetune step (C4 speed table index).
uint32_t PeriodFactorOfFinetune(uint8_t finetune_nibble);

// The order play continues at after running past the song's end.
uint16_t WrapOrder();

// Starts the note byte `note` on a channel: pitch, target, restart request.
// A delayed note is not clamped to the song's limits.
void StartNote(ChannelState& channel, uint8_t note, bool clamp);
// The tone portamento target of a note with the channel's current sample.
uint32_t PortaTarget(const ChannelState& channel, uint8_t note);

// Timing, owned by the interrupt side: recomputes the tick step from tempo.
void UpdateTickStep();
// Panning commands on (1) or off (0).
extern uint8_t panning_effects_enabled;

}  // namespace engine
