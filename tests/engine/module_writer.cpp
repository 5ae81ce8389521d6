/*
 * Builds MOD, S3M and XM images byte by byte from plain song descriptions, and gives tests a way
 * to find module files on disk and store images in a temporary folder. The Put helpers overwrite
 * bytes at a fixed offset in space already allocated, while the Append helpers grow the image at
 * its end. A writer first lays down a zero-filled header, then appends patterns and sample data in
 * file order, so a field left alone stays zero. Optional overrides in the descriptions replace a
 * computed length without changing the data written, which lets a test describe a file whose
 * header disagrees with its contents.
 */
#include "tests/engine/module_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace module_writer {

namespace {

// Copies at most field bytes and writes no padding or terminator, so a short text relies on the
// zeros already in the buffer and a long one is cut. The buffer must already reach past the last
// byte written.
void PutText(Bytes& out, size_t offset, std::string_view text, size_t field) {
  for (size_t i = 0; i < field && i < text.size(); ++i)
    out[offset + i] = static_cast<uint8_t>(text[i]);
}
void PutLe16(Bytes& out, size_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}
// Low half first, so 0x12345678 is stored as 78 56 34 12.
void PutLe32(Bytes& out, size_t offset, uint32_t value) {
  PutLe16(out, offset, static_cast<uint16_t>(value));
  PutLe16(out, offset + 2, static_cast<uint16_t>(value >> 16));
}
// MOD headers hold their words high byte first, unlike the S3M and XM fields.
void PutBe16(Bytes& out, size_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value >> 8);
  out[offset + 1] = static_cast<uint8_t>(value);
}
void AppendLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void AppendLe32(Bytes& out, uint32_t value) {
  AppendLe16(out, static_cast<uint16_t>(value));
  AppendLe16(out, static_cast<uint16_t>(value >> 16));
}
// Unlike PutText, this writes exactly field bytes, padding with zeros, because the fields appended
// afterwards depend on the width.
void AppendText(Bytes& out, std::string_view text, size_t field) {
  for (size_t i = 0; i < field; ++i)
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
// S3M pointers count units of 16 bytes, so whatever they point at has to start on such a boundary.
void PadTo16(Bytes& out) {
  while (out.size() % 16 != 0) out.push_back(0);
}

}  // namespace

// --- MOD -----------------------------------------------------------------------

ModCell& ModSong::At(int pattern, int row, int channel) {
  // Grows the song on demand, so a test can address a pattern that does not exist yet. The cell
  // index depends on channels, so set that before the first call; changing it later makes the
  // stored cells fall into other rows and columns.
  if (static_cast<int>(patterns.size()) <= pattern) patterns.resize(pattern + 1);
  std::vector<ModCell>& cells = patterns[pattern];
  cells.resize(static_cast<size_t>(64) * channels);
  return cells[static_cast<size_t>(row) * channels + channel];
}

Bytes WriteMod(const ModSong& song) {
  // 20 title bytes, 31 sample headers of 30 bytes, 2 single bytes, 128 orders and a 4-byte
  // signature make 1084.
  Bytes out(1084, 0);
  PutText(out, 0, song.title, 20);
  for (size_t index = 0; index < 31 && index < song.samples.size(); ++index) {
    const ModSample& sample = song.samples[index];
    const size_t field = 20 + index * 30;
    PutText(out, field, sample.name, 22);
    // The length is in 16-bit words: 3000 bytes of data give 1500. An odd last byte is not counted
    // here, though it is still written with the data.
    PutBe16(out, field + 22,
            sample.length_words.value_or(static_cast<uint16_t>(sample.data.size() / 2)));
    out[field + 24] = sample.finetune;
    out[field + 25] = sample.volume;
    PutBe16(out, field + 26, sample.loop_start_words);
    PutBe16(out, field + 28, sample.loop_length_words);
  }
  out[950] = song.song_length;
  out[951] = song.restart;
  std::copy(song.orders.begin(), song.orders.end(), out.begin() + 952);
  PutText(out, 1080, song.signature, 4);

  // Looks at all 128 order entries, not just the first song_length. A highest entry of 2 writes
  // patterns 0 to 2, and patterns stored beyond that number are left out of the file.
  const int pattern_count = *std::max_element(song.orders.begin(), song.orders.end()) + 1;
  for (int pattern = 0; pattern < pattern_count; ++pattern) {
    for (int cell_index = 0; cell_index < 64 * song.channels; ++cell_index) {
      // A cell the description does not hold keeps these defaults and becomes four zero bytes, so
      // the pattern still has its full size.
      ModCell cell;
      if (pattern < static_cast<int>(song.patterns.size()) &&
          cell_index < static_cast<int>(song.patterns[pattern].size())) {
        cell = song.patterns[pattern][cell_index];
      }
      // The instrument number is split: its high nibble shares a byte with the top four period
      // bits, its low nibble with the effect. Period 428 (0x1AC) with instrument 1 and no effect
      // becomes 01 AC 10 00. Period bits above the twelfth are dropped.
      out.push_back(static_cast<uint8_t>((cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F)));
      out.push_back(static_cast<uint8_t>(cell.period));
      out.push_back(static_cast<uint8_t>((cell.instrument & 0x0F) << 4 | (cell.effect & 0x0F)));
      out.push_back(cell.parameter);
    }
  }
  // Sample data follows the patterns back to back in header order, with no padding. A reader finds
  // a sample by adding up the lengths before it, so an overridden length also moves where later
  // samples are looked for.
  for (size_t index = 0; index < 31 && index < song.samples.size(); ++index) {
    for (int8_t value : song.samples[index].data) out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

// --- S3M -------------------------------------------------------------------------

S3mSong::S3mSong() {
  // 255 disables a channel, so the first eight are enabled and the other 24 are not.
  channel_settings.fill(255);
  for (uint8_t channel = 0; channel < 8; ++channel) channel_settings[channel] = channel;
}

namespace {

// Packs 64 rows, each a run of cells closed by a zero byte. A cell starts with a byte holding the
// channel in its low five bits and flags for the parts that follow. Channel 2 with note 0x40 and
// instrument 1 becomes 22 40 01.
Bytes PackS3mPattern(const S3mPattern& pattern) {
  Bytes packed;
  for (const auto& row : pattern.cells) {
    for (uint8_t channel = 0; channel < 32; ++channel) {
      const S3mCell& cell = row[channel];
      uint8_t what = channel;
      if (cell.note != 255 || cell.instrument != 0) what |= 0x20;
      if (cell.volume != 255) what |= 0x40;
      if (cell.command != 0) what |= 0x80;
      // An empty cell must be skipped: on channel 0 its byte would be zero and would end the row
      // early.
      if (what == channel) continue;
      packed.push_back(what);
      if (what & 0x20) {
        packed.push_back(cell.note);
        packed.push_back(cell.instrument);
      }
      if (what & 0x40) packed.push_back(cell.volume);
      if (what & 0x80) {
        packed.push_back(cell.command);
        packed.push_back(cell.info);
      }
    }
    packed.push_back(0);
  }
  return packed;
}

}  // namespace

// Lays out header, orders, pointer tables, optional pans, instrument headers, patterns and sample
// data. Instrument headers are reserved in the first loop and filled in the last, because where
// the sample data lands is known only after the patterns are written.
Bytes WriteS3m(const S3mSong& song) {
  const uint16_t order_number = static_cast<uint16_t>(song.orders.size());
  const uint16_t instrument_number = static_cast<uint16_t>(song.samples.size());
  const uint16_t pattern_number = static_cast<uint16_t>(song.patterns.size());
  Bytes out(96, 0);
  PutText(out, 0, song.title, 28);
  out[28] = 0x1A;
  out[29] = 16;
  PutLe16(out, 32, order_number);
  PutLe16(out, 34, instrument_number);
  PutLe16(out, 36, pattern_number);
  PutLe16(out, 38, song.flags);
  PutLe16(out, 40, song.version);
  PutLe16(out, 42, 2);
  PutText(out, 44, "SCRM", 4);
  out[48] = song.global_volume;
  out[49] = song.speed;
  out[50] = song.tempo;
  out[51] = song.master_volume;
  out[53] = song.pan_table ? 0xFC : 0;
  std::copy(song.channel_settings.begin(), song.channel_settings.end(), out.begin() + 64);
  out.insert(out.end(), song.orders.begin(), song.orders.end());
  // Both tables are remembered as offsets, since the vector may move as it grows. They start as
  // zeros and are filled once the targets have a position.
  const size_t instrument_pointers = out.size();
  out.resize(out.size() + 2 * instrument_number);
  const size_t pattern_pointers = out.size();
  out.resize(out.size() + 2 * pattern_number);
  if (song.pan_table) out.insert(out.end(), song.pans.begin(), song.pans.end());

  std::vector<size_t> instrument_at(instrument_number);
  for (size_t index = 0; index < instrument_number; ++index) {
    PadTo16(out);
    instrument_at[index] = out.size();
    // With two orders, one instrument, one pattern and no pan table the image is 102 bytes long
    // here. Padding takes it to 112, so the pointer is 7.
    PutLe16(out, instrument_pointers + 2 * index, static_cast<uint16_t>(out.size() / 16));
    out.resize(out.size() + 80, 0);
  }
  for (size_t index = 0; index < pattern_number; ++index) {
    const S3mPattern& pattern = song.patterns[index];
    // Skipping leaves the pointer at its initial zero, which marks the pattern as absent.
    if (pattern.absent) continue;
    PadTo16(out);
    PutLe16(out, pattern_pointers + 2 * index, static_cast<uint16_t>(out.size() / 16));
    const Bytes packed = PackS3mPattern(pattern);
    // An empty pattern packs to 64 row-end bytes, so its length word is 66 when it counts itself
    // and 64 when it does not.
    const size_t length = packed.size() + (pattern.length_counts_itself ? 2 : 0);
    AppendLe16(out, pattern.length_field.value_or(static_cast<uint16_t>(length)));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (size_t index = 0; index < instrument_number; ++index) {
    const S3mSample& sample = song.samples[index];
    PadTo16(out);
    const size_t header = instrument_at[index];
    const uint32_t paragraph = static_cast<uint32_t>(out.size() / 16);
    const bool wide = sample.flags & 0x04;
    // The length counts values, so 16-bit data has half as many as it has bytes.
    const uint32_t length =
        sample.length.value_or(static_cast<uint32_t>(sample.data.size() / (wide ? 2 : 1)));
    out[header] = sample.type;
    // The 24-bit paragraph number is stored high byte first, then a little-endian word: 0x12345
    // becomes 01 45 23.
    out[header + 13] = static_cast<uint8_t>(paragraph >> 16);
    PutLe16(out, header + 14, static_cast<uint16_t>(paragraph));
    PutLe32(out, header + 16, length);
    PutLe32(out, header + 20, sample.loop_start);
    PutLe32(out, header + 24, sample.loop_end);
    out[header + 28] = sample.volume;
    out[header + 31] = sample.flags;
    PutLe32(out, header + 32, sample.c2_speed);
    PutText(out, header + 48, sample.name, 28);
    PutText(out, header + 76, "SCRS", 4);
    out.insert(out.end(), sample.data.begin(), sample.data.end());
  }
  return out;
}

// --- XM ----------------------------------------------------------------------------

XmCell& XmPattern::At(int row, int channel, int channels) {
  // The channels argument must equal the song's channel count, because the writer steps through
  // cells with that row width. A different value would move cells to other rows.
  cells.resize(static_cast<size_t>(rows) * channels);
  return cells[static_cast<size_t>(row) * channels + channel];
}

namespace {

void AppendXmPattern(Bytes& out, const XmPattern& pattern, int channels) {
  Bytes packed;
  // With write_empty set nothing is packed, so the header carries a data size of zero and its row
  // count still stands.
  if (!pattern.write_empty) {
    for (int index = 0; index < pattern.rows * channels; ++index) {
      const XmCell cell =
          index < static_cast<int>(pattern.cells.size()) ? pattern.cells[index] : XmCell{};
      const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                 cell.parameter};
      if (!pattern.compress) {
        packed.insert(packed.end(), fields, fields + 5);
        continue;
      }
      // Bit 7 marks a packed cell and bits 0 to 4 say which of the five fields follow. Note 49
      // with instrument 1 becomes 83 31 01, and an empty cell is the single byte 80. Uncompressed
      // cells start with the note itself, which for valid notes stays below 0x80.
      uint8_t flags = 0x80;
      for (int field = 0; field < 5; ++field) {
        if (fields[field] != 0) flags |= 1 << field;
      }
      packed.push_back(flags);
      for (int field = 0; field < 5; ++field) {
        if (fields[field] != 0) packed.push_back(fields[field]);
      }
    }
  }
  // The header length counts its own four bytes: 4 + 1 + 2 + 2 = 9.
  AppendLe32(out, 9);
  out.push_back(0);
  AppendLe16(out, static_cast<uint16_t>(pattern.rows));
  AppendLe16(out, static_cast<uint16_t>(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end());
}

// Twelve slots are written whatever the envelope holds, so the fields after them keep their
// offsets. Unused slots become zero pairs.
void AppendEnvelopePoints(Bytes& out, const XmEnvelope& envelope) {
  for (size_t point = 0; point < 12; ++point) {
    const auto value =
        point < envelope.points.size() ? envelope.points[point] : std::pair<uint16_t, uint16_t>{};
    AppendLe16(out, value.first);
    AppendLe16(out, value.second);
  }
}

void AppendXmInstrument(Bytes& out, const XmInstrument& instrument) {
  const bool has_samples = !instrument.samples.empty();
  // An instrument without samples ends after its 29 bytes (4 + 22 + 1 + 2). With samples, the
  // sample header size, key map, envelopes, vibrato, fadeout and 22 reserved bytes bring it to
  // 263. Adding a field means adjusting this number.
  AppendLe32(out, has_samples ? 263 : 29);
  AppendText(out, instrument.name, 22);
  out.push_back(0);
  AppendLe16(out, static_cast<uint16_t>(instrument.samples.size()));
  if (!has_samples) return;
  // Size of one sample header: three 4-byte fields, six single bytes and a 22-byte name.
  AppendLe32(out, 40);
  out.insert(out.end(), instrument.key_map.begin(), instrument.key_map.end());
  AppendEnvelopePoints(out, instrument.volume_envelope);
  AppendEnvelopePoints(out, instrument.panning_envelope);
  out.push_back(static_cast<uint8_t>(instrument.volume_envelope.points.size()));
  out.push_back(static_cast<uint8_t>(instrument.panning_envelope.points.size()));
  for (const XmEnvelope* envelope : {&instrument.volume_envelope, &instrument.panning_envelope}) {
    out.push_back(envelope->sustain);
    out.push_back(envelope->loop_start);
    out.push_back(envelope->loop_end);
  }
  out.push_back(instrument.volume_envelope.type);
  out.push_back(instrument.panning_envelope.type);
  out.push_back(instrument.vibrato_type);
  out.push_back(instrument.vibrato_sweep);
  out.push_back(instrument.vibrato_depth);
  out.push_back(instrument.vibrato_rate);
  AppendLe16(out, instrument.fadeout);
  out.resize(out.size() + 22, 0);

  // The headers of all samples come first and their data follows in the same order, hence two
  // loops.
  for (const XmSample& sample : instrument.samples) {
    const uint32_t bytes =
        static_cast<uint32_t>(sample.values.size() * (sample.sixteen_bit ? 2 : 1));
    AppendLe32(out, sample.length_bytes.value_or(bytes));
    AppendLe32(out, sample.loop_start);
    AppendLe32(out, sample.loop_length);
    out.push_back(sample.volume);
    out.push_back(static_cast<uint8_t>(sample.finetune));
    out.push_back(static_cast<uint8_t>((sample.loop_type & 3) | (sample.sixteen_bit ? 0x10 : 0)));
    out.push_back(sample.panning);
    out.push_back(static_cast<uint8_t>(sample.relative_note));
    out.push_back(0);
    AppendText(out, sample.name, 22);
  }
  for (const XmSample& sample : instrument.samples) {
    // Deltas restart from zero for each sample. The 8-bit values 10, 12, 9 are written as 0A 02
    // FD. Differences wrap around, and adding them up with the same wrap gives the values back.
    int16_t previous = 0;
    for (int16_t value : sample.values) {
      const uint16_t delta = static_cast<uint16_t>(value - previous);
      previous = value;
      if (sample.sixteen_bit) {
        AppendLe16(out, delta);
      } else {
        out.push_back(static_cast<uint8_t>(delta));
      }
    }
  }
}

}  // namespace

Bytes WriteXm(const XmSong& song) {
  // 60 bytes before the header size field and the 276 it counts: 4 for itself, 16 for eight words
  // and 256 orders.
  Bytes out(336, 0);
  PutText(out, 0, "Extended Module: ", 17);
  PutText(out, 17, song.title, 20);
  out[37] = 0x1A;
  PutText(out, 38, "module writer", 20);
  PutLe16(out, 58, song.version);
  PutLe32(out, 60, 276);
  PutLe16(out, 64, static_cast<uint16_t>(song.orders.size()));
  PutLe16(out, 66, song.restart);
  PutLe16(out, 68, static_cast<uint16_t>(song.channels));
  PutLe16(out, 70, static_cast<uint16_t>(song.patterns.size()));
  PutLe16(out, 72, static_cast<uint16_t>(song.instruments.size()));
  PutLe16(out, 74, song.linear_frequencies ? 1 : 0);
  PutLe16(out, 76, song.speed);
  PutLe16(out, 78, song.tempo);
  // The order table has 256 slots at the end of the header, so the bound keeps a longer list from
  // running past the buffer.
  for (size_t index = 0; index < song.orders.size() && index < 256; ++index)
    out[80 + index] = song.orders[index];
  for (const XmPattern& pattern : song.patterns) AppendXmPattern(out, pattern, song.channels);
  for (const XmInstrument& instrument : song.instruments) AppendXmInstrument(out, instrument);
  return out;
}

// --- files -------------------------------------------------------------------------

std::vector<std::filesystem::path> CorpusModules(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> modules;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an end iterator, so the result is
  // empty instead of an exception.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".mod" || extension == ".s3m" || extension == ".xm") {
      modules.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting keeps runs comparable.
  std::sort(modules.begin(), modules.end());
  return modules;
}

TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "orbandel-modules-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string holds the real name only after it
  // succeeds. On failure path_ stays empty, and the destructor then removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

// Replaces a file of the same name. The stream closes on return, so its buffered bytes are handed
// over before the caller opens the path.
std::filesystem::path TempFolder::Write(std::string_view name, const Bytes& bytes) const {
  const std::filesystem::path file = path_ / std::string(name);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace module_writer
