// FastTracker 2 extended modules: a header with the order list, packed
// patterns of any row count, and instruments with key maps, envelopes,
// auto-vibrato and delta-coded 8- or 16-bit samples. Values are little-endian.
#include <algorithm>
#include <vector>

#include "engine/loader.h"

namespace engine {

namespace {

// Loads a module in one forward pass over the reader. LoadXm checks the header, fills the song
// from it, and seeks to the patterns. ReadPatterns then leaves the reader at the first instrument,
// and ReadInstrument takes each one in turn, finding card room for its samples before uploading
// their data. No offset to a later block is stored, so even data that is not kept must be read or
// skipped exactly. Pattern data and sample blocks pass through the same ReadBuffer, so its
// contents last only until the next read.
constexpr uint16_t kXmMinimumVersion = 0x0104;
constexpr uint32_t kXmOrdersOffset = 80;
constexpr uint32_t kXmPatternHeaderBytes = 9;
constexpr int kXmMaxRows = 256;
constexpr uint32_t kXmInstrumentBytes = 243;  // through the fadeout word
constexpr uint32_t kXmSampleHeaderBytes = 40;
constexpr uint8_t kXmKeyOffNote = 97;

// Reads fixed offsets without checking them; LoadXm has already made sure that the header holds 80
// bytes plus the capped order list.
void FillXmHeader(std::span<const uint8_t> header, Song& song) {
  song.module_kind = ModuleKind::kXm;
  song.initial_global_volume = 64;
  song.min_period = 4;
  song.max_period = 27392;
  song.default_panning = 1;
  song.fast_volume_slides = 0;
  song.porta_keeps_sample = 1;
  song.offset_past_end_cuts = 1;
  song.tempo_formula = 0;
  SetAmigaPans(song);
  CopyName(song.title, &header[17], 20);
  song.order_count = std::min<uint16_t>(Le16(&header[64]), kMaxOrders);
  song.restart_order = Le16(&header[66]);
  song.declared_channels = Le16(&header[68]);
  song.declared_patterns = Le16(&header[70]);
  song.linear_frequencies = Le16(&header[74]) & 1;
  song.initial_speed = header[76];
  song.initial_tempo = header[78];
  std::copy_n(&header[kXmOrdersOffset], song.order_count, song.orders.begin());
  // A song without orders plays pattern 0; a restart past the end restarts at 0.
  if (song.order_count == 0) {
    song.order_count = 1;
    song.orders[0] = 0;
  }
  if (song.restart_order >= song.order_count) song.restart_order = 0;
  // The highest order number decides the count, not the header's declared patterns: orders 0, 3, 1
  // give 4. The range is never empty because order_count is at least 1 by now.
  song.pattern_count =
      *std::max_element(song.orders.begin(), song.orders.begin() + song.order_count) + 1;
}

// Converts `rows` rows of packed cells and packs them; cells of channels
// past the engine's 32 are read and dropped, data that runs out leaves the
// rest of the pattern empty.
uint8_t ConvertPattern(const uint8_t* data, uint32_t bytes, int rows, Song& song) {
  Row row;
  uint32_t position = 0;
  // Past the end it yields 0, so a cell cut off in the middle gets zeros for its remaining fields.
  auto next = [&]() -> uint8_t { return position < bytes ? data[position++] : 0; };
  for (int line = 0; line < rows; ++line) {
    for (int channel = 0; channel < song.declared_channels && position < bytes; ++channel) {
      uint8_t fields[5] = {};
      const uint8_t first = next();
      // With the high bit set, the low five bits tell which fields follow: 0x83 is followed by a
      // note and an instrument, and 0x80 alone is an empty cell. Without it, the byte is itself
      // the note and four more bytes follow.
      if (first & 0x80) {
        for (int field = 0; field < 5; ++field) {
          if (first & (1 << field)) fields[field] = next();
        }
      } else {
        fields[0] = first;
        for (int field = 1; field < 5; ++field) fields[field] = next();
      }
      // The cell has been decoded by now even when its channel is dropped, which keeps position in
      // step for the next row.
      if (channel < kMaxChannels)
        row[channel] = ConvertXmCell(fields[0], fields[1], fields[2], fields[3], fields[4]);
    }
    if (!song.PackRow(row, song.declared_channels)) return kLoadOutOfMemory;
  }
  return kLoadOk;
}

// Walks all declared patterns, including those past kMaxPatterns or unused by the orders, because
// the first instrument starts where the last pattern ends.
uint8_t ReadPatterns(ModuleReader& reader, Song& song) {
  song.used_channels = 0;
  for (int pattern = 0; pattern < song.declared_patterns; ++pattern) {
    uint8_t head[kXmPatternHeaderBytes];
    if (!reader.Read(head, sizeof head)) return kLoadCorrupted;
    const uint32_t header_bytes = Le32(head);
    // A size below 9 would make the subtraction in the next step wrap to a huge skip.
    if (header_bytes < kXmPatternHeaderBytes) return kLoadCorrupted;
    if (!reader.Skip(header_bytes - kXmPatternHeaderBytes)) return kLoadCorrupted;
    const uint16_t row_count = Le16(head + 5);
    const int rows = row_count == 0 ? 64 : std::min<int>(row_count, kXmMaxRows);
    const uint16_t packed_bytes = Le16(head + 7);
    const bool stored = pattern < kMaxPatterns;
    // Stored less one so that 256 rows fit in a byte: 64 becomes 63 and 256 becomes 255.
    if (stored) song.pattern_rows[pattern] = static_cast<uint8_t>(rows - 1);
    if (packed_bytes == 0) {
      if (stored) song.SetPatternEmpty(pattern);
      continue;
    }
    if (!reader.Read(ReadBuffer(), packed_bytes)) return kLoadCorrupted;
    // Tested only after the read, so the reader has moved past the data of a pattern that is not
    // converted.
    if (!stored || pattern >= song.pattern_count) continue;
    if (!song.BeginPattern(pattern)) return kLoadOutOfMemory;
    if (const uint8_t result = ConvertPattern(ReadBuffer(), packed_bytes, rows, song);
        result != kLoadOk)
      return result;
  }
  song.FinishPatterns();
  return kLoadOk;
}

// An envelope as stored, made safe to play: at most 12 points with rising
// ticks, values 0..64, point numbers inside the table, a loop that runs forward.
Envelope ReadEnvelope(const uint8_t* points, uint8_t count, const uint8_t* markers, uint8_t type) {
  // Each point takes four bytes, a tick word and then a value word. A tick below its predecessor
  // is raised to it, so 0, 20, 10 becomes 0, 20, 20; equal neighbours are therefore possible.
  Envelope envelope;
  envelope.flags = type & (kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop);
  envelope.point_count = std::min<uint8_t>(count, kEnvelopePoints);
  if (envelope.point_count == 0) envelope.flags = 0;
  uint16_t previous_tick = 0;
  for (int point = 0; point < envelope.point_count; ++point) {
    const uint16_t tick = std::max(Le16(points + 4 * point), previous_tick);
    envelope.ticks[point] = tick;
    envelope.values[point] =
        static_cast<uint8_t>(std::min<uint16_t>(Le16(points + 4 * point + 2), 64));
    previous_tick = tick;
  }
  envelope.sustain_point = std::min<uint8_t>(markers[0], kEnvelopePoints - 1);
  envelope.loop_start_point = std::min<uint8_t>(markers[1], kEnvelopePoints - 1);
  envelope.loop_end_point = std::min<uint8_t>(markers[2], kEnvelopePoints - 1);
  // Start and end on the same point still count as a loop; only a reversed pair turns it off.
  if (envelope.loop_start_point > envelope.loop_end_point) envelope.flags &= ~kEnvelopeLoop;
  return envelope;
}

// Offsets count from the start of the instrument, its size field included. Bytes that a short
// header lacks read as 0, since ReadInstrument clears the array first.
void ReadExtension(const uint8_t* field, uint8_t kept_samples, XmExtension& extension) {
  for (int note = 0; note < kXmNotes; ++note) {
    const uint8_t sample = field[33 + note];
    // A note mapped to a sample that was not kept gets no sample, so the map never indexes past
    // the instrument's records.
    extension.key_map[note] = sample < kept_samples ? sample : kInstrumentNone;
  }
  extension.volume_envelope = ReadEnvelope(field + 129, field[225], field + 227, field[233]);
  extension.panning_envelope = ReadEnvelope(field + 177, field[226], field + 230, field[234]);
  extension.vibrato_type = field[235] & 3;
  extension.vibrato_sweep = field[236];
  extension.vibrato_depth = field[237];
  extension.vibrato_rate = field[238];
  extension.fadeout_speed = Le16(field + 239);
}

// Lengths and loop points are in bytes for 16-bit samples too. Fills the record as the file
// describes it; PlaceSampleXm may afterwards halve these values or mark the sample silenced.
void ReadSampleHeader(const uint8_t* field, SampleRecord& sample) {
  const bool wide = field[14] & 0x10;
  const uint32_t unit_mask = wide ? ~1u : ~0u;  // 16-bit data is whole values
  sample.length = Le32(field) & unit_mask;
  sample.loop_start = Le32(field + 4) & unit_mask;
  const uint32_t loop_length = Le32(field + 8) & unit_mask;
  sample.volume = std::min<uint8_t>(field[12], 64);
  // Moves the signed finetune from -128..127 to 0..255, so a finetune of 0 is passed as 128.
  sample.c4_speed = C4Speed(static_cast<uint8_t>(static_cast<int8_t>(field[13]) + 128));
  sample.period_factor = PeriodFactor(sample.c4_speed);
  // Loop type 3 plays as ping-pong.
  const uint8_t loop_type = field[14] & 3;
  const bool loops = loop_type != 0 && loop_length != 0 && sample.loop_start < sample.length;
  sample.loop_type = loops ? std::min<uint8_t>(loop_type, 2) : 0;
  if (!loops) sample.loop_start = 0;
  sample.sample_bits = wide ? 1 : 0;
  sample.panning = field[15];
  // The range is eight octaves down to just under eight up, so the octave, -8..7, fits a signed
  // nibble.
  const int relative = std::clamp<int>(static_cast<int8_t>(field[16]), -96, 95);
  // Rounds down rather than toward zero, which keeps the semitone in 0..11. A relative note of -1
  // gives octave -1 and semitone 11, stored as 0xFB; 14 gives 1 and 2, stored as 0x12.
  const int octave = relative >= 0 ? relative / 12 : -((11 - relative) / 12);
  const int semitone = relative - octave * 12;
  sample.relative_note = static_cast<uint8_t>((octave & 0x0F) << 4 | semitone);
  sample.silenced = 0;
  CopyName(sample.name, field + 18, 22);
  // Added in 64 bits so that a huge loop length cannot wrap. Playing stops at the loop's end, or
  // at the sample's end if that comes first: start 200 and loop length 900 in a 1000-byte sample
  // give 1000.
  const uint64_t loop_end = uint64_t{sample.loop_start} + loop_length;
  sample.end =
      loops ? static_cast<uint32_t>(std::min<uint64_t>(sample.length, loop_end)) : sample.length;
}

// Reads one sample's delta-coded data block by block and uploads it.
uint8_t ReadSampleData(ModuleReader& reader, const SampleRecord& sample, uint32_t file_bytes) {
  // Both 1 and 2 mean that the file holds 16-bit values; 2 marks a sample that placement reduced
  // to its high bytes.
  const bool wide_data = sample.sample_bits != 0;
  uint8_t sum8 = 0;
  uint16_t sum16 = 0;  // running sums wrap as the tracker's do
  // The sums live outside the loop because each block continues the deltas of the one before.
  // Offsets count file bytes, and a sample without card room is still read through to reach the
  // next one.
  for (uint32_t offset = 0; offset < file_bytes; offset += kReadBufferBytes) {
    const uint32_t block = std::min(file_bytes - offset, kReadBufferBytes);
    uint8_t* data = ReadBuffer();
    if (!reader.Read(data, block)) return kLoadCorrupted;
    if (!wide_data) {
      for (uint32_t i = 0; i < block; ++i) data[i] = sum8 = static_cast<uint8_t>(sum8 + data[i]);
      UploadSamplePart(sample, offset, block, SampleFormat::kSigned8);
      continue;
    }
    // Pairs must not straddle blocks, so this relies on an even kReadBufferBytes. The odd last
    // byte of a 16-bit sample is read but not decoded.
    for (uint32_t i = 0; i < block / 2; ++i) {
      sum16 = static_cast<uint16_t>(sum16 + Le16(data + 2 * i));
      // Written back low byte first, as UploadWideSamplePart expects when it picks every second
      // byte. Deltas 0x0100 and 0x0200 become 0x0100 and 0x0300, kept as 01 and 03 in an 8-bit
      // copy.
      data[2 * i] = static_cast<uint8_t>(sum16);
      data[2 * i + 1] = static_cast<uint8_t>(sum16 >> 8);
    }
    UploadWideSamplePart(sample, offset, block);
  }
  return kLoadOk;
}

uint8_t ReadInstrument(ModuleReader& reader, bool dma, Song& song) {
  uint8_t field[kXmInstrumentBytes] = {};
  uint8_t size_field[4];
  if (!reader.Read(size_field, 4)) return kLoadCorrupted;
  // The size includes its own four bytes, so a smaller value is raised to 4 to keep the
  // subtractions below from wrapping. A size of 263 reads 239 bytes and skips 20; a size of 33
  // reads 29 and skips none.
  const uint32_t header_bytes = std::max<uint32_t>(Le32(size_field), 4);
  const uint32_t kept_bytes = std::min(header_bytes, kXmInstrumentBytes) - 4;
  if (!reader.Read(field + 4, kept_bytes) || !reader.Skip(header_bytes - 4 - kept_bytes))
    return kLoadCorrupted;

  const uint16_t sample_count = header_bytes >= 29 ? Le16(field + 27) : 0;
  const uint8_t kept_samples =
      static_cast<uint8_t>(std::min<int>(sample_count, kMaxSamplesPerInstrument));
  // Added even without samples, so that the instrument numbers in the pattern cells keep matching.
  InstrumentRecord* instrument = song.AddInstrument(InstrumentKind::kXm, kept_samples);
  if (instrument == nullptr) return kLoadOutOfMemory;
  CopyName(instrument->name, field + 4, 22);
  if (sample_count == 0) return kLoadOk;
  ReadExtension(field, kept_samples, instrument->extension);

  // Some writers leave the sample header size 0; the headers are 40 bytes then.
  uint32_t sample_header_bytes = header_bytes >= 33 ? Le32(field + 29) : 0;
  if (sample_header_bytes == 0) sample_header_bytes = kXmSampleHeaderBytes;
  // All sample headers come before the first sample's data, so the sizes are collected here. The
  // records cannot supply them later: their lengths may have been made even or halved.
  std::vector<uint32_t> file_bytes(sample_count);
  for (int index = 0; index < sample_count; ++index) {
    uint8_t sample_field[kXmSampleHeaderBytes] = {};
    const uint32_t read_bytes = std::min(sample_header_bytes, kXmSampleHeaderBytes);
    if (!reader.Read(sample_field, read_bytes) || !reader.Skip(sample_header_bytes - read_bytes))
      return kLoadCorrupted;
    // The data takes the header's length in the file, also an odd one of a 16-bit sample.
    file_bytes[index] = Le32(sample_field);
    if (index >= kept_samples) continue;
    SampleRecord& sample = instrument->samples[index];
    ReadSampleHeader(sample_field, sample);
    // Runs before any of this instrument's data is read, as the upload needs the final address and
    // sample_bits. bank_used carries the fill on from one instrument to the next.
    PlaceSampleXm(sample, dma, song.bank_used);
  }
  for (int index = 0; index < sample_count; ++index) {
    if (index >= kept_samples) {
      if (!reader.Skip(file_bytes[index])) return kLoadCorrupted;
      continue;
    }
    if (const uint8_t result =
            ReadSampleData(reader, instrument->samples[index], file_bytes[index]);
        result != kLoadOk) {
      return result;
    }
  }
  return kLoadOk;
}

}  // namespace

Cell ConvertXmCell(uint8_t note, uint8_t instrument, uint8_t volume, uint8_t effect,
                   uint8_t parameter) {
  Cell cell;
  if (note == kXmKeyOffNote) {
    cell.note = kNoteKeyOff;
  } else if (note >= 1 && note <= 96) {
    // Octave in the high nibble, semitone in the low one: note 50 is 49 semitones up, which gives
    // 0x41.
    cell.note = static_cast<uint8_t>(((note - 1) / 12) << 4 | (note - 1) % 12);
  }
  cell.instrument = instrument == 0 ? kInstrumentNone : instrument - 1;
  // The volume column less 0x10: 0..0x40 set volume, 0x50.. the commands.
  if (volume >= 0x10 && volume <= 0x50) {
    // 0x10 becomes 0 and 0x50 becomes 64. Bytes 0x51..0x5F match neither branch and leave the
    // cell's default.
    cell.volume = volume - 0x10;
  } else if (volume >= 0x60) {
    cell.volume = volume - 0x10;
  }
  const uint8_t x = parameter >> 4;
  const uint8_t y = parameter & 0x0F;
  auto set = [&](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  // Effects past F are letters: G is 16, H 17 and so on.
  constexpr auto letter = [](char c) { return static_cast<uint8_t>(c - 'A' + 10); };
  switch (effect) {
    case 0x0:
      if (parameter != 0) set(kEffectArpeggio, parameter);
      break;
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB: set(kProTrackerEffects[effect], parameter); break;
    case 0xC:
      // Uses the volume column when it is free, leaving the effect slot empty. This depends on the
      // column having been decoded above.
      if (cell.volume == kVolumeNone) {
        cell.volume = std::min<uint8_t>(parameter, 64);
      } else {
        set(kEffectSetVolume, std::min<uint8_t>(parameter, 64));
      }
      break;
    // The parameter is read as two decimal digits, so 0x12 means row 12.
    case 0xD: set(kEffectPatternBreak, static_cast<uint8_t>(x * 10 + y)); break;
    // The high nibble selects the subcommand and the low one is its value. Panning spreads 0..15
    // over 0..255, so E8F gives 255.
    case 0xE:
      // E8x has no meaning of its own in the format; it plays as coarse panning.
      set(kProTrackerSubcommands[x], x == 0x8 ? static_cast<uint8_t>(y * 17) : y);
      break;
    case 0xF: set(SpeedOrTempo(parameter), parameter); break;
    case letter('G'): set(kEffectSetGlobalVolume, parameter); break;
    case letter('H'): set(kEffectGlobalVolumeSlide, parameter); break;
    // Replaces whatever note the cell had, and the parameter is dropped.
    case letter('K'): cell.note = kNoteKeyOff; break;
    case letter('L'): set(kEffectSetEnvelopePosition, parameter); break;
    case letter('P'): set(kEffectPanningSlide, parameter); break;
    case letter('R'): set(kEffectRetrigger, parameter); break;
    case letter('T'): set(kEffectTremor, parameter); break;
    case letter('X'):  // extra fine portamento
      if (x == 1) set(kEffectExtraFinePortaUp, y);
      if (x == 2) set(kEffectExtraFinePortaDown, y);
      break;
    default: break;
  }
  return cell;
}

// Returns kLoadOk or the first failure's code; after a failure past the header checks, the song
// stays partly filled.
uint8_t LoadXm(ModuleReader& reader, std::span<const uint8_t> header, Song& song) {
  if (header.size() < kXmOrdersOffset) return kLoadCorrupted;
  if (Le16(&header[58]) < kXmMinimumVersion) return kLoadUnknownVersion;
  // Capped exactly as in FillXmHeader, so the size check covers the order bytes copied there.
  const uint16_t song_length = std::min<uint16_t>(Le16(&header[64]), kMaxOrders);
  if (header.size() < kXmOrdersOffset + song_length) return kLoadCorrupted;
  FillXmHeader(header, song);
  const uint16_t instruments_in_file = Le16(&header[72]);

  // The stored header size counts from byte 60, so 276 puts the patterns at 336. The 64-bit sum
  // keeps a huge size from wrapping to a small offset.
  const uint64_t patterns_offset = 60 + uint64_t{Le32(&header[60])};
  if (patterns_offset > 0x7FFFFFFF || !reader.Seek(static_cast<uint32_t>(patterns_offset)))
    return kLoadCorrupted;
  if (const uint8_t result = ReadPatterns(reader, song); result != kLoadOk) return result;
  // Has to wait for ReadPatterns, which settles used_channels, and comes before the first sample
  // upload.
  ResetCard(song.used_channels);
  const bool dma = UploadByDma();
  const int kept_instruments = std::min<int>(instruments_in_file, kMaxInstruments);
  for (int index = 0; index < kept_instruments; ++index) {
    if (const uint8_t result = ReadInstrument(reader, dma, song); result != kLoadOk) return result;
  }
  song.module_size += reader.position();
  return kLoadOk;
}

}  // namespace engine
