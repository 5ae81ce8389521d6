// The effect handlers: a row action on a row's first tick and a tick action
// on every other tick, chosen by engine effect code from two tables, and the
// same for the XM volume column. Effects change channel fields and a few
// song-wide ones; the channel update turns them into card values.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/player.h"

namespace engine {

namespace {

using Handler = void (*)(Sequencer& seq, ChannelState& channel);

// Waveform tables: sine, ramp down, square, random, ramp up; 256 signed steps.
const std::array<std::array<int16_t, 256>, 5> kWaveforms = [] {
  std::array<std::array<int16_t, 256>, 5> tables{};
  // The seed is a constant, so the random waveform comes out the same on every run and playback
  // stays repeatable.
  uint32_t seed = 0x2545F491;
  for (int i = 0; i < 256; ++i) {
    // All five tables swing within -256 to 256. The sine reaches 256 at step 64, crosses 0 at step
    // 128 and reaches -256 at step 192; both ramps also pass 0 at step 128.
    tables[kWaveSine][i] =
        static_cast<int16_t>(std::lround(256.0 * std::sin(2.0 * M_PI * i / 256.0)));
    tables[kWaveRampDown][i] = static_cast<int16_t>(256 - 2 * i);
    tables[kWaveSquare][i] = static_cast<int16_t>(i < 128 ? 256 : -256);
    seed = seed * 1103515245u + 12345u;
    // The remainder is 0 to 512, so subtracting 256 centres it on zero and includes both ends.
    tables[kWaveRandom][i] = static_cast<int16_t>(static_cast<int>((seed >> 16) % 513) - 256);
    tables[kWaveRampUp][i] = static_cast<int16_t>(-256 + 2 * i);
  }
  return tables;
}();

// Playback rate of octave-4 C per finetune step: 8363 x 2^((i - 128) / 1536).
const std::array<uint16_t, 256> kC4Speeds = [] {
  std::array<uint16_t, 256> speeds{};
  for (int i = 0; i < 256; ++i) {
    // Index 128 gives 8363 exactly and index 0 lies 128/1536 of an octave, one semitone, below it:
    // 7894. The top entry stays under 9000, so 16 bits are enough.
    speeds[i] = static_cast<uint16_t>(std::lround(8363.0 * std::exp2((i - 128) / 1536.0)));
  }
  return speeds;
}();

uint8_t High(uint8_t parameter) { return parameter >> 4; }
uint8_t Low(uint8_t parameter) { return parameter & 0x0F; }

// Effects with memory replace a zero parameter by the channel's memory.
uint8_t Remembered(ChannelState& channel) {
  // The recalled value is written back into the channel, not just returned, because the tick
  // actions read channel.parameter directly. The memory itself is not updated here.
  if (channel.parameter == 0) channel.parameter = channel.parameter_memory;
  return channel.parameter;
}

void SlideVolume(ChannelState& channel, uint8_t parameter) {
  // The low nibble wins when both are set: 0x52 slides down by 2 and ignores the 5. A zero
  // parameter takes the upward branch and adds nothing.
  if (Low(parameter) != 0) {
    channel.volume = static_cast<uint8_t>(std::max(0, channel.volume - Low(parameter)));
  } else {
    channel.volume = static_cast<uint8_t>(std::min(64, channel.volume + High(parameter)));
  }
  // The base volume follows the slide because TickTremolo computes its swing from the base, and
  // would otherwise undo the slide.
  channel.base_volume = channel.volume;
}

void FineVolume(ChannelState& channel, int amount) {
  // The sum is formed as an int, so a negative amount can go below zero before the clamp brings it
  // back into 0 to 64.
  channel.volume = static_cast<uint8_t>(std::clamp(channel.volume + amount, 0, 64));
  channel.base_volume = channel.volume;
}

void SlidePan(const Sequencer& seq, ChannelState& channel, uint8_t parameter) {
  if (!seq.panning_effects) return;
  // Here the high nibble wins, the reverse of SlideVolume: 0x52 moves the pan up by 5. The result
  // stops at 0 or 255 instead of wrapping.
  if (High(parameter) != 0) {
    channel.base_pan = static_cast<uint8_t>(std::min(255, channel.base_pan + High(parameter)));
  } else {
    channel.base_pan = static_cast<uint8_t>(std::max(0, channel.base_pan - Low(parameter)));
  }
}

void SetVibrato(ChannelState& channel, uint8_t parameter) {
  // Each nibble is taken on its own and zero keeps the older value, so 0x40 changes the speed to
  // 16 and leaves the depth alone. The volume column relies on this to set one without the other.
  if (High(parameter) != 0) channel.vibrato_speed = static_cast<uint8_t>(High(parameter) * 4);
  if (Low(parameter) != 0) channel.vibrato_depth = Low(parameter);
}

void Vibrate(const Sequencer& seq, ChannelState& channel, int shift) {
  // The phase moves before the table is read and wraps at 256 by its 8-bit type, so a speed of 16
  // completes a cycle in 16 calls.
  channel.vibrato_phase = static_cast<uint8_t>(channel.vibrato_phase + channel.vibrato_speed);
  // The swing is added to the delta rather than stored, so a volume column vibrato and an effect
  // vibrato in the same tick both count. At a waveform peak of 256 and depth 8, shift 5 gives 64
  // and shift 7 gives 16.
  channel.vibrato_delta += (WaveformValue(seq.playback.vibrato_waveform, channel.vibrato_phase) *
                            channel.vibrato_depth) >>
                           shift;
}

void SetPortaTarget(const Sequencer& seq, ChannelState& channel, uint8_t speed_parameter) {
  // A zero parameter keeps the earlier speed, which lets a row continue a slide. The largest speed
  // is 255 * 4 = 1020.
  if (speed_parameter != 0) channel.porta_speed = static_cast<uint16_t>(speed_parameter * 4);
  // Values from kNoteKeyOff up are not pitches, so they leave the previous target in place.
  if (channel.note < kNoteKeyOff) channel.porta_target = seq.PortaTarget(channel, channel.note);
}

// Moves the channel one step toward porta_target by adjusting period_delta. The target is in the
// unit of the song's frequency mode, so it must come from SetPortaTarget or be a period in period
// mode, as RowFinetune stores it.
void MoveToward(const Sequencer& seq, ChannelState& channel) {
  const int32_t speed = channel.porta_speed;
  if (seq.song.linear_frequencies) {
    // Linear mode measures pitch in 64ths of a semitone: octave 4, semitone 9, fine 0 is 57 * 64 =
    // 3648. This value rises with pitch while a period falls, hence the opposite signs in the two
    // branches.
    const int32_t position = (channel.base_octave * 12 + channel.base_semitone) * 64 + channel.fine;
    const int32_t distance = static_cast<int32_t>(channel.porta_target) - position;
    if (distance < 0) channel.period_delta += std::min(speed, -distance);
    // The step is limited to the remaining distance so the slide lands on the target without
    // overshooting. With speed 96 and a distance of 128 the step is 96; with 32 left it is 32.
    if (distance > 0) channel.period_delta -= std::min(speed, distance);
  } else {
    const int32_t distance =
        static_cast<int32_t>(channel.porta_target) - static_cast<int32_t>(channel.period);
    if (distance < 0) channel.period_delta -= std::min(speed, -distance);
    if (distance > 0) channel.period_delta += std::min(speed, distance);
  }
}

uint16_t ArpeggioFrequency(const Sequencer& seq, const ChannelState& channel, int semitones) {
  int semitone = channel.base_semitone + semitones;
  int octave = channel.base_octave;
  // An offset of up to 15 semitones can cross two octaves, so this is a loop: semitone 11 plus 15
  // is 26, which becomes semitone 2 two octaves up.
  while (semitone > 11) {
    semitone -= 12;
    ++octave;
  }
  // Notes above the top octave are all held at its last semitone, which keeps the arguments of
  // NotePeriod in range.
  if (octave > 9) {
    octave = 9;
    semitone = 11;
  }
  // The fine part of the pitch belongs to linear mode only; in period mode it is passed as zero.
  const int fine = seq.song.linear_frequencies ? channel.fine : 0;
  // The frequency is computed in 32 bits and capped, since a plain cast to the 16-bit field would
  // wrap a high value to a low one.
  return static_cast<uint16_t>(std::min<uint32_t>(
      seq.FrequencyOf(seq.ClampPeriod(NotePeriod(channel.period_factor, semitone, fine, octave))),
      0xFFFF));
}

void Retrigger(ChannelState& channel) {
  ++channel.retrigger_counter;
  // The low nibble is the interval in calls: with 3, the first two calls only count and the third
  // restarts the sample. With 0 the test fails at once and each call restarts it.
  if (channel.retrigger_counter < Low(channel.parameter)) return;
  channel.retrigger_counter = 0;
  channel.restart_request = kRestartStart;
  channel.sample_offset = 0;
  // The volume is held as an int so that it can leave 0 to 64 until the final clamp: case 14 turns
  // 48 into 72, which is stored as 64. Nibbles 0 and 8 leave it unchanged.
  int volume = channel.volume;
  switch (High(channel.parameter)) {
    case 1: volume -= 1; break;
    case 2: volume -= 2; break;
    case 3: volume -= 4; break;
    case 4: volume -= 8; break;
    case 5: volume -= 16; break;
    case 6: volume = volume * 2 / 3; break;
    case 7: volume /= 2; break;
    case 9: volume += 1; break;
    case 10: volume += 2; break;
    case 11: volume += 4; break;
    case 12: volume += 8; break;
    case 13: volume += 16; break;
    case 14: volume = volume * 3 / 2; break;
    case 15: volume *= 2; break;
    default: break;
  }
  channel.volume = channel.base_volume = static_cast<uint8_t>(std::clamp(volume, 0, 64));
}

// One loop algorithm for both the channel's own loop and the song-wide one; the references select
// whose state is changed. It only records the wish to jump, in jump_pending.
void PatternLoop(const Sequencer& seq, uint8_t parameter, uint8_t& loop_row, uint8_t& counter,
                 uint8_t& jump_pending) {
  const uint8_t count = Low(parameter);
  // A zero count marks the loop's start row and leaves the counter and any pending jump untouched.
  if (count == 0) {
    loop_row = static_cast<uint8_t>(seq.playback.played_row);
    return;
  }
  jump_pending = 0;
  // A zero counter means no loop is running, so a non-zero count starts one. With count 2, the
  // first pass stores 2 and jumps, the second leaves 1 and jumps, the third reaches 0 and goes on:
  // three plays in all.
  if (counter != 0) {
    --counter;
    if (counter != 0) jump_pending = 1;
  } else {
    counter = count;
    jump_pending = 1;
  }
}

void SetEnvelopePosition(ChannelEnvelope& envelope, uint8_t position) {
  const Envelope& shape = envelope.shape;
  // With no points there is no last index to form; the subtraction below would wrap.
  if (shape.point_count == 0) return;
  const uint8_t last = static_cast<uint8_t>(shape.point_count - 1);
  uint16_t tick = position;
  // A position at or past the last point is pulled back to one tick before it: with the last point
  // at tick 96, position 200 becomes 95. A last point at tick 0 gives tick 0.
  if (tick >= shape.ticks[last]) tick = shape.ticks[last] > 0 ? shape.ticks[last] - 1 : 0;
  uint8_t point = 0;
  for (uint8_t p = 0; p <= last; ++p) {
    // Keeps the last point at or before the tick, so the stored point and tick agree. With points
    // at 0, 10 and 96, tick 20 selects point 1.
    if (shape.ticks[p] <= tick) point = p;
  }
  envelope.tick_position = tick;
  envelope.current_point = point;
}

int ChannelIndex(const Sequencer& seq, const ChannelState& channel) {
  // The index comes from the address, so the reference must be to an element of seq.channels
  // itself; a copy would give a meaningless result.
  return static_cast<int>(&channel - seq.channels.data());
}

// The note of a note delay reaching its tick.
void StartDelayedNote(const Sequencer& seq, ChannelState& channel) {
  const Cell& cell = seq.row[ChannelIndex(seq, channel)];
  if (channel.note == kNoteKeyOff) {
    channel.key_off = 1;
    // Clearing the note marks it as used, so TickNoteDelay does not start it again on the row's
    // later ticks.
    channel.note = kNoteNone;
    return;
  }
  if (channel.note >= kNoteKeyOff) return;
  // A note packs the octave in its high nibble and the semitone in its low one: 0x49 is octave 4,
  // semitone 9. The limits hold odd values to semitone 11 and octave 9.
  channel.displayed_semitone = static_cast<uint8_t>(std::min(channel.note & 0x0F, 11));
  channel.displayed_octave = static_cast<uint8_t>(std::min(channel.note >> 4, 9));
  if (channel.instrument_kind != InstrumentKind::kXm) channel.key_off = 0;
  seq.StartNote(channel, channel.note, false);
  channel.note = kNoteNone;
  // A volume in the column wins over the sample's own, which applies only if the row names an
  // instrument. With neither, the channel keeps its volume.
  if (channel.volume_column <= 64) {
    channel.volume = channel.base_volume = channel.volume_column;
  } else if (cell.instrument != kInstrumentNone) {
    channel.volume = channel.base_volume = channel.sample_volume;
  }
  // Phase 128 is the zero crossing of the sine and of both ramps, so those waveforms start from no
  // deflection.
  channel.vibrato_phase = 128;
  channel.tremolo_phase = 128;
}

// --- row actions -------------------------------------------------------------------

void RowNothing(Sequencer&, ChannelState&) {}

void RowArpeggio(Sequencer& seq, ChannelState& channel) {
  // A zero parameter leaves the three stored frequencies as they were. Parameter 0x47 stores the
  // current pitch, 4 semitones up and 7 semitones up.
  if (channel.parameter != 0) {
    channel.arpeggio_frequency[0] = channel.frequency;
    channel.arpeggio_frequency[1] = ArpeggioFrequency(seq, channel, High(channel.parameter));
    channel.arpeggio_frequency[2] = ArpeggioFrequency(seq, channel, Low(channel.parameter));
  }
  channel.arpeggio_active = 1;
}

// The return value is dropped on purpose: what matters is that the parameter is filled in before
// the tick action reads it.
void RowMemory(Sequencer&, ChannelState& channel) { Remembered(channel); }

void RowTonePorta(Sequencer& seq, ChannelState& channel) {
  SetPortaTarget(seq, channel, channel.parameter);
}

void RowVibrato(Sequencer&, ChannelState& channel) { SetVibrato(channel, channel.parameter); }

void RowTonePortaSlide(Sequencer& seq, ChannelState& channel) {
  Remembered(channel);
  // The parameter here is a volume slide, so zero is passed as the speed and the earlier
  // portamento speed stays.
  SetPortaTarget(seq, channel, 0);
}

void RowTremolo(Sequencer&, ChannelState& channel) {
  // Unlike SetVibrato, a non-zero parameter replaces both values, so 0x40 sets the depth to 0.
  if (channel.parameter != 0) {
    channel.tremolo_speed = static_cast<uint8_t>(High(channel.parameter) * 4);
    channel.tremolo_depth = Low(channel.parameter);
  }
}

void RowSetPanning(Sequencer& seq, ChannelState& channel) {
  if (seq.panning_effects) channel.base_pan = channel.parameter;
}

void RowSampleOffset(Sequencer& seq, ChannelState& channel) {
  // The memory is recalled before the note check, so the parameter is resolved even on a row that
  // starts no note. Parameter 0x10 means sample 4096, and the maximum of 65280 fits the 16-bit
  // field.
  const uint32_t offset = uint32_t{Remembered(channel)} * 256;
  if (!channel.note_started) return;
  // The end offset counts bytes, two per sample for 16-bit data, while the effect's offset counts
  // samples.
  const uint32_t end_samples = channel.is_16bit ? channel.end_offset / 2 : channel.end_offset;
  if (offset >= end_samples) {
    channel.sample_offset = 0;
    if (seq.song.offset_past_end_cuts) channel.restart_request = kRestartStop;
  } else {
    channel.sample_offset = static_cast<uint16_t>(offset);
  }
}

void RowVolumeSlide(Sequencer& seq, ChannelState& channel) {
  // The recall must happen even without fast slides, because TickVolumeSlide uses the resolved
  // parameter. Fast slides add one more step on the first tick.
  const uint8_t parameter = Remembered(channel);
  if (seq.song.fast_volume_slides) SlideVolume(channel, parameter);
}

void RowPositionJump(Sequencer& seq, ChannelState& channel) {
  // A jump past the song's end wraps (and counts a loop) as running off its end does.
  const bool past_end = channel.parameter >= seq.song.order_count;
  const uint16_t target = past_end ? seq.WrapOrder() : channel.parameter;
  // A jump to the current order or an earlier one also counts as a loop. Counting stops at 254,
  // which keeps 255 distinct for the zero speed case in RowSetSpeed.
  if ((past_end || target <= seq.playback.current_order) && seq.playback.loop_counter < 254)
    ++seq.playback.loop_counter;
  seq.playback.break_pending = 1;
  seq.playback.break_order = target;
  seq.playback.jump_in_row = 1;
}

void RowSetVolume(Sequencer&, ChannelState& channel) {
  channel.volume = channel.base_volume = std::min<uint8_t>(channel.parameter, 64);
}

void RowPatternBreak(Sequencer& seq, ChannelState& channel) {
  seq.playback.break_pending = 1;
  // A position jump handled earlier in the row keeps its order, and the break adds only the row.
  // If the break comes first, the jump replaces the order and leaves break_row, so both sequences
  // combine the two.
  if (!seq.playback.jump_in_row) {
    uint16_t target = static_cast<uint16_t>(seq.playback.current_order + 1);
    if (target >= seq.song.order_count) {
      target = 0;
      if (seq.playback.loop_counter < 254) ++seq.playback.loop_counter;
    }
    seq.playback.break_order = target;
  }
  seq.playback.break_row = std::min<uint8_t>(channel.parameter, 63);
}

void RowSetTempo(Sequencer& seq, ChannelState& channel) {
  if (channel.parameter > 32) {
    seq.playback.tempo = channel.parameter;
    UpdateTickStep(seq.song, seq.playback);
  }
}

void RowSetSpeed(Sequencer& seq, ChannelState& channel) {
  if (channel.parameter != 0) {
    seq.playback.speed = channel.parameter;
    // The countdown is reset together with the speed so that the new length applies to the row now
    // playing.
    seq.playback.tick_countdown = channel.parameter;
  } else {
    // Counting loops stops at 254, so 255 can only come from here.
    seq.playback.loop_counter = 255;
    seq.playback.speed = 0;
  }
}

void RowFinePortaUp(Sequencer&, ChannelState& channel) {
  channel.period_delta -= 4 * Remembered(channel);
}
void RowFinePortaDown(Sequencer&, ChannelState& channel) {
  channel.period_delta += 4 * Remembered(channel);
}
void RowGlissando(Sequencer&, ChannelState& channel) { channel.glissando = channel.parameter; }
void RowVibratoWaveform(Sequencer& seq, ChannelState& channel) {
  // The waveform is a song-wide field: a change on one channel alters the vibrato of them all. The
  // mask limits the choice to tables 0 to 3.
  seq.playback.vibrato_waveform = Low(channel.parameter) & 3;
}
void RowTremoloWaveform(Sequencer& seq, ChannelState& channel) {
  seq.playback.tremolo_waveform = Low(channel.parameter) & 3;
}

void RowFinetune(Sequencer& seq, ChannelState& channel) {
  channel.period_factor = PeriodFactorOfFinetune(Low(channel.parameter));
  // The note of this row already sounds with the new tuning.
  if (channel.note_started && !seq.song.linear_frequencies) {
    channel.period = seq.ClampPeriod(
        NotePeriod(channel.period_factor, channel.base_semitone, 0, channel.base_octave));
    // The target moves with the retuned period; otherwise a later tone portamento without a note
    // would slide back to the old tuning.
    channel.porta_target = channel.period;
    channel.frequency = seq.FrequencyOf(channel.period);
  }
}

void RowPatternLoop(Sequencer& seq, ChannelState& channel) {
  if (channel.parameter & kSongWideLoop) {
    PatternLoop(seq, channel.parameter, seq.playback.song_loop_row, seq.playback.song_loop_counter,
                seq.playback.song_loop_jump_pending);
  } else {
    PatternLoop(seq, channel.parameter, channel.loop_row, channel.loop_counter,
                channel.loop_jump_pending);
  }
}

void RowPanSlide(Sequencer&, ChannelState& channel) { Remembered(channel); }

void RowRetrigger(Sequencer&, ChannelState& channel) {
  Remembered(channel);
  // The first tick counts only when the effect carries on from a previous retrigger, so the
  // spacing runs on across rows.
  if (channel.previous_effect == kEffectRetrigger) Retrigger(channel);
}

void RowFineVolumeUp(Sequencer&, ChannelState& channel) {
  FineVolume(channel, Remembered(channel));
}
void RowFineVolumeDown(Sequencer&, ChannelState& channel) {
  FineVolume(channel, -Remembered(channel));
}

void RowNoteDelay(Sequencer&, ChannelState& channel) {
  // Puts back the volume from the start of the tick unless the flag is set, leaving base_volume
  // alone.
  if (!(channel.parameter & kNoteDelayUnheld)) channel.volume = channel.tick_start_volume;
}

void RowTremor(Sequencer&, ChannelState& channel) {
  if (channel.parameter != 0) {
    channel.tremor_on_time = High(channel.parameter);
    channel.tremor_off_time = Low(channel.parameter);
  }
  // Saved volume, phase and counter are set only when tremor begins, so successive tremor rows
  // continue one on/off cycle.
  if (channel.previous_effect != kEffectTremor) {
    channel.tremor_saved_volume = channel.volume;
    channel.tremor_phase = 1;
    channel.tremor_counter = 0;
  }
}

void RowExtraFineUp(Sequencer&, ChannelState& channel) {
  channel.period_delta -= Remembered(channel);
}
void RowExtraFineDown(Sequencer&, ChannelState& channel) {
  channel.period_delta += Remembered(channel);
}
void RowGlobalVolume(Sequencer& seq, ChannelState& channel) {
  seq.playback.global_volume = std::min<uint8_t>(channel.parameter, 64);
}

void RowEnvelopePosition(Sequencer&, ChannelState& channel) {
  SetEnvelopePosition(channel.volume_envelope, channel.parameter);
  SetEnvelopePosition(channel.panning_envelope, channel.parameter);
}

// --- tick actions ------------------------------------------------------------------

void TickNothing(Sequencer&, ChannelState&) {}
void TickPortaUp(Sequencer&, ChannelState& channel) {
  channel.period_delta -= 4 * channel.parameter;
}
void TickPortaDown(Sequencer&, ChannelState& channel) {
  channel.period_delta += 4 * channel.parameter;
}
void TickTonePorta(Sequencer& seq, ChannelState& channel) { MoveToward(seq, channel); }
void TickVibrato(Sequencer& seq, ChannelState& channel) { Vibrate(seq, channel, 5); }
void TickFineVibrato(Sequencer& seq, ChannelState& channel) { Vibrate(seq, channel, 7); }

void TickTonePortaSlide(Sequencer& seq, ChannelState& channel) {
  SlideVolume(channel, channel.parameter);
  MoveToward(seq, channel);
}

void TickVibratoSlide(Sequencer& seq, ChannelState& channel) {
  SlideVolume(channel, channel.parameter);
  Vibrate(seq, channel, 5);
}

void TickTremolo(Sequencer& seq, ChannelState& channel) {
  channel.tremolo_phase = static_cast<uint8_t>(channel.tremolo_phase + channel.tremolo_speed);
  const int swing = (WaveformValue(seq.playback.tremolo_waveform, channel.tremolo_phase) *
                     channel.tremolo_depth) >>
                    6;
  // The swing is taken from base_volume, which stays unchanged, so it does not build up. With base
  // 40, depth 4 and a sine peak of 256 the swing is 16, and the volume moves between 24 and 56.
  channel.volume = static_cast<uint8_t>(std::clamp(channel.base_volume + swing, 0, 64));
}

void TickVolumeSlide(Sequencer&, ChannelState& channel) { SlideVolume(channel, channel.parameter); }
void TickPanSlide(Sequencer& seq, ChannelState& channel) {
  SlidePan(seq, channel, channel.parameter);
}
void TickRetrigger(Sequencer&, ChannelState& channel) { Retrigger(channel); }

void TickNoteCut(Sequencer&, ChannelState& channel) {
  // A zero parameter cuts nothing. The comparison keeps the volume at zero on later ticks too, and
  // base_volume survives the cut.
  if (channel.parameter != 0 && channel.tick >= channel.parameter) channel.volume = 0;
}

void TickNoteDelay(Sequencer& seq, ChannelState& channel) {
  // The low seven bits are the tick to wait for. StartDelayedNote clears the note, which makes
  // this fire once per row.
  if (channel.note != kNoteNone && channel.tick >= (channel.parameter & 0x7F))
    StartDelayedNote(seq, channel);
}

void TickPatternDelay(Sequencer& seq, ChannelState& channel) {
  // Only tick 1 can start a delay, and a delay already active is not restarted, so the first
  // channel to ask wins. Parameter 3 stores a count of 4.
  if (channel.tick == 1 && !seq.playback.pattern_delay_active && channel.parameter != 0) {
    seq.playback.pattern_delay_active = 1;
    seq.playback.pattern_delay_count = static_cast<uint8_t>(std::min(channel.parameter + 1, 255));
    seq.playback.pattern_delay_row = seq.playback.played_row;
  }
}

void TickTremor(Sequencer&, ChannelState& channel) {
  ++channel.tremor_counter;
  if (channel.tremor_phase) {
    channel.volume = channel.tremor_saved_volume;
    // The limit is tested after the volume is set, so each phase lasts at least one tick even with
    // a time of 0. On time 2 and off time 1 give two sounding ticks, then one silent.
    if (channel.tremor_counter >= channel.tremor_on_time) {
      channel.tremor_phase = 0;
      channel.tremor_counter = 0;
    }
  } else {
    channel.volume = 0;
    if (channel.tremor_counter >= channel.tremor_off_time) {
      channel.tremor_phase = 1;
      channel.tremor_counter = 0;
    }
  }
}

void TickGlobalVolumeSlide(Sequencer& seq, ChannelState& channel) {
  // As with panning, the high nibble wins when both are set, and the result stays within 0 to 64.
  if (High(channel.parameter) != 0) {
    seq.playback.global_volume =
        static_cast<uint8_t>(std::min(64, seq.playback.global_volume + High(channel.parameter)));
  } else {
    seq.playback.global_volume =
        static_cast<uint8_t>(std::max(0, seq.playback.global_volume - Low(channel.parameter)));
  }
}

// The handlers of each effect code, in code order (checked below).
struct EffectHandlers {
  // The code is not used for dispatch; it exists so that InCodeOrder can compare it with the
  // entry's position.
  EffectCode code;
  Handler row;
  Handler tick;
};

// RowEffect and TickEffect index this table directly, so a new effect must go at the position
// equal to its code.
constexpr std::array<EffectHandlers, kEffectCodes> kEffects = {{
    {kEffectArpeggio, RowArpeggio, TickNothing},  // the arpeggio steps in the plain tick
    {kEffectPortaUp, RowMemory, TickPortaUp},
    {kEffectPortaDown, RowMemory, TickPortaDown},
    {kEffectTonePorta, RowTonePorta, TickTonePorta},
    {kEffectVibrato, RowVibrato, TickVibrato},
    {kEffectTonePortaVolumeSlide, RowTonePortaSlide, TickTonePortaSlide},
    {kEffectVibratoVolumeSlide, RowMemory, TickVibratoSlide},
    {kEffectTremolo, RowTremolo, TickTremolo},
    {kEffectSetPanning, RowSetPanning, TickNothing},
    {kEffectSampleOffset, RowSampleOffset, TickNothing},
    {kEffectVolumeSlide, RowVolumeSlide, TickVolumeSlide},
    {kEffectPositionJump, RowPositionJump, TickNothing},
    {kEffectSetVolume, RowSetVolume, TickNothing},
    {kEffectPatternBreak, RowPatternBreak, TickNothing},
    {kEffectSetTempo, RowSetTempo, TickNothing},
    {kEffectSetSpeed, RowSetSpeed, TickNothing},
    {kEffectSetFilter, RowNothing, TickNothing},
    {kEffectFinePortaUp, RowFinePortaUp, TickNothing},
    {kEffectFinePortaDown, RowFinePortaDown, TickNothing},
    {kEffectGlissando, RowGlissando, TickNothing},
    {kEffectVibratoWaveform, RowVibratoWaveform, TickNothing},
    {kEffectSetFinetune, RowFinetune, TickNothing},
    {kEffectPatternLoop, RowPatternLoop, TickNothing},
    {kEffectTremoloWaveform, RowTremoloWaveform, TickNothing},
    {kEffectPanningSlide, RowPanSlide, TickPanSlide},
    {kEffectRetrigger, RowRetrigger, TickRetrigger},
    {kEffectFineVolumeUp, RowFineVolumeUp, TickNothing},
    {kEffectFineVolumeDown, RowFineVolumeDown, TickNothing},
    {kEffectNoteCut, RowNothing, TickNoteCut},
    {kEffectNoteDelay, RowNoteDelay, TickNoteDelay},
    {kEffectPatternDelay, RowNothing, TickPatternDelay},
    {kEffectFunkRepeat, RowNothing, TickNothing},
    {kEffectTremor, RowTremor, TickTremor},
    {kEffectExtraFinePortaUp, RowExtraFineUp, TickNothing},
    {kEffectExtraFinePortaDown, RowExtraFineDown, TickNothing},
    {kEffectSetGlobalVolume, RowGlobalVolume, TickNothing},
    {kEffectFineVibrato, RowVibrato, TickFineVibrato},
    {kEffectGlobalVolumeSlide, RowMemory, TickGlobalVolumeSlide},
    {kEffectSetEnvelopePosition, RowEnvelopePosition, TickNothing},
}};

// Runs at compile time, so a misplaced or missing entry stops the build instead of calling the
// wrong handler.
constexpr bool InCodeOrder() {
  for (size_t i = 0; i < kEffects.size(); ++i) {
    if (kEffects[i].code != i) return false;
  }
  return true;
}
static_assert(InCodeOrder(), "kEffects is indexed by effect code");

}  // namespace

int16_t WaveformValue(uint8_t table, uint8_t phase) {
  return kWaveforms[std::min<uint8_t>(table, kWaveRampUp)][phase];
}

uint32_t PeriodFactorOfFinetune(uint8_t finetune_nibble) {
  // The nibble acts as signed, in steps of 16 table entries, by wrapping at 8 bits: 0 reads entry
  // 128 and gives exactly 4096, 7 reads entry 240, and 8 wraps to entry 0, the lowest tuning. A
  // higher rate gives a smaller factor.
  return 0x20AB000u / kC4Speeds[(16 * (finetune_nibble & 0x0F) + 128) & 0xFF];
}

void RowEffect(Sequencer& seq, int ch) {
  ChannelState& channel = seq.channels[ch];
  // Codes beyond the table are ignored, so a channel value that names no effect does nothing.
  if (channel.effect < kEffects.size()) kEffects[channel.effect].row(seq, channel);
}

void TickEffect(Sequencer& seq, int ch) {
  ChannelState& channel = seq.channels[ch];
  if (channel.effect < kEffects.size()) kEffects[channel.effect].tick(seq, channel);
}

// The volume column acts through the same operations with its own
// parameter; it neither reads nor changes the effect's parameter memory.
void VolumeColumnRow(Sequencer& seq, int ch) {
  ChannelState& channel = seq.channels[ch];
  const uint8_t value = channel.volume_column;
  const uint8_t y = Low(value);
  if (value <= 0x40) {
    // With a note delay the volume must wait for the note; StartDelayedNote applies the column
    // value at its tick.
    if (channel.effect != kEffectNoteDelay) channel.volume = channel.base_volume = value;
    return;
  }
  switch (VolumeCommandOf(value)) {
    case kVolumeFineDown: FineVolume(channel, -y); break;
    case kVolumeFineUp: FineVolume(channel, y); break;
    // The value goes in the high nibble alone, so SetVibrato sees a zero depth and keeps the old
    // one. The depth command does the reverse.
    case kVolumeVibratoSpeed: SetVibrato(channel, static_cast<uint8_t>(y << 4)); break;
    case kVolumeVibratoDepth: SetVibrato(channel, y); break;
    case kVolumeSetPanning:
      // Multiplying by 17 spreads 0 to 15 over the full range: 0 gives 0, 8 gives 136 and 15 gives
      // 255.
      if (seq.panning_effects) channel.base_pan = static_cast<uint8_t>(y * 17);
      break;
    // The shift scales the nibble up to an effect parameter: 3 becomes 48, a speed of 192. Zero
    // keeps the speed but still takes the row's note as the target.
    case kVolumeTonePorta: SetPortaTarget(seq, channel, static_cast<uint8_t>(y << 4)); break;
    default: break;
  }
}

void VolumeColumnTick(Sequencer& seq, int ch) {
  ChannelState& channel = seq.channels[ch];
  const uint8_t value = channel.volume_column;
  const uint8_t y = Low(value);
  // Plain volumes act once, on the row's first tick, and have nothing to do here.
  if (value <= 0x40) return;
  switch (VolumeCommandOf(value)) {
    case kVolumeSlideDown: SlideVolume(channel, y); break;
    // The nibble's place sets the direction: shifted up, the low nibble is zero and SlideVolume
    // goes up; unshifted, it goes down. The two pan slides use the same scheme.
    case kVolumeSlideUp: SlideVolume(channel, static_cast<uint8_t>(y << 4)); break;
    // Only the depth command moves the vibrato; the speed command stores its value on the first
    // tick and falls to the default here.
    case kVolumeVibratoDepth: Vibrate(seq, channel, 5); break;
    case kVolumePanSlideLeft: SlidePan(seq, channel, y); break;
    case kVolumePanSlideRight: SlidePan(seq, channel, static_cast<uint8_t>(y << 4)); break;
    case kVolumeTonePorta: MoveToward(seq, channel); break;
    default: break;
  }
}

}  // namespace engine
