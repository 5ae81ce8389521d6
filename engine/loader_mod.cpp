// ProTracker-style MOD files: 31 sample headers, an order list, a signature
// that gives the channel count, patterns of 64 rows of 4-byte cells, then the
// signed 8-bit sample data. Words are big-endian.
#include <algorithm>
#include <cstring>

#include "engine/loader.h"

namespace engine {

namespace {

constexpr uint32_t kModTitleOffset = 0;
constexpr uint32_t kModSampleHeaders = 20;
constexpr uint32_t kModSampleHeaderBytes = 30;
constexpr int kModSamples = 31;
constexpr uint32_t kModSongLength = 950;
constexpr uint32_t kModRestart = 951;
constexpr uint32_t kModOrders = 952;
constexpr int kModOrderSlots = 128;
constexpr uint32_t kModPatternData = 1084;
constexpr int kModRows = 64;
constexpr int kModPatternsPerRead = 7;

// ProTracker periods of octaves 1 to 4 (C-1 = 856), semitone by semitone.
constexpr std::array<uint16_t, 48> kProTrackerPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  //
    107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};

// The note a period stands for: a period below octave 1 halved into range an
// octave at a time, then the first ProTracker period at or below it.
constexpr uint8_t NoteOfPeriod(uint16_t period) {
  if (period == 0) return kNoteNone;
  int octave_down = 0;
  // Each halving lowers the note by an octave: 1712 becomes 856, is found as 0x30 and returned as
  // 0x20. The limit fits the table, as 907 halves to 453, the last entry of the first twelve, so a
  // halved period always matches in that octave.
  while (period >= 907) {
    period /= 2;
    ++octave_down;
  }
  // Stays for periods below 56, which match no entry: the next semitone after the table's last
  // note, 0x6B.
  uint8_t note = 0x70;
  for (size_t k = 0; k < kProTrackerPeriods.size(); ++k) {
    if (period >= kProTrackerPeriods[k]) {
      note = static_cast<uint8_t>(0x30 + (k / 12) * 0x10 + k % 12);
      break;
    }
  }
  return static_cast<uint8_t>(note - 0x10 * octave_down);
}

// Every period a cell's 12 bits can hold, worked out once.
constexpr std::array<uint8_t, 4096> kNoteOfPeriod = [] {
  std::array<uint8_t, 4096> notes{};
  for (size_t period = 0; period < notes.size(); ++period) {
    notes[period] = NoteOfPeriod(static_cast<uint16_t>(period));
  }
  return notes;
}();

// Expects an effect nibble of 0 to F. The raw parameter is stored first, so a case sets it again
// only where the engine's value differs.
void ConvertModEffect(uint8_t effect, uint8_t parameter, Cell& cell) {
  const uint8_t x = parameter >> 4;
  const uint8_t y = parameter & 0x0F;
  cell.parameter = parameter;
  switch (effect) {
    case 0x0: cell.effect = parameter != 0 ? kEffectArpeggio : kEffectNone; break;
    // A slide without a parameter has no memory to slide with: a plain tone
    // portamento or vibrato.
    case 0x5: cell.effect = parameter != 0 ? kEffectTonePortaVolumeSlide : kEffectTonePorta; break;
    case 0x6: cell.effect = parameter != 0 ? kEffectVibratoVolumeSlide : kEffectVibrato; break;
    case 0x8:
      cell.effect = kEffectSetPanning;
      if (parameter == 0xA4) {
        cell.parameter = 127;
      } else if (parameter <= 0x80) {
        // Scales 0..80h to 0..255: 40h gives 127 and 80h gives 255. A4h above takes the centre
        // value 127; other values past 80h are dropped.
        cell.parameter = static_cast<uint8_t>((parameter * 510) >> 8);
      } else {
        cell.effect = kEffectNone;
        cell.parameter = 0;
      }
      break;
    case 0xC:
      // The volume goes into the cell's own volume field, so no effect is left to play; 50h is
      // clipped to 64.
      cell.volume = std::min<uint8_t>(parameter, 64);
      cell.effect = kEffectNone;
      cell.parameter = 0;
      break;
    case 0xD:
      cell.effect = kEffectPatternBreak;
      // The row is written in decimal digits: 32h means row 32, not 50.
      cell.parameter = static_cast<uint8_t>(x * 10 + y);
      break;
    case 0xE:
      cell.effect = kProTrackerSubcommands[x];
      cell.parameter = y;
      if (x == 0x8) cell.parameter = static_cast<uint8_t>(y * 17);
      if (x == 0xD) cell.parameter = y | kNoteDelayUnheld;
      break;
    case 0xF: cell.effect = SpeedOrTempo(parameter); break;
    // The table ends at D, so E and F must keep their own cases above or they would index past it.
    default: cell.effect = kProTrackerEffects[effect]; break;
  }
}

void FillModHeader(std::span<const uint8_t> header, uint16_t channels, Song& song) {
  song.module_kind = ModuleKind::kMod;
  song.declared_channels = channels;
  song.initial_global_volume = 64;
  song.initial_speed = 6;
  song.initial_tempo = 125;
  song.tempo_formula = 0;
  song.linear_frequencies = 0;
  song.default_panning = 1;
  song.fast_volume_slides = 0;
  song.porta_keeps_sample = 0;
  song.offset_past_end_cuts = 1;
  song.min_period = 4;
  song.max_period = 27392;
  CopyName(song.title, header.data() + kModTitleOffset, 20);
  song.pattern_rows.fill(kModRows - 1);
  SetAmigaPans(song);
  // A song length of 0 or past the order list still plays the slots there are.
  song.order_count = std::clamp<uint16_t>(header[kModSongLength], 1, kModOrderSlots);
  // A restart byte of 120 or more is not taken as an order, nor is one at or past the song's end;
  // both restart at order 0. The second test needs order_count, set just above.
  song.restart_order = header[kModRestart] >= 120 ? 0 : header[kModRestart];
  if (song.restart_order >= song.order_count) song.restart_order = 0;
  std::copy_n(header.data() + kModOrders, kModOrderSlots, song.orders.begin());
  // Every slot counts, also those past the song length.
  song.pattern_count =
      *std::max_element(song.orders.begin(), song.orders.begin() + kModOrderSlots) + 1;
}

// Sample headers and data: one plain instrument per header, the data read
// block by block into the read buffer and uploaded as it comes.
uint8_t LoadModSamples(ModuleReader& reader, std::span<const uint8_t> header, Song& song) {
  const bool dma = UploadByDma();
  for (int index = 0; index < kModSamples; ++index) {
    const uint8_t* field = header.data() + kModSampleHeaders + index * kModSampleHeaderBytes;
    // Lengths and loop points are stored in 16-bit words: 8000h means 65536 bytes, more than 16
    // bits can hold.
    const uint32_t length = 2u * Be16(field + 22);
    const bool has_sample = length > 4;
    InstrumentRecord* instrument = song.AddInstrument(InstrumentKind::kPlain, has_sample ? 1 : 0);
    if (instrument == nullptr) return kLoadOutOfMemory;
    CopyName(instrument->name, field, 22);
    if (!has_sample) {
      // A sample of 2 or 4 bytes is not played, but its data still lies in the file and must be
      // passed to reach the next one.
      if (length > 0 && !reader.Skip(length)) return kLoadCorrupted;
      continue;
    }
    SampleRecord& sample = instrument->samples[0];
    int finetune = field[24] & 0x0F;
    // The nibble is signed: 8..15 mean -8..-1. The argument to C4Speed then runs from 0 for -8
    // through 128 for 0 to 240 for 7.
    if (finetune > 7) finetune -= 16;
    sample.c4_speed = C4Speed(static_cast<uint8_t>(16 * finetune + 128));
    sample.period_factor = PeriodFactor(sample.c4_speed);
    sample.volume = std::min<uint8_t>(field[25], 64);
    sample.length = length;
    sample.loop_start = 2u * Be16(field + 26);
    const uint32_t loop_length = 2u * Be16(field + 28);
    const uint32_t loop_end = sample.loop_start + loop_length;
    sample.end = length;
    // A loop length of one word means no loop. A loop running past the data is cut there: length
    // 1000, start 600 and loop length 800 give end 1000.
    if (loop_length > 2 && sample.loop_start < length) {
      sample.loop_type = 1;
      sample.end = std::min(length, loop_end);
    } else {
      sample.loop_type = 0;
    }
    PlaceSamplePacked(sample, dma, song.bank_used);
    // Runs over the full file length even when the sample got no place on the card or ends early
    // at its loop end. The reads keep the file position right for the next sample, and
    // UploadSamplePart clips or drops the rest.
    for (uint32_t offset = 0; offset < length; offset += kReadBufferBytes) {
      const uint32_t block = std::min(length - offset, kReadBufferBytes);
      if (!reader.Read(ReadBuffer(), block)) return kLoadCorrupted;
      UploadSamplePart(sample, offset, block, SampleFormat::kSigned8);
    }
  }
  return kLoadOk;
}

uint8_t LoadModPatterns(ModuleReader& reader, Song& song) {
  const uint32_t pattern_bytes = uint32_t{kModRows} * song.declared_channels * 4;
  const int per_read = std::clamp<int>(kReadBufferBytes / pattern_bytes, 1, kModPatternsPerRead);
  // Channels past the engine's limit are not converted, yet line_cells below still steps over them
  // by the declared count.
  const int converted_channels = std::min<int>(song.declared_channels, kMaxChannels);
  song.used_channels = 0;
  if (!reader.Seek(kModPatternData)) return kLoadCorrupted;
  Row row;
  for (int first = 0; first < song.pattern_count; first += per_read) {
    const int count = std::min(per_read, song.pattern_count - first);
    if (!reader.Read(ReadBuffer(), count * pattern_bytes)) return kLoadCorrupted;
    for (int part = 0; part < count; ++part) {
      if (!song.BeginPattern(first + part)) return kLoadOutOfMemory;
      const uint8_t* cells = ReadBuffer() + part * pattern_bytes;
      for (int line = 0; line < kModRows; ++line) {
        const uint8_t* line_cells = cells + line * song.declared_channels * 4;
        for (int channel = 0; channel < converted_channels; ++channel)
          row[channel] = ConvertModCell(line_cells + channel * 4);
        if (!song.PackRow(row, converted_channels)) return kLoadOutOfMemory;
      }
    }
  }
  song.FinishPatterns();
  return kLoadOk;
}

}  // namespace

uint16_t ModSignatureChannels(const uint8_t* signature) {
  auto is_digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (std::memcmp(signature, "M.K.", 4) == 0 || std::memcmp(signature, "M!K!", 4) == 0 ||
      std::memcmp(signature, "FLT4", 4) == 0) {
    return 4;
  }
  if (std::memcmp(signature, "OCTA", 4) == 0) return 8;
  // 6CHN gives 6. A digit of 0 gives 0, which the caller takes as no MOD signature.
  if (is_digit(signature[0]) && std::memcmp(signature + 1, "CHN", 3) == 0)
    return signature[0] - '0';
  if (is_digit(signature[0]) && is_digit(signature[1]) && signature[2] == 'C' &&
      signature[3] == 'H') {
    return (signature[0] - '0') * 10 + (signature[1] - '0');
  }
  return 0;
}

uint8_t ModPeriodToNote(uint16_t period) {
  return period < kNoteOfPeriod.size() ? kNoteOfPeriod[period] : NoteOfPeriod(period);
}

// The instrument number is split over the high nibbles of bytes 0 and 2. Bytes 01 AC 1C 40 give
// period 428 and so note 0x40, instrument 1 kept as 0, and effect C with 40h, which becomes volume
// 64.
Cell ConvertModCell(const uint8_t* bytes) {
  Cell cell;
  cell.note = ModPeriodToNote(static_cast<uint16_t>((bytes[0] & 0x0F) << 8 | bytes[1]));
  const uint8_t instrument = (bytes[0] & 0xF0) | (bytes[2] >> 4);
  cell.instrument = instrument == 0 ? kInstrumentNone : instrument - 1;
  ConvertModEffect(bytes[2] & 0x0F, bytes[3], cell);
  return cell;
}

uint8_t LoadMod(ModuleReader& reader, std::span<const uint8_t> header, uint16_t channels,
                Song& song) {
  if (channels == 0 || header.size() < kHeaderBufferBytes) return kLoadUnknownFormat;
  FillModHeader(header, channels, song);
  ResetCard(song.used_channels);
  // The sample data follows the patterns, so FillModHeader must have set pattern_count by now: 10
  // patterns of 4 channels put it at 1084 + 10240 = 11324.
  if (!reader.Seek(kModPatternData + uint32_t{song.pattern_count} * kModRows * 4 * channels))
    return kLoadCorrupted;
  if (const uint8_t result = LoadModSamples(reader, header, song); result != kLoadOk) return result;
  // Taken before LoadModPatterns seeks back: here the position is still the end of the last
  // sample.
  song.module_size += reader.position();
  if (const uint8_t result = LoadModPatterns(reader, song); result != kLoadOk) return result;
  // Repeated because LoadModPatterns sets used_channels anew; the first reset had to come before
  // the uploads.
  ResetCard(song.used_channels);
  return kLoadOk;
}

}  // namespace engine
