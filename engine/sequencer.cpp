// The sequencer: ticks and rows, the row intake of each channel, and the
// channel update that turns effects, envelopes and fadeout into the period,
// volume index and pan the commit writes to the card.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/card_output.h"
#include "engine/player.h"

namespace engine {

namespace {

// P[k] = round(1712 x 2^(-k / 768)): one octave in 768 steps, 64 per semitone.
const std::array<uint16_t, 768> kPeriodTable = [] {
  std::array<uint16_t, 768> table{};
  for (size_t k = 0; k < table.size(); ++k) {
    table[k] =
        static_cast<uint16_t>(std::lround(1712.0 * std::exp2(-static_cast<double>(k) / 768.0)));
  }
  return table;
}();

// Lower bounds of the semitones 11 down to 0 in an octave of the displayed
// note search (n in 907..1813).
constexpr std::array<uint16_t, 11> kSemitoneBounds = {960,  1016, 1076, 1140, 1208, 1280,
                                                      1356, 1440, 1524, 1616, 1712};

constexpr int kMaxLinearPosition = (9 * 12 + 11) * 64 + 63;

bool IsXm(const ChannelState& channel) { return channel.instrument_kind == InstrumentKind::kXm; }

bool VolumeEnvelopeOn(const ChannelState& channel) {
  return (channel.volume_envelope.shape.flags & kEnvelopeOn) &&
         channel.volume_envelope.shape.point_count > 0;
}

// Carries semitones past 11 (or below 0) into the octave.
void CarrySemitones(int& semitone, int& octave) {
  while (semitone >= 12) {
    semitone -= 12;
    ++octave;
  }
  while (semitone < 0) {
    semitone += 12;
    --octave;
  }
}

// The note (with the relative note already in) as semitone and octave.
void SplitNote(const ChannelState& channel, uint8_t note, int& semitone, int& octave) {
  semitone = (note & 0x0F) + channel.relative_semitone;
  octave = (note >> 4) + channel.relative_octave;
  CarrySemitones(semitone, octave);
  octave = std::clamp(octave, 0, 9);
}

// Displayed note = sounding note minus the sample's relative note.
void SetDisplayedNote(ChannelState& channel, int semitone, int octave) {
  semitone -= channel.relative_semitone;
  octave -= channel.relative_octave;
  CarrySemitones(semitone, octave);
  channel.displayed_semitone = static_cast<uint8_t>(semitone);
  channel.displayed_octave = static_cast<uint8_t>(std::clamp(octave, 0, 9));
}

// The sounding note of a period (period mode).
void NoteOfPeriod(const ChannelState& channel, uint32_t period, int& semitone, int& octave) {
  uint64_t n = (uint64_t{period} << 17) / std::max<uint32_t>(channel.period_factor, 1);
  octave = 9;
  while (n > 1813 && octave > 0) {
    n >>= 1;
    --octave;
  }
  semitone = 11;
  for (uint16_t bound : kSemitoneBounds) {
    if (n < bound) break;
    --semitone;
  }
}

void SetLinearPitch(ChannelState& channel, int position) {
  channel.base_octave = static_cast<uint8_t>(position / 768);
  channel.base_semitone = static_cast<uint8_t>((position % 768) / 64);
  channel.fine = static_cast<uint8_t>(position % 64);
}

int LinearPosition(const ChannelState& channel) {
  return (channel.base_octave * 12 + channel.base_semitone) * 64 + channel.fine;
}

void Silence(ChannelState& channel) {
  channel.volume = 0;
  channel.base_volume = 0;
  channel.start_address = 0;
  channel.end_address = 0;
  channel.loop_start_address = 0;
  channel.end_offset = 0;
  channel.loop_type = 0;
  channel.period_factor = kInitialPeriodFactor;
}

void CopyEnvelope(ChannelEnvelope& target, const Envelope& shape) {
  target.shape = shape;
  target.shape.point_count = std::min<uint8_t>(shape.point_count, kEnvelopePoints);
}

// --- row intake --------------------------------------------------------------

// Step 1: the cell becomes the channel's row; last row's flags move aside.
void TakeCell(ChannelState& channel, const Cell& cell) {
  if (channel.parameter != 0) channel.parameter_memory = channel.parameter;
  channel.previous_effect = channel.effect;
  channel.note = cell.note;
  channel.effect = cell.effect;
  channel.parameter = cell.parameter;
  channel.volume_column = cell.volume;
  channel.previous_vibrato_active = channel.vibrato_active;
  channel.vibrato_active = 0;
  channel.previous_arpeggio_active = channel.arpeggio_active;
  channel.arpeggio_active = 0;
  channel.arpeggio_step = 0;
  channel.note_started = 0;
  channel.triggered = 0;
  if (channel.effect != kEffectRetrigger) channel.retrigger_counter = 0;
  const uint8_t column = channel.volume_column;
  if (channel.effect == kEffectVibrato || channel.effect == kEffectVibratoVolumeSlide ||
      channel.effect == kEffectFineVibrato) {
    channel.vibrato_active = 1;
  } else if (VolumeCommandOf(column) == kVolumeVibratoDepth) {
    channel.vibrato_active = 2;
  }
  channel.porta_active = channel.effect == kEffectTonePorta ||
                         channel.effect == kEffectTonePortaVolumeSlide ||
                         VolumeCommandOf(column) == kVolumeTonePorta;
}

// Step 1, the note: whether it starts (showing it), or a key off. Under tone
// portamento or a note delay the row's note does not start here.
bool NoteStarts(ChannelState& channel, const Cell& cell) {
  if (channel.porta_active || channel.effect == kEffectNoteDelay) return false;
  if (cell.note < kNoteKeyOff) {
    channel.displayed_semitone = static_cast<uint8_t>(std::min(cell.note & 0x0F, 11));
    channel.displayed_octave = static_cast<uint8_t>(std::min(cell.note >> 4, 9));
    return true;
  }
  if (cell.note == kNoteKeyOff) {
    channel.key_off = 1;
    if (channel.autovibrato_sweep_position != kSweepFinished) {
      channel.autovibrato_sweep_position = 0;
    }
  }
  return false;
}

// Step 2: an instrument byte restarts fadeout, auto-vibrato and envelopes.
void RestartInstrument(ChannelState& channel, const Cell& cell) {
  channel.previous_instrument = channel.instrument;
  channel.previous_sample = channel.sample;
  channel.fadeout_volume = kFadeoutFull;
  channel.autovibrato_sweep_position = 0;
  channel.autovibrato_phase = 0;
  for (ChannelEnvelope* envelope : {&channel.volume_envelope, &channel.panning_envelope}) {
    envelope->tick_position = 0;
    envelope->current_point = 0;
  }
  if (cell.note != kNoteKeyOff) channel.key_off = 0;
}

// The instrument's envelopes, auto-vibrato and fadeout (XM), or none of them.
void TakeInstrumentShape(ChannelState& channel, const InstrumentRecord& instrument) {
  if (instrument.kind == InstrumentKind::kXm) {
    const XmExtension& extension = instrument.extension;
    CopyEnvelope(channel.volume_envelope, extension.volume_envelope);
    CopyEnvelope(channel.panning_envelope, extension.panning_envelope);
    channel.autovibrato_type = extension.vibrato_type & 3;
    channel.autovibrato_sweep = extension.vibrato_sweep;
    channel.autovibrato_depth = extension.vibrato_depth;
    channel.autovibrato_rate = extension.vibrato_rate;
    channel.fadeout_speed = extension.fadeout_speed;
  } else {
    channel.volume_envelope.shape = Envelope{};
    channel.panning_envelope.shape = Envelope{};
    channel.autovibrato_depth = 0;
    channel.fadeout_speed = 0;
  }
}

// The sample's place on the card, loop, tuning and default volume.
void TakeSample(ChannelState& channel, const SampleRecord& sample) {
  channel.is_16bit = sample.sample_bits == 1;
  uint32_t start = sample.card_address;
  uint32_t end = sample.card_address + sample.end;
  uint32_t loop_start = sample.card_address + sample.loop_start;
  if (channel.is_16bit) {
    start = To16BitAddress(start);
    end = To16BitAddress(end);
    loop_start = To16BitAddress(loop_start);
  }
  channel.start_address = start;
  channel.end_address = end;
  channel.loop_start_address = loop_start;
  channel.end_offset = sample.end;
  channel.loop_type = std::min<uint8_t>(sample.loop_type, 2);
  channel.period_factor = sample.period_factor != 0 ? sample.period_factor : kInitialPeriodFactor;
  channel.relative_semitone = static_cast<int8_t>(sample.relative_note & 0x0F);
  channel.relative_octave = static_cast<int8_t>(static_cast<int8_t>(sample.relative_note) >> 4);
  channel.sample_volume = std::min<uint8_t>(sample.volume, 64);
  channel.silenced = sample.silenced || !sample.placed;
}

// The key map entry of the row's note, or of the shown note without one.
int KeyOfRow(const ChannelState& channel, const Cell& cell) {
  const uint8_t note =
      cell.note < kNoteKeyOff
          ? cell.note
          : static_cast<uint8_t>((channel.displayed_octave << 4) | channel.displayed_semitone);
  return (note >> 4) * 12 + std::min(note & 0x0F, 11);
}

// Step 3: the instrument and sample of a row. An instrument that does not
// exist silences the channel, and so does a note its key map leaves out;
// with tone portamento an XM channel keeps its sample and only restores the
// sample's volume.
void TakeInstrument(const Sequencer& seq, ChannelState& channel, const Cell& cell,
                    bool instrument_present) {
  const uint8_t index = instrument_present ? cell.instrument : channel.instrument;
  const bool keeps_sample = seq.song.porta_keeps_sample && channel.porta_active;
  const InstrumentRecord* instrument = seq.song.Instrument(index);
  if (instrument != nullptr) channel.instrument = index;
  if (keeps_sample) {
    channel.volume = channel.base_volume = channel.sample_volume;
    return;
  }
  const uint8_t sample_index =
      instrument != nullptr ? instrument->SampleForNote(KeyOfRow(channel, cell)) : 0;
  if (instrument == nullptr || sample_index >= instrument->sample_count) {
    Silence(channel);
    return;
  }
  const SampleRecord& sample = instrument->samples[sample_index];
  channel.instrument_kind = instrument->kind;
  TakeInstrumentShape(channel, *instrument);
  if (instrument_present) {
    channel.volume = channel.base_volume = std::min<uint8_t>(sample.volume, 64);
  }
  channel.sample = sample_index;
  TakeSample(channel, sample);
  if (instrument->kind == InstrumentKind::kXm) channel.base_pan = sample.panning;
}

// Step 4: the row's note starts from the base volume and fresh phases.
void StartRowNote(const Sequencer& seq, ChannelState& channel, uint8_t note) {
  // Plain instruments have no release phase: a new note ends a cut, so a
  // volume given with it is heard.
  if (!IsXm(channel)) channel.key_off = 0;
  channel.volume = channel.base_volume;
  channel.vibrato_phase = 0;
  channel.tremolo_phase = 0;
  seq.StartNote(channel, note, true);
}

// The row intake of one channel (the row's first tick). A row repeated by a
// pattern delay only runs its effects again.
void IntakeRow(Sequencer& seq, int ch, bool delay_repeat) {
  ChannelState& channel = seq.channels[ch];
  const Cell& cell = seq.row[ch];
  if (!delay_repeat) {
    TakeCell(channel, cell);
    const bool starts = NoteStarts(channel, cell);
    const bool instrument_present = cell.instrument != kInstrumentNone;
    if (instrument_present) RestartInstrument(channel, cell);
    if (instrument_present || starts) TakeInstrument(seq, channel, cell, instrument_present);
    if (starts) StartRowNote(seq, channel, cell.note);
  }
  channel.period_delta = 0;
  channel.vibrato_delta = 0;
  channel.tick = 0;
  VolumeColumnRow(seq, ch);
  RowEffect(seq, ch);
}

// --- channel update ----------------------------------------------------------

// Advances one envelope by a tick and returns its value.
uint8_t StepEnvelope(ChannelEnvelope& envelope, bool key_off) {
  const Envelope& shape = envelope.shape;
  const uint8_t last = static_cast<uint8_t>(shape.point_count - 1);
  if ((shape.flags & kEnvelopeLoop) && envelope.current_point == shape.loop_end_point &&
      shape.loop_start_point <= last) {
    envelope.current_point = shape.loop_start_point;
    envelope.tick_position = shape.ticks[envelope.current_point];
  }
  if (!key_off && (shape.flags & kEnvelopeSustain) &&
      envelope.current_point == shape.sustain_point) {
    envelope.current_value = shape.values[std::min(envelope.current_point, last)];
    return envelope.current_value;
  }
  ++envelope.tick_position;
  if (envelope.current_point < last &&
      envelope.tick_position >= shape.ticks[envelope.current_point + 1]) {
    ++envelope.current_point;
  }
  if (envelope.current_point >= last) {
    envelope.current_point = last;
    --envelope.tick_position;
    envelope.current_value = shape.values[last];
    return envelope.current_value;
  }
  const int point = envelope.current_point;
  const int from_tick = shape.ticks[point];
  const int distance = shape.ticks[point + 1] - from_tick;
  const int from_value = shape.values[point];
  if (distance <= 0) {
    envelope.current_value = static_cast<uint8_t>(from_value);
  } else {
    const int value = from_value + (shape.values[point + 1] - from_value) *
                                       (envelope.tick_position - from_tick) / distance;
    envelope.current_value = static_cast<uint8_t>(std::clamp(value, 0, 64));
  }
  return envelope.current_value;
}

void UpdateAutoVibrato(ChannelState& channel) {
  if (channel.autovibrato_depth == 0) {
    channel.autovibrato_delta = 0;
    return;
  }
  static constexpr std::array<uint8_t, 4> kAutoVibratoTables = {kWaveSine, kWaveSquare, kWaveRampUp,
                                                                kWaveRampDown};
  channel.autovibrato_phase =
      static_cast<uint8_t>(channel.autovibrato_phase + channel.autovibrato_rate);
  int32_t value =
      WaveformValue(kAutoVibratoTables[channel.autovibrato_type & 3], channel.autovibrato_phase) *
      channel.autovibrato_depth;
  if (channel.autovibrato_sweep != 0 && channel.autovibrato_sweep_position != kSweepFinished) {
    if (!channel.key_off) ++channel.autovibrato_sweep_position;
    if (channel.autovibrato_sweep_position >= channel.autovibrato_sweep) {
      channel.autovibrato_sweep_position = kSweepFinished;
    } else {
      value = value * channel.autovibrato_sweep_position / channel.autovibrato_sweep;
    }
  }
  channel.autovibrato_delta = value >> 8;  // arithmetic shift: keeps the sign
}

void UpdatePitchPeriodMode(const Sequencer& seq, ChannelState& channel) {
  const uint32_t period = seq.ClampPeriod(int64_t{channel.period} + channel.period_delta);
  if (period != channel.period) {
    channel.period = period;
    int semitone = 0;
    int octave = 0;
    NoteOfPeriod(channel, period, semitone, octave);
    SetDisplayedNote(channel, semitone, octave);
  }
  uint32_t frequency =
      seq.FrequencyOf(seq.ClampPeriod(int64_t{channel.period} + channel.autovibrato_delta));
  if (channel.porta_active && channel.glissando) {
    int semitone = 0;
    int octave = 0;
    NoteOfPeriod(channel, channel.period, semitone, octave);
    frequency =
        seq.FrequencyOf(seq.ClampPeriod(NotePeriod(channel.period_factor, semitone, 0, octave)));
  }
  channel.frequency = frequency;
  if (channel.vibrato_active) {
    channel.vibrato_frequency = seq.FrequencyOf(seq.ClampPeriod(
        int64_t{channel.period} + channel.vibrato_delta + channel.autovibrato_delta));
  }
}

void UpdatePitchLinearMode(const Sequencer& seq, ChannelState& channel) {
  const int position =
      std::clamp(LinearPosition(channel) - channel.period_delta, 0, kMaxLinearPosition);
  SetLinearPitch(channel, position);
  auto frequency_at = [&](int sound_position) {
    sound_position = std::clamp(sound_position, 0, kMaxLinearPosition);
    int fine = sound_position % 64;
    if (channel.porta_active && channel.glissando) fine = 0;
    return seq.FrequencyOf(seq.ClampPeriod(NotePeriod(
        channel.period_factor, (sound_position % 768) / 64, fine, sound_position / 768)));
  };
  channel.frequency = frequency_at(position - channel.autovibrato_delta);
  SetDisplayedNote(channel, channel.base_semitone, channel.base_octave);
  if (channel.vibrato_active) {
    channel.vibrato_frequency =
        frequency_at(position - channel.vibrato_delta - channel.autovibrato_delta);
  }
}

// The channel update, after the effects, on every tick.
void UpdateChannel(Sequencer& seq, int ch) {
  ChannelState& channel = seq.channels[ch];
  const bool volume_envelope_on = VolumeEnvelopeOn(channel);

  if (channel.key_off) {
    if (volume_envelope_on) {
      if (channel.fadeout_volume < channel.fadeout_speed) {
        channel.key_off = 0;
        channel.fadeout_volume = 0;
        channel.volume = channel.base_volume = 0;
      } else {
        channel.fadeout_volume =
            static_cast<uint16_t>(channel.fadeout_volume - channel.fadeout_speed);
      }
    } else {
      channel.volume = channel.base_volume = 0;  // an immediate cut
    }
  }

  uint8_t volume_envelope_value = 64;
  uint8_t panning_envelope_value = 32;
  const bool panning_envelope_on = (channel.panning_envelope.shape.flags & kEnvelopeOn) &&
                                   channel.panning_envelope.shape.point_count > 0;
  if (IsXm(channel)) {
    UpdateAutoVibrato(channel);
    if (volume_envelope_on)
      volume_envelope_value = StepEnvelope(channel.volume_envelope, channel.key_off);
    if (panning_envelope_on)
      panning_envelope_value = StepEnvelope(channel.panning_envelope, channel.key_off);
  } else {
    channel.autovibrato_delta = 0;
  }

  if (seq.song.default_panning) {
    int pan = channel.base_pan;
    if (IsXm(channel) && panning_envelope_on) {
      pan += (panning_envelope_value - 32) * (128 - std::abs(pan - 128)) / 32;
    }
    channel.previous_final_pan = channel.final_pan;
    channel.final_pan = static_cast<uint8_t>(std::clamp(pan, 0, 255));
    if (channel.final_pan != channel.previous_final_pan && seq.drives_card) {
      WriteVoicePan(static_cast<uint8_t>(ch), channel.final_pan >> 4);
    }
  }

  channel.previous_final_volume = channel.final_volume;
  uint64_t level =
      uint64_t{channel.volume} * 4 * seq.playback.master_volume * seq.playback.global_volume;
  if (volume_envelope_on && channel.key_off) level = (level * channel.fadeout_volume) >> 15;
  if (volume_envelope_on) level = (level * volume_envelope_value) >> 6;
  channel.final_volume = static_cast<uint16_t>(std::min<uint64_t>(level >> 12, 256));

  if (channel.vibrato_active || channel.period_delta != 0 || channel.autovibrato_delta != 0) {
    if (seq.song.linear_frequencies) {
      UpdatePitchLinearMode(seq, channel);
    } else {
      UpdatePitchPeriodMode(seq, channel);
    }
  }
}

// --- rows and ticks -----------------------------------------------------------

// Pattern loop jumps pending from the last row: the highest channel's loop
// row, then the song-wide loop. A loop jump wins over a break in the same row.
bool TakeLoopJump(Sequencer& seq, int& row_to_read) {
  bool jumped = false;
  for (int ch = 0; ch < seq.song.used_channels && ch < kMaxChannels; ++ch) {
    if (seq.channels[ch].loop_jump_pending) {
      row_to_read = seq.channels[ch].loop_row;
      seq.channels[ch].loop_jump_pending = 0;
      jumped = true;
    }
  }
  if (seq.playback.song_loop_jump_pending) {
    row_to_read = seq.playback.song_loop_row;
    seq.playback.song_loop_jump_pending = 0;
    jumped = true;
  }
  if (jumped) {
    seq.playback.break_pending = 0;
    seq.playback.break_row = 0;
  }
  return jumped;
}

// Pattern delay, loops, breaks and the order advance; returns the row to read.
int AdvanceRow(Sequencer& seq, bool& delay_repeat) {
  int row_to_read = seq.playback.next_row;
  delay_repeat = false;
  if (seq.playback.pattern_delay_active) {
    if (--seq.playback.pattern_delay_count != 0) {
      delay_repeat = true;
      return seq.playback.pattern_delay_row;
    }
    seq.playback.pattern_delay_active = 0;
    row_to_read = ++seq.playback.pattern_delay_row;
  }
  // A loop ending on a delayed row jumps once the delay is over, not a row later.
  if (TakeLoopJump(seq, row_to_read)) return row_to_read;

  const int last_row =
      seq.song.pattern_rows[seq.song.orders[seq.playback.current_order % kMaxOrders]];
  uint16_t new_order = seq.playback.current_order;
  if (seq.playback.break_pending) {
    new_order = seq.playback.break_order;
  } else if (row_to_read > last_row) {
    new_order = static_cast<uint16_t>(seq.playback.current_order + 1);
    if (new_order >= seq.song.order_count) {
      new_order = seq.WrapOrder();
      if (seq.playback.loop_counter < 254) ++seq.playback.loop_counter;
    }
  } else {
    return row_to_read;
  }
  seq.playback.current_order = new_order < seq.song.order_count ? new_order : 0;
  row_to_read = seq.playback.break_pending ? seq.playback.break_row : 0;
  seq.playback.break_pending = 0;
  seq.playback.break_row = 0;
  if (row_to_read > seq.song.pattern_rows[seq.song.orders[seq.playback.current_order]])
    row_to_read = 0;
  return row_to_read;
}

void RowTick(Sequencer& seq) {
  seq.playback.tick_countdown = seq.playback.speed;
  seq.playback.jump_in_row = 0;
  bool delay_repeat = false;
  const int row_to_read = AdvanceRow(seq, delay_repeat);
  if (!delay_repeat) seq.song.FetchRow(seq.playback.current_order, row_to_read, seq.row);
  seq.playback.played_row = static_cast<uint16_t>(row_to_read);
  seq.playback.next_row = static_cast<uint16_t>(row_to_read);
  for (int ch = 0; ch < seq.song.used_channels && ch < kMaxChannels; ++ch) {
    IntakeRow(seq, ch, delay_repeat);
    UpdateChannel(seq, ch);
  }
  ++seq.playback.next_row;
}

void PlainTick(Sequencer& seq) {
  for (int ch = 0; ch < seq.song.used_channels && ch < kMaxChannels; ++ch) {
    ChannelState& channel = seq.channels[ch];
    if (channel.tick < 255) ++channel.tick;
    channel.tick_start_volume = channel.volume;
    channel.arpeggio_step = static_cast<uint8_t>((channel.arpeggio_step + 1) % 3);
    channel.period_delta = 0;
    channel.vibrato_delta = 0;
    VolumeColumnTick(seq, ch);
    TickEffect(seq, ch);
    UpdateChannel(seq, ch);
  }
}

}  // namespace

uint32_t NotePeriod(uint32_t period_factor, int semitone, int fine, int octave) {
  const int index = std::clamp(semitone, 0, 11) * 64 + std::clamp(fine, 0, 63);
  const uint64_t period = (uint64_t{period_factor} * kPeriodTable[index]) >> 8;
  return static_cast<uint32_t>(std::min<uint64_t>(period >> std::clamp(octave, 0, 9), 0xFFFFFFFF));
}

uint32_t Sequencer::ClampPeriod(int64_t period) const {
  return static_cast<uint32_t>(std::clamp<int64_t>(period, std::max<uint32_t>(song.min_period, 1),
                                                   std::max(song.max_period, song.min_period)));
}

uint32_t Sequencer::FrequencyOf(uint32_t period) const {
  return rate_constant / std::max<uint32_t>(period, 1);
}

void Sequencer::StartNote(ChannelState& channel, uint8_t note, bool clamp) const {
  int semitone = 0;
  int octave = 0;
  SplitNote(channel, note, semitone, octave);
  channel.base_semitone = static_cast<uint8_t>(semitone);
  channel.base_octave = static_cast<uint8_t>(octave);
  channel.fine = 0;
  const uint32_t period = NotePeriod(channel.period_factor, semitone, 0, octave);
  channel.period = clamp ? ClampPeriod(period) : std::max<uint32_t>(period, 1);
  channel.porta_target =
      song.linear_frequencies ? static_cast<uint32_t>(LinearPosition(channel)) : channel.period;
  channel.frequency = FrequencyOf(channel.period);
  channel.restart_request = kRestartStart;
  channel.note_started = 1;
  StartMeterPeriod(channel, playback.meter_clock);
}

uint16_t Sequencer::WrapOrder() const {
  return song.restart_order < song.order_count ? song.restart_order : 0;
}

uint32_t Sequencer::PortaTarget(const ChannelState& channel, uint8_t note) const {
  int semitone = 0;
  int octave = 0;
  SplitNote(channel, note, semitone, octave);
  if (song.linear_frequencies) return static_cast<uint32_t>((octave * 12 + semitone) * 64);
  return ClampPeriod(NotePeriod(channel.period_factor, semitone, 0, octave));
}

uint32_t TicksPerSecond(uint8_t tempo, uint8_t tempo_formula) {
  return tempo_formula == 1 ? (2u * tempo) / 5 : (64u * tempo) / 159;
}

void UpdateTickStep(const Song& song, PlaybackState& playback) {
  const uint32_t shifted = TicksPerSecond(playback.tempo, song.tempo_formula) << 16;
  const uint32_t rate_hz = playback.interrupt_rate_hz;
  const uint32_t high = shifted / rate_hz;
  const uint32_t low = ((shifted % rate_hz) << 16) / rate_hz;
  playback.tick_step = (high << 16) | low;  // ticks per interrupt as a 32-bit binary fraction
}

void ProcessTick(Sequencer& seq) {
  if (seq.playback.speed != 0) {
    if (seq.playback.tick_countdown > 0) --seq.playback.tick_countdown;
    if (seq.playback.tick_countdown == 0) {
      RowTick(seq);
      return;
    }
  }
  PlainTick(seq);
}

}  // namespace engine
