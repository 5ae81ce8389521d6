#pragma once
// The engine's inner seams: the sequencer (ticks, rows, channel updates) and
// the effect handlers it calls. The timer interrupt runs it on the engine's
// own state, which drives the card; the foreground runs it on copies of a
// play state that drive nothing, to measure a song. Integer arithmetic, no
// allocation.
#include <array>
#include <cstdint>

#include "engine/engine_state.h"
#include "engine/song.h"

namespace engine {

// The sequencer at work on one play state: the song it plays, the state it
// changes, and what it takes from the rest of the engine for the tick.
struct Sequencer {
  Sequencer(const Song& song, PlayState& play, uint32_t rate_constant, bool panning_effects,
            bool drives_card)
      : song(song),
        channels(play.channels),
        playback(play.playback),
        row(play.row),
        rate_constant(rate_constant),
        panning_effects(panning_effects),
        drives_card(drives_card) {}

  // Pitch: a period within the song's limits, and its card frequency value.
  uint32_t ClampPeriod(int64_t period) const;
  uint32_t FrequencyOf(uint32_t period) const;
  // Starts the note byte `note` on a channel: pitch, target, restart request.
  // A delayed note is not clamped to the song's limits.
  void StartNote(ChannelState& channel, uint8_t note, bool clamp) const;
  // The tone portamento target of a note with the channel's current sample.
  uint32_t PortaTarget(const ChannelState& channel, uint8_t note) const;
  // The order play continues at after running past the song's end.
  uint16_t WrapOrder() const;

  const Song& song;
  std::array<ChannelState, kMaxChannels>& channels;
  PlaybackState& playback;
  Row& row;
  const uint32_t rate_constant;  // card frequency value = rate constant div period
  const bool panning_effects;    // panning commands on
  const bool drives_card;        // channel pans go to the card as they change
};

// One sequencer tick: rows, effects and the channel updates of every used channel.
void ProcessTick(Sequencer& sequencer);
// The timer interrupt's tick: the engine's own state, driving the card.
void ProcessTick();

// Effect handlers for a channel's row effect (first tick of a row) and its
// tick effect (every other tick), and the same for the volume column.
void RowEffect(Sequencer& sequencer, int ch);
void TickEffect(Sequencer& sequencer, int ch);
void VolumeColumnRow(Sequencer& sequencer, int ch);
void VolumeColumnTick(Sequencer& sequencer, int ch);

// Vibrato and tremolo tables 0 sine, 1 ramp down, 2 square, 3 random; 4 ramp up.
constexpr uint8_t kWaveRampUp = 4;
int16_t WaveformValue(uint8_t table, uint8_t phase);

// Engine period of a note (semitone 0..11, fine 0..63, octave 0..9).
uint32_t NotePeriod(uint32_t period_factor, int semitone, int fine, int octave);
// Period factor of a finetune step (C4 speed table index).
uint32_t PeriodFactorOfFinetune(uint8_t finetune_nibble);

// Ticks a second at a tempo, by the song header's tempo formula.
uint32_t TicksPerSecond(uint8_t tempo, uint8_t tempo_formula);
// Recomputes the tick step from the tempo and the interrupt rate.
void UpdateTickStep(const Song& song, PlaybackState& playback);

}  // namespace engine
