// Scream Tracker 3 modules: a header with channel settings, orders and
// parapointers (file offset / 16) to instrument headers and packed patterns,
// then unsigned sample data. Only enabled sample channels become output
// channels. Values are little-endian.
#include <algorithm>
#include <vector>

#include "engine/loader.h"

namespace engine {

namespace {

constexpr uint32_t kS3mHeadBytes = 96;
constexpr uint32_t kS3mInstrumentBytes = 76;
constexpr int kS3mRows = 64;
constexpr int kS3mChannels = 32;
// 64 rows of 32 full entries: no valid packed pattern is longer.
constexpr uint32_t kS3mMaxPatternBytes = 12352;
constexpr uint8_t kS3mOrderSkip = 254;
constexpr uint8_t kS3mOrderEnd = 255;

struct S3mSampleSource {
  InstrumentRecord* instrument = nullptr;
  uint32_t data_offset = 0;
  uint32_t file_bytes = 0;  // bytes of data to read (16-bit: twice the length)
};

// Output channel per S3M channel, -1 for channels that are not played.
using ChannelMap = std::array<int, kS3mChannels>;

ChannelMap MapChannels(const uint8_t* settings, bool stereo, Song& song) {
  ChannelMap map;
  map.fill(-1);
  int next = 0;
  for (int channel = 0; channel < kS3mChannels; ++channel) {
    const uint8_t setting = settings[channel];
    if (setting & 0x80 || setting & 0x10) continue;
    song.channel_pan[next] = !stereo ? kPanCentre : (setting <= 7 ? kPanLeft : kPanRight);
    map[channel] = next++;
  }
  song.declared_channels = static_cast<uint16_t>(next);
  return map;
}

void FillS3mHeader(std::span<const uint8_t> header, Song& song) {
  song.module_kind = ModuleKind::kS3m;
  song.restart_order = 0;
  song.linear_frequencies = 0;
  song.porta_keeps_sample = 0;
  song.offset_past_end_cuts = 0;
  song.tempo_formula = 1;
  CopyName(song.title, header.data(), kNameBytes);
  song.pattern_rows.fill(kS3mRows - 1);
  const uint16_t flags = Le16(&header[38]);
  const uint16_t version = Le16(&header[40]);
  song.initial_global_volume = std::min<uint8_t>(header[48], 64);
  song.initial_speed = header[49];
  song.initial_tempo = header[50] <= 32 ? 127 : header[50];
  song.default_panning = header[51] >> 7;
  const bool amiga_limits = flags & 0x10;
  song.min_period = amiga_limits ? 453 : 4;
  song.max_period = amiga_limits ? 3424 : 27392;
  song.fast_volume_slides = (flags & 0x40) || version == 0x1300;
}

void ReadOrders(const uint8_t* orders, int count, Song& song) {
  song.order_count = 0;
  int highest = -1;
  for (int index = 0;
       index < count && orders[index] != kS3mOrderEnd && song.order_count < kMaxOrders; ++index) {
    if (orders[index] == kS3mOrderSkip) continue;
    song.orders[song.order_count++] = orders[index];
    highest = std::max<int>(highest, orders[index]);
  }
  // A song without orders plays pattern 0.
  if (song.order_count == 0) {
    song.order_count = 1;
    song.orders[0] = 0;
    highest = 0;
  }
  song.pattern_count = static_cast<uint16_t>(highest + 1);
}

uint8_t ReadInstruments(ModuleReader& reader, const uint8_t* pointers, int count,
                        std::vector<S3mSampleSource>& sources, Song& song) {
  uint8_t field[kS3mInstrumentBytes];
  for (int index = 0; index < count; ++index) {
    if (!reader.Seek(uint32_t{Le16(pointers + 2 * index)} * 16) ||
        !reader.Read(field, sizeof field)) {
      return kLoadCorrupted;
    }
    const bool has_sample = field[0] == 1;
    InstrumentRecord* instrument = song.AddInstrument(InstrumentKind::kPlain, has_sample ? 1 : 0);
    if (instrument == nullptr) return kLoadOutOfMemory;
    CopyName(instrument->name, field + 48, kNameBytes);
    if (!has_sample) continue;

    // Lengths and loop points count sample values; 16-bit samples are kept
    // as 16-bit in bytes, stereo ones play their first (left) half.
    SampleRecord& sample = instrument->samples[0];
    const uint8_t flags = field[31];
    const bool wide = flags & 0x04;
    const uint32_t bytes_per_value = wide ? 2 : 1;
    const uint32_t length = std::min<uint32_t>(Le32(field + 16), kCardBanks * kCardBankBytes);
    const uint32_t loop_start = Le32(field + 20);
    const uint32_t loop_end = std::min(Le32(field + 24), length);
    const uint32_t c2_speed = Le32(field + 32);
    sample.sample_bits = wide ? 1 : 0;
    sample.length = length * bytes_per_value;
    sample.volume = std::min<uint8_t>(field[28], 64);
    sample.c4_speed = static_cast<uint16_t>(std::min<uint32_t>(c2_speed, 0xFFFF));
    sample.period_factor = PeriodFactor(c2_speed);
    const bool loops = (flags & 0x01) && loop_start < loop_end;
    sample.loop_type = loops ? 1 : 0;
    sample.loop_start = loops ? loop_start * bytes_per_value : 0;
    sample.end = (loops ? loop_end : length) * bytes_per_value;
    const uint32_t data_paragraph = uint32_t{field[13]} << 16 | Le16(field + 14);
    sources.push_back({instrument, data_paragraph * 16, sample.length});
  }
  return kLoadOk;
}

// Decodes one packed pattern of 64 rows and packs it; data that runs out
// leaves the remaining rows empty.
uint8_t ConvertPattern(const uint8_t* data, uint32_t bytes, const ChannelMap& map,
                       S3mCommandMemory& memory, Song& song) {
  Row row;
  std::array<uint8_t, kMaxChannels> command{};
  std::array<uint8_t, kMaxChannels> info{};
  uint32_t position = 0;
  for (int line = 0; line < kS3mRows; ++line) {
    while (position < bytes && data[position] != 0) {
      const uint8_t what = data[position++];
      const uint32_t entry_bytes =
          (what & 0x20 ? 2 : 0) + (what & 0x40 ? 1 : 0) + (what & 0x80 ? 2 : 0);
      if (position + entry_bytes > bytes) {
        position = bytes;
        break;
      }
      const int channel = map[what & 0x1F];
      const uint8_t* entry = data + position;
      position += entry_bytes;
      if (channel < 0) continue;
      Cell& cell = row[channel];
      if (what & 0x20) {
        const uint8_t note = *entry++;
        const uint8_t instrument = *entry++;
        const bool valid_note = note >= kNoteKeyOff || ((note & 0x0F) < 12 && (note >> 4) <= 9);
        cell.note = valid_note ? note : kNoteNone;
        cell.instrument = instrument == 0 ? kInstrumentNone : instrument - 1;
      }
      if (what & 0x40) {
        const uint8_t volume = *entry++;
        cell.volume = volume == kVolumeNone ? kVolumeNone : std::min<uint8_t>(volume, 64);
      }
      if (what & 0x80) {
        command[channel] = entry[0];
        info[channel] = entry[1];
      }
    }
    if (position < bytes) ++position;  // row end
    for (int channel = 0; channel < kMaxChannels; ++channel) {
      if (command[channel] != 0)
        ConvertS3mCommand(command[channel], info[channel], channel, memory, row[channel]);
      command[channel] = 0;
      info[channel] = 0;
    }
    if (!song.PackRow(row)) return kLoadOutOfMemory;
  }
  return kLoadOk;
}

uint8_t ReadPatterns(ModuleReader& reader, const uint8_t* pointers, int count,
                     const ChannelMap& map, Song& song) {
  S3mCommandMemory memory;
  song.used_channels = 0;
  for (int pattern = 0; pattern < count; ++pattern) {
    const uint32_t offset = uint32_t{Le16(pointers + 2 * pattern)} * 16;
    if (offset == 0) {
      song.SetPatternEmpty(pattern);
      continue;
    }
    uint8_t length_field[2];
    if (!reader.Seek(offset) || !reader.Read(length_field, 2)) return kLoadCorrupted;
    const uint16_t length = Le16(length_field);
    if (length > kS3mMaxPatternBytes) {
      song.SetPatternEmpty(pattern);
      continue;
    }
    // Writers disagree on whether the length counts its own two bytes, and
    // some give too little: take what the file has up to the longest pattern.
    const uint32_t got = reader.ReadSome(ReadBuffer(), kS3mMaxPatternBytes);
    if (reader.failed() || got + 2 < length) return kLoadCorrupted;
    if (!song.BeginPattern(pattern)) return kLoadOutOfMemory;
    if (const uint8_t result = ConvertPattern(ReadBuffer(), got, map, memory, song);
        result != kLoadOk)
      return result;
  }
  song.FinishPatterns();
  return kLoadOk;
}

uint8_t ReadSamples(ModuleReader& reader, const std::vector<S3mSampleSource>& sources, Song& song) {
  const bool dma = UploadByDma();
  for (const S3mSampleSource& source : sources) {
    SampleRecord& sample = source.instrument->samples[0];
    PlaceSamplePacked(sample, dma, song.bank_used);
    if (source.file_bytes == 0) continue;
    if (!reader.Seek(source.data_offset)) return kLoadCorrupted;
    const bool wide_data = sample.sample_bits != 0;
    for (uint32_t offset = 0; offset < source.file_bytes; offset += kReadBufferBytes) {
      const uint32_t block = std::min(source.file_bytes - offset, kReadBufferBytes);
      if (!reader.Read(ReadBuffer(), block)) return kLoadCorrupted;
      if (!wide_data) {
        UploadSamplePart(sample, offset, block, SampleFormat::kUnsigned8);
        continue;
      }
      // Unsigned 16-bit values become signed by flipping the high byte's top bit.
      uint8_t* data = ReadBuffer();
      for (uint32_t i = 1; i < block; i += 2) data[i] ^= 0x80;
      UploadWideSamplePart(sample, offset, block);
    }
  }
  return kLoadOk;
}

// --- commands ---------------------------------------------------------------

// A command's own conversion, after the cell took the table's effect with the
// info byte as parameter; `last` is the channel's last non-zero info byte.
using S3mConversion = void (*)(uint8_t info, uint8_t last, Cell& cell);

// C: the break row is written in decimal digits.
void DecimalRow(uint8_t info, uint8_t, Cell& cell) {
  cell.parameter = static_cast<uint8_t>((info >> 4) * 10 + (info & 0x0F));
}

// D: a volume slide, or a fine one when one nibble of the remembered info is F.
void VolumeSlides(uint8_t info, uint8_t last, Cell& cell) {
  const bool fine_up = (last & 0x0F) == 0x0F && last != 0x0F;
  const bool fine_down = (last & 0xF0) == 0xF0 && last != 0xF0;
  if (last == 0xF0 || last == 0x0F || (!fine_up && !fine_down)) {
    cell.parameter = (info & 0x0F) != 0 ? info & 0x0F : info;
  } else if (fine_up) {
    cell.effect = kEffectFineVolumeUp;
    cell.parameter = info >> 4;
  } else {
    cell.effect = kEffectFineVolumeDown;
    cell.parameter = info & 0x0F;
  }
}

// E and F: a remembered info from E0 is an extra fine slide, from F0 a fine one.
void Portamento(uint8_t info, uint8_t last, Cell& cell) {
  const bool down = cell.effect == kEffectPortaDown;
  if (last <= 0xDF) return;
  if (last <= 0xEF) {
    cell.effect = down ? kEffectExtraFinePortaDown : kEffectExtraFinePortaUp;
  } else {
    cell.effect = down ? kEffectFinePortaDown : kEffectFinePortaUp;
  }
  cell.parameter = info & 0x0F;
}

// H: no depth, no vibrato parameter (the memory's is used).
void VibratoDepth(uint8_t info, uint8_t, Cell& cell) {
  if ((info & 0x0F) == 0) cell.parameter = 0;
}

// X: 0..80h from left to right, A4h surround (played as the centre).
void PanningX(uint8_t info, uint8_t, Cell& cell) {
  if (info == 0xA4) {
    cell.parameter = 127;
  } else if (info <= 0x80) {
    cell.parameter = static_cast<uint8_t>((info * 510) >> 8);
  } else {
    cell.effect = kEffectNone;
    cell.parameter = 0;
  }
}

// Z: 0..15 from left to right.
void PanningZ(uint8_t info, uint8_t, Cell& cell) {
  cell.parameter = static_cast<uint8_t>(std::min<uint8_t>(info, 15) * 17);
}

// S subcommands by the high nibble of the info (or of the remembered info).
constexpr std::array<EffectCode, 16> kS3mSubcommands = {
    kEffectSetFilter,       kEffectGlissando, kEffectSetFinetune,  kEffectVibratoWaveform,
    kEffectTremoloWaveform, kEffectNone,      kEffectNone,         kEffectNone,
    kEffectSetPanning,      kEffectNone,      kEffectNone,         kEffectPatternLoop,
    kEffectNoteCut,         kEffectNoteDelay, kEffectPatternDelay, kEffectFunkRepeat};

void Subcommand(uint8_t info, uint8_t last, Cell& cell) {
  const uint8_t value = info != 0 ? info : last;
  const uint8_t sub = value >> 4;
  const uint8_t low = value & 0x0F;
  cell.effect = kS3mSubcommands[sub];
  cell.parameter = cell.effect != kEffectNone ? low : 0;
  if (cell.effect == kEffectSetPanning) cell.parameter = static_cast<uint8_t>(low * 17);
  if (cell.effect == kEffectPatternLoop) cell.parameter = low | kSongWideLoop;  // SBx
}

struct S3mCommand {
  EffectCode effect = kEffectNone;
  S3mConversion convert = nullptr;
};

// Commands by letter index (A = 1); the letters left out are not played.
constexpr std::array<S3mCommand, 27> kS3mCommands = [] {
  std::array<S3mCommand, 27> table{};
  auto letter = [&table](char c) -> S3mCommand& { return table[c - 'A' + 1]; };
  letter('A') = {kEffectSetSpeed};
  letter('B') = {kEffectPositionJump};
  letter('C') = {kEffectPatternBreak, DecimalRow};
  letter('D') = {kEffectVolumeSlide, VolumeSlides};
  letter('E') = {kEffectPortaDown, Portamento};
  letter('F') = {kEffectPortaUp, Portamento};
  letter('G') = {kEffectTonePorta};
  letter('H') = {kEffectVibrato, VibratoDepth};
  letter('I') = {kEffectTremor};
  letter('J') = {kEffectArpeggio};
  letter('K') = {kEffectVibratoVolumeSlide};
  letter('L') = {kEffectTonePortaVolumeSlide};
  letter('O') = {kEffectSampleOffset};
  letter('Q') = {kEffectRetrigger};
  letter('R') = {kEffectTremolo};
  letter('S') = {kEffectNone, Subcommand};
  letter('T') = {kEffectSetTempo};
  letter('U') = {kEffectFineVibrato};
  letter('V') = {kEffectSetGlobalVolume};
  letter('X') = {kEffectSetPanning, PanningX};
  letter('Z') = {kEffectSetPanning, PanningZ};
  return table;
}();

}  // namespace

void ConvertS3mCommand(uint8_t command, uint8_t info, int channel, S3mCommandMemory& memory,
                       Cell& cell) {
  uint8_t& last = memory.last_info[channel];
  if (info != 0) last = info;
  const S3mCommand entry = command < kS3mCommands.size() ? kS3mCommands[command] : S3mCommand{};
  cell.effect = entry.effect;
  cell.parameter = entry.effect != kEffectNone ? info : 0;
  if (entry.convert != nullptr) entry.convert(info, last, cell);
}

uint8_t LoadS3m(ModuleReader& reader, std::span<const uint8_t> header, Song& song) {
  if (header.size() < kS3mHeadBytes) return kLoadCorrupted;
  FillS3mHeader(header, song);
  const uint16_t order_number = Le16(&header[32]);
  const int instrument_number = Le16(&header[34]);
  const int pattern_number = Le16(&header[36]);
  const bool has_pan_table = header[53] == 0xFC;

  // Orders, parapointers and the pan table, read as one block.
  const uint32_t block_bytes =
      order_number + 2u * (instrument_number + pattern_number) + (has_pan_table ? 32 : 0);
  std::vector<uint8_t> block(block_bytes);
  if (!reader.Seek(kS3mHeadBytes) || !reader.Read(block.data(), block_bytes)) return kLoadCorrupted;
  const uint8_t* orders = block.data();
  const uint8_t* instrument_pointers = orders + order_number;
  const uint8_t* pattern_pointers = instrument_pointers + 2 * instrument_number;

  const ChannelMap map = MapChannels(&header[64], song.default_panning != 0, song);
  ReadOrders(orders, order_number, song);
  if (has_pan_table) {
    const uint8_t* pans = pattern_pointers + 2 * pattern_number;
    for (int channel = 0; channel < kS3mChannels; ++channel) {
      if (map[channel] >= 0 && (pans[channel] & 0x20))
        song.channel_pan[map[channel]] = pans[channel] & 0x2F;
    }
  }
  song.declared_patterns = static_cast<uint16_t>(pattern_number);

  std::vector<S3mSampleSource> sources;
  const int kept_instruments = std::min(instrument_number, kMaxInstruments);
  if (const uint8_t result =
          ReadInstruments(reader, instrument_pointers, kept_instruments, sources, song);
      result != kLoadOk) {
    return result;
  }
  const int kept_patterns = std::min(pattern_number, kMaxPatterns);
  if (const uint8_t result = ReadPatterns(reader, pattern_pointers, kept_patterns, map, song);
      result != kLoadOk) {
    return result;
  }
  ResetCard(song.used_channels);
  if (const uint8_t result = ReadSamples(reader, sources, song); result != kLoadOk) return result;
  song.module_size += reader.position();
  return kLoadOk;
}

}  // namespace engine
