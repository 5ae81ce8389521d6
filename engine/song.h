#pragma once
// The song model: the one in-memory form of a loaded module. The loaders turn
// MOD, S3M and XM files into it (one note, instrument and effect vocabulary for
// all formats); the sequencer and the card output play from it. Patterns are
// kept packed row by row; sample data lives only in the card's DRAM, so a
// sample record holds card addresses, never sample bytes.
// The channel records and the playback state the sequencer plays the song
// with are here too; engine_state.h holds the engine's one instance of each.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

constexpr int kMaxChannels = 32;  // output channels (and card voices driven)
constexpr int kMaxOrders = 256;
constexpr int kMaxPatterns = 256;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamplesPerInstrument = 16;  // samples an XM key map can address
constexpr int kNameBytes = 28;                // zero-terminated name fields of the engine
constexpr int kSampleNameBytes = 23;          // 22 characters and a terminator
constexpr int kEnvelopePoints = 12;
constexpr int kXmNotes = 96;   // notes of an XM key map
constexpr int kCardBanks = 4;  // 256 KiB banks of card DRAM
constexpr uint32_t kCardBankBytes = 0x40000;
// Bytes of card DRAM used in each bank.
using CardBankUse = std::array<uint32_t, kCardBanks>;

enum class ModuleKind : uint8_t { kNone = 0, kMod = 1, kS3m = 2, kXm = 3 };

// Special cell values.
constexpr uint8_t kNoteKeyOff = 0xFE;  // key off (XM) / note cut (S3M)
constexpr uint8_t kNoteNone = 0xFF;
constexpr uint8_t kInstrumentNone = 0xFF;
constexpr uint8_t kVolumeNone = 0xFF;  // any volume byte from 0xF0 means none

// Engine effect codes: the one effect vocabulary every format's commands are
// converted into at load time. The sequencer runs a row action and a tick
// action for each (effects.cpp); E and S subcommands arrive as their own codes
// with the subcommand's low nibble as parameter.
enum EffectCode : uint8_t {
  kEffectArpeggio = 0x00,
  kEffectPortaUp = 0x01,
  kEffectPortaDown = 0x02,
  kEffectTonePorta = 0x03,
  kEffectVibrato = 0x04,
  kEffectTonePortaVolumeSlide = 0x05,
  kEffectVibratoVolumeSlide = 0x06,
  kEffectTremolo = 0x07,
  kEffectSetPanning = 0x08,
  kEffectSampleOffset = 0x09,
  kEffectVolumeSlide = 0x0A,
  kEffectPositionJump = 0x0B,
  kEffectSetVolume = 0x0C,
  kEffectPatternBreak = 0x0D,
  kEffectSetTempo = 0x0E,
  kEffectSetSpeed = 0x0F,
  kEffectSetFilter = 0x10,  // E0x, S0x: nothing on this card
  kEffectFinePortaUp = 0x11,
  kEffectFinePortaDown = 0x12,
  kEffectGlissando = 0x13,
  kEffectVibratoWaveform = 0x14,
  kEffectSetFinetune = 0x15,
  kEffectPatternLoop = 0x16,
  kEffectTremoloWaveform = 0x17,
  kEffectPanningSlide = 0x18,
  kEffectRetrigger = 0x19,
  kEffectFineVolumeUp = 0x1A,
  kEffectFineVolumeDown = 0x1B,
  kEffectNoteCut = 0x1C,
  kEffectNoteDelay = 0x1D,
  kEffectPatternDelay = 0x1E,
  kEffectFunkRepeat = 0x1F,  // EFx, SFx: nothing
  kEffectTremor = 0x20,
  kEffectExtraFinePortaUp = 0x21,
  kEffectExtraFinePortaDown = 0x22,
  kEffectSetGlobalVolume = 0x23,
  kEffectFineVibrato = 0x24,
  kEffectGlobalVolumeSlide = 0x25,
  kEffectSetEnvelopePosition = 0x26,
  kEffectNone = 0x7F,
};
// Codes below this have row and tick actions; the others do nothing.
constexpr int kEffectCodes = kEffectSetEnvelopePosition + 1;
// Bit 7 of a pattern loop's parameter: the one song-wide loop (S3M SBx).
constexpr uint8_t kSongWideLoop = 0x80;
// Bit 7 of a note delay's parameter (MOD): the volume is not held at the
// previous tick's value.
constexpr uint8_t kNoteDelayUnheld = 0x80;

// XM volume column commands: the high nibble of a volume byte from 0x50, the
// low nibble being the command's value (0..0x40 sets the volume).
enum VolumeCommand : uint8_t {
  kVolumeSlideDown = 0x50,
  kVolumeSlideUp = 0x60,
  kVolumeFineDown = 0x70,
  kVolumeFineUp = 0x80,
  kVolumeVibratoSpeed = 0x90,
  kVolumeVibratoDepth = 0xA0,
  kVolumeSetPanning = 0xB0,
  kVolumePanSlideLeft = 0xC0,
  kVolumePanSlideRight = 0xD0,
  kVolumeTonePorta = 0xE0,
};
constexpr uint8_t VolumeCommandOf(uint8_t volume) { return volume & 0xF0; }

// Channel pan codes: bit 5 set carries an explicit position in the low nibble
// (pan = nibble x 17); otherwise 0 left, 1 centre, 2 right, spread by the
// stereo separation when playback starts.
constexpr uint8_t kPanLeft = 0;
constexpr uint8_t kPanCentre = 1;
constexpr uint8_t kPanRight = 2;
constexpr uint8_t kPanExplicit = 0x20;

struct InstrumentRecord;

// Song header, filled by a loader and read-only during playback.
struct SongHeader {
  std::array<char, kNameBytes> title{};  // zero-terminated
  ModuleKind module_kind = ModuleKind::kNone;
  uint16_t declared_channels = 0;  // after S3M channel compaction
  uint16_t used_channels = 0;      // highest channel with data in any pattern, plus 1
  uint16_t order_count = 0;        // 0..256
  std::array<uint8_t, kMaxOrders> orders{};
  uint16_t restart_order = 0;
  uint16_t pattern_count = 0;      // highest pattern the order list references, plus 1
  uint16_t declared_patterns = 0;  // S3M and XM: patterns stored in the file
  std::array<uint8_t, kMaxPatterns> pattern_rows{};  // rows minus 1
  // Start of each packed pattern inside the pattern memory; null = empty pattern.
  std::array<const uint8_t*, kMaxPatterns> pattern_start{};
  uint16_t instrument_count = 0;  // 0..128 (MOD: 31)
  std::array<const InstrumentRecord*, kMaxInstruments> instruments{};
  uint8_t initial_global_volume = 64;
  uint8_t initial_speed = 6;  // 0 is replaced by 6 when playback starts
  uint8_t initial_tempo = 125;
  uint8_t linear_frequencies = 0;  // 1 = XM linear frequency table
  uint8_t default_panning = 1;     // 0 = every panning update is skipped
  uint8_t fast_volume_slides = 0;  // 1 = volume slides also act on a row's first tick
  uint8_t porta_keeps_sample = 0;  // 1 (XM) = instrument with tone portamento only restores volume
  uint8_t offset_past_end_cuts = 1;  // 1 (MOD, XM) = sample offset past the end silences
  uint8_t tempo_formula = 0;         // 1: ticks/s = 2 x tempo div 5; 0: 64 x tempo div 159
  uint32_t min_period = 4;           // engine period units
  uint32_t max_period = 27392;
  std::array<uint8_t, kMaxChannels> channel_pan{};  // pan codes, see above
  uint32_t module_size = 0;                         // bytes read from the module's start offset
  uint32_t pattern_bytes = 0;                       // packed pattern data
  uint32_t record_bytes = 0;                        // instrument and sample records
  CardBankUse bank_used{};                          // card DRAM bytes used per bank
};

// The unpacked form of one channel in one row.
struct Cell {
  uint8_t note = kNoteNone;              // (octave << 4) | semitone, 0xFE key off, 0xFF none
  uint8_t instrument = kInstrumentNone;  // 0-based
  uint8_t effect = kEffectNone;          // an EffectCode
  uint8_t parameter = 0;
  uint8_t volume = kVolumeNone;  // 0..64 set volume, 0x50..0xEF XM column, >= 0xF0 none

  bool operator==(const Cell&) const = default;
};
using Row = std::array<Cell, kMaxChannels>;

// Sample record. Offsets are bytes from the sample's first byte.
struct SampleRecord {
  std::array<char, kSampleNameBytes> name{};
  uint32_t card_address = 0;  // byte address of the first sample byte in DRAM
  uint32_t end = 0;           // playback end: length, or loop end within the length
  uint32_t length = 0;
  uint32_t loop_start = 0;
  uint8_t volume = 64;            // 0..64
  uint16_t c4_speed = 8363;       // Hz of octave-4 C
  uint32_t period_factor = 4096;  // 0x20AB000 div c4_speed
  uint8_t loop_type = 0;          // 0 none, 1 forward, 2 ping-pong
  uint8_t sample_bits = 0;        // 0 8-bit, 1 16-bit, 2 16-bit data kept as 8-bit
  uint8_t silenced = 0;           // 1 = always plays at volume 0
  uint8_t panning = 128;          // applied only for kind-1 instruments
  uint8_t relative_note = 0;      // signed octave high nibble, semitone 0..11 low nibble
  uint8_t placed = 0;             // 1 = the sample has a place in card DRAM
};

// Sample record bytes as the engine's packed records count them (for recordBytes).
constexpr uint32_t kSampleRecordBytes = 23 + 4 + 4 + 4 + 4 + 1 + 2 + 4 + 1 + 1 + 1 + 1 + 1;
constexpr uint32_t kInstrumentHeadBytes = 28 + 1 + 1;
constexpr uint32_t kXmExtensionBytes = 136;

// Envelope flags.
constexpr uint8_t kEnvelopeOn = 0x01;
constexpr uint8_t kEnvelopeSustain = 0x02;
constexpr uint8_t kEnvelopeLoop = 0x04;

struct Envelope {
  uint8_t flags = 0;        // kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop
  uint8_t point_count = 0;  // up to 12
  std::array<uint16_t, kEnvelopePoints> ticks{};
  std::array<uint8_t, kEnvelopePoints> values{};  // 0..64 (panning: 32 = centre)
  uint8_t sustain_point = 0;
  uint8_t loop_start_point = 0;
  uint8_t loop_end_point = 0;
};

// The extension of an XM instrument (kind 1).
struct XmExtension {
  // Sample index per note 0..95 (octave x 12 + semitone); kInstrumentNone
  // (0xFF) for a note whose sample is not kept.
  std::array<uint8_t, kXmNotes> key_map{};
  Envelope volume_envelope;
  Envelope panning_envelope;
  uint8_t vibrato_type = 0;  // 0 sine, 1 square, 2 ramp up, 3 ramp down
  uint8_t vibrato_sweep = 0;
  uint8_t vibrato_depth = 0;
  uint8_t vibrato_rate = 0;
  uint16_t fadeout_speed = 0;
};

enum class InstrumentKind : uint8_t { kPlain = 0, kXm = 1 };

struct InstrumentRecord {
  std::array<char, kNameBytes> name{};  // zero-terminated
  InstrumentKind kind = InstrumentKind::kPlain;
  uint8_t sample_count = 0;  // 0..16
  XmExtension extension;     // meaningful only for kind kXm
  std::array<SampleRecord, kMaxSamplesPerInstrument> samples{};

  std::span<const SampleRecord> Samples() const { return {samples.data(), sample_count}; }
  // Sample index for note 0..95 of an XM instrument (0 for plain instruments).
  uint8_t SampleForNote(int note_index) const;
};

// --- channel state ---------------------------------------------------------

// An envelope as a channel plays it: the shape copied from the instrument
// at each instrument change, and the position within it.
struct ChannelEnvelope {
  Envelope shape;
  uint16_t tick_position = 0;
  uint8_t current_point = 0;
  uint8_t current_value = 0;
};

constexpr uint8_t kSweepFinished = 0xFF;
constexpr uint16_t kFadeoutFull = 32768;
constexpr uint32_t kInitialPeriodFactor = 0x1000;

enum RestartRequest : uint8_t { kRestartNone = 0, kRestartStop = 1, kRestartStart = 2 };

struct ChannelState {
  // Instrument.
  uint8_t instrument = kInstrumentNone;
  uint8_t previous_instrument = kInstrumentNone;
  uint8_t sample = 0;
  uint8_t previous_sample = 0;
  InstrumentKind instrument_kind = InstrumentKind::kPlain;

  // Voice setup. Addresses are in the card's 16-bit form for 16-bit samples.
  uint32_t start_address = 0;
  uint32_t end_address = 0;
  uint32_t loop_start_address = 0;
  uint32_t end_offset = 0;  // bytes
  uint8_t loop_type = 0;
  uint8_t is_16bit = 0;
  uint8_t sample_volume = 0;  // the sample's default volume
  uint8_t silenced = 0;       // the sample always plays at volume 0
  uint8_t sample_panning = 128;
  uint32_t period_factor = kInitialPeriodFactor;
  int8_t relative_semitone = 0;
  int8_t relative_octave = 0;

  // XM envelopes, auto-vibrato and fadeout.
  ChannelEnvelope volume_envelope;
  ChannelEnvelope panning_envelope;
  uint8_t autovibrato_type = 0;
  uint8_t autovibrato_sweep = 0;
  uint8_t autovibrato_depth = 0;
  uint8_t autovibrato_rate = 0;
  uint8_t autovibrato_phase = 0;
  uint8_t autovibrato_sweep_position = kSweepFinished;  // kSweepFinished when done
  uint16_t fadeout_speed = 0;
  uint16_t fadeout_volume = kFadeoutFull;
  uint8_t key_off = 0;

  // Pitch.
  uint8_t note = kNoteNone;  // note byte of the row
  uint8_t displayed_semitone = 0;
  uint8_t displayed_octave = 0;
  uint8_t base_semitone = 0;  // linear mode position
  uint8_t base_octave = 0;
  uint8_t fine = 0;          // 0..63
  uint32_t period = 13696;   // engine period units
  int32_t period_delta = 0;  // per tick; positive = lower pitch
  int32_t autovibrato_delta = 0;
  int32_t vibrato_delta = 0;       // per tick, from vibrato alone (never accumulates)
  uint32_t frequency = 0;          // card frequency value to use
  uint32_t written_frequency = 0;  // last one written to the voice
  uint32_t vibrato_frequency = 0;  // computed under vibrato
  uint32_t porta_target = 0;       // period, or linear position
  uint16_t porta_speed = 0;
  uint8_t glissando = 0;

  // Volume.
  uint8_t volume = 0;       // 0..64
  uint8_t base_volume = 0;  // what tremolo and tremor return to
  uint8_t tick_start_volume = 0;
  uint16_t final_volume = 0;  // index 0..256
  uint16_t previous_final_volume = 0;
  uint8_t volume_column = kVolumeNone;

  // Effect.
  uint8_t effect = kEffectNone;
  uint8_t parameter = 0;
  uint8_t previous_effect = kEffectNone;
  uint8_t parameter_memory = 0;

  // Modulation.
  uint8_t vibrato_phase = 0;
  uint8_t vibrato_depth = 0;
  uint8_t vibrato_speed = 0;  // x 4
  uint8_t tremolo_phase = 0;
  uint8_t tremolo_depth = 0;
  uint8_t tremolo_speed = 0;   // x 4
  uint8_t vibrato_active = 0;  // 1 effect column, 2 volume column
  uint8_t previous_vibrato_active = 0;
  std::array<uint8_t, 2> arpeggio_semitone{};
  std::array<uint8_t, 2> arpeggio_octave{};
  std::array<uint32_t, 3> arpeggio_frequency{};
  uint8_t arpeggio_step = 0;  // 0, 1, 2
  uint8_t arpeggio_active = 0;
  uint8_t previous_arpeggio_active = 0;
  uint8_t porta_active = 0;

  // Counters.
  uint8_t tick = 0;  // tick within the row
  uint8_t retrigger_counter = 0;
  uint8_t tremor_counter = 0;
  uint8_t tremor_phase = 0;
  uint8_t tremor_on_time = 0;
  uint8_t tremor_off_time = 0;
  uint8_t tremor_saved_volume = 0;
  uint8_t loop_row = 0;
  uint8_t loop_counter = 0;
  uint8_t loop_jump_pending = 0;

  // Voice commands.
  uint16_t sample_offset = 0;
  uint8_t restart_request = kRestartNone;

  // Panning.
  uint8_t base_pan = 128;
  uint8_t final_pan = 128;
  uint8_t previous_final_pan = 128;

  // Display. The meter falls a step every 16 interrupts of the meter clock,
  // and a note's trigger mark lasts to the end of the 96-interrupt period its
  // start began: both are worked out from the clock when looked at (see
  // MeterLevel below) instead of being counted at every interrupt.
  uint8_t level = 0;  // as set at level_since
  uint8_t note_started = 0;
  uint8_t triggered = 0;     // set by a note start at level_epoch
  uint32_t level_since = 0;  // meter clock when level was set
  uint32_t level_epoch = 0;  // meter clock when the running period began
};

// The meter level at meter clock `now`: the level set, less the steps that
// fell due since (one at every 16th interrupt of the period's count).
inline uint8_t MeterLevel(const ChannelState& channel, uint32_t now) {
  const uint32_t falls =
      (now - channel.level_epoch) / 16 - (channel.level_since - channel.level_epoch) / 16;
  return falls >= channel.level ? 0 : static_cast<uint8_t>(channel.level - falls);
}

// The trigger mark at meter clock `now`: it ends with the first period.
inline uint8_t MeterTriggered(const ChannelState& channel, uint32_t now) {
  return channel.triggered != 0 && now - channel.level_epoch < 96 ? channel.triggered : 0;
}

inline void SetMeterLevel(ChannelState& channel, uint8_t level, uint32_t now) {
  channel.level = level;
  channel.level_since = now;
}

// A note start: the trigger mark, and a period that begins now (the level
// falls on from where it stands).
inline void StartMeterPeriod(ChannelState& channel, uint32_t now) {
  SetMeterLevel(channel, MeterLevel(channel, now), now);
  channel.level_epoch = now;
  channel.triggered = 1;
}

// Waveform table numbers for vibrato and tremolo.
enum Waveform : uint8_t { kWaveSine = 0, kWaveRampDown = 1, kWaveSquare = 2, kWaveRandom = 3 };

// Timer interrupts a second: the PC timer, or the card's timer 1.
constexpr uint16_t kPcTimerRateHz = 1000;
constexpr uint16_t kCardTimerRateHz = 1250;

// Global playback state.
struct PlaybackState {
  uint16_t current_order = 0;  // 0-based
  uint16_t order_to_read = 0;
  uint16_t row_to_read = 0;
  uint16_t next_row = 0;
  uint16_t played_row = 0;  // row being played, for display
  uint8_t speed = 6;
  uint8_t tick_countdown = 0;
  uint8_t tempo = 125;
  uint8_t global_volume = 64;  // 0..64
  uint8_t master_volume = 64;  // 0..64
  uint16_t interrupt_rate_hz = kPcTimerRateHz;
  uint32_t tick_step = 0;  // 16.16 binary fraction of a tick per interrupt
  uint32_t tick_accumulator = 0;
  uint32_t interrupt_counter = 0;
  uint32_t meter_clock = 0;  // interrupts that moved the meters (never reset while playing)
  uint8_t commit_counter = 0;
  uint8_t paused = 0;
  uint8_t loop_counter = 0;
  uint8_t break_pending = 0;
  uint8_t jump_in_row = 0;  // a position jump set the target in this row
  uint16_t break_order = 0;
  uint8_t break_row = 0;
  uint8_t previous_break_row = 0;
  uint8_t pattern_delay_active = 0;
  uint8_t pattern_delay_count = 0;
  uint16_t pattern_delay_row = 0;
  uint8_t song_loop_row = 0;  // the S3M-style song-wide pattern loop
  uint8_t song_loop_counter = 0;
  uint8_t song_loop_jump_pending = 0;
  uint32_t channel_enable_mask = 0xFFFFFFFF;  // bit n = channel n audible
  uint8_t vibrato_waveform = kWaveSine;
  uint8_t tremolo_waveform = kWaveSine;
  uint8_t saved_speed = 6;
  uint8_t saved_tempo = 125;
};

// The song model of the loaded module: the header a loader fills and the
// memory its pattern and instrument pointers lead into. Read-only while the
// module plays. Not copied: the header points into the object's own memory.
class Song : public SongHeader {
 public:
  Song() { Reset(); }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;

  // Empties the model: header defaults, no patterns, no instruments, memory released.
  void Reset();

  // Packs one row of 32 cells onto the end of the pattern memory, raising
  // used_channels and pattern_bytes, and resets the cells to empty. Returns
  // false when the pattern memory bound would be passed (load result 3).
  // The cells from `channels` on are empty already (a loader that fills
  // fewer channels says so and saves looking at the rest).
  bool PackRow(Row& cells, int channels = kMaxChannels);
  // Starts pattern `pattern` at the current end of the pattern memory.
  // Returns false when the pattern memory is full.
  bool BeginPattern(int pattern);
  // Marks pattern `pattern` empty (null pointer).
  void SetPatternEmpty(int pattern);
  // Fixes the pattern pointers once all patterns are packed and trims the memory.
  void FinishPatterns();

  // Unpacks row `row` of pattern `pattern` into cells 0..used_channels-1 (the
  // rest are left as they are). A null pattern gives empty cells.
  void FetchPatternRow(int pattern, int row, Row& cells) const;
  // The same for the pattern at order position `order` (0-based).
  void FetchRow(int order, int row, Row& cells) const;

  // Adds an instrument record (index = instrument_count, counted in
  // record_bytes). Returns null when the record memory bound would be passed.
  InstrumentRecord* AddInstrument(InstrumentKind kind, uint8_t sample_count);
  // Instrument by index, or null when not below instrument_count.
  const InstrumentRecord* Instrument(int index) const;

 private:
  void ClosePattern();

  // Packed patterns, back to back. While loading, a pattern is known by its
  // offset (the vector may still grow); FinishPatterns turns offsets into the
  // header's pointers once the memory no longer moves.
  std::vector<uint8_t> pattern_memory_;
  std::array<uint32_t, kMaxPatterns> pattern_offset_{};
  std::array<uint32_t, kMaxPatterns> pattern_end_{};  // one past the pattern's last row
  int open_pattern_ = -1;
  // Instrument records: reserved once, so pointers into them stay valid.
  std::vector<InstrumentRecord> record_memory_;
};

// Bounds of the engine's module memory (host heap): a module beyond them
// loads with result 3.
constexpr uint32_t kPatternMemoryBytes = 16u * 1024 * 1024;
constexpr uint32_t kRecordMemoryBytes = 1u * 1024 * 1024;

// Copies a name of up to `length` bytes into a zero-terminated field, cut at
// the field's size and at the first zero byte.
template <size_t N>
void CopyName(std::array<char, N>& field, const uint8_t* source, size_t length) {
  field.fill(0);
  for (size_t i = 0; i < length && i + 1 < N && source[i] != 0; ++i)
    field[i] = static_cast<char>(source[i]);
}

// C4speed[i] = round(8363 x 2^((i - 128) / 1536)): the rate of a sample's C-4
// for finetunes in 1/128 semitone steps around 128 (the loaders, and the
// effects that set a finetune).
uint16_t C4Speed(uint8_t index);
// 0x20AB000 div c4_speed (a speed of 0 divides by 1).
uint32_t PeriodFactor(uint32_t c4_speed);

}  // namespace engine
