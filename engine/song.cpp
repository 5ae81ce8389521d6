#include "engine/song.h"

#include <algorithm>

namespace engine {

SongHeader song;
std::array<ChannelState, kMaxChannels> channels;
PlaybackState playback;

namespace {

// Packed patterns, back to back. While loading, a pattern is known by its
// offset (the vector may still grow); FinishPatterns turns offsets into the
// header's pointers once the memory no longer moves.
std::vector<uint8_t> pattern_memory;
constexpr uint32_t kNoPattern = 0xFFFFFFFF;
std::array<uint32_t, kMaxPatterns> pattern_offset;
std::array<uint32_t, kMaxPatterns> pattern_end;  // offset one past the pattern's last row
int open_pattern = -1;

// Instrument records: reserved once, so pointers into it stay valid.
std::vector<InstrumentRecord> record_memory;

constexpr uint8_t kHeadNote = 0x20;
constexpr uint8_t kHeadEffect = 0x40;
constexpr uint8_t kHeadVolume = 0x80;
constexpr uint8_t kHeadChannelMask = 0x1F;
constexpr uint8_t kEffectHasParameter = 0x80;

void ClosePattern() {
  if (open_pattern >= 0) pattern_end[open_pattern] = static_cast<uint32_t>(pattern_memory.size());
  open_pattern = -1;
}

}  // namespace

uint8_t InstrumentRecord::SampleForNote(int note_index) const {
  if (kind != InstrumentKind::kXm) return 0;
  return extension.key_map[std::clamp(note_index, 0, kXmNotes - 1)];
}

void ResetSong() {
  song = SongHeader{};
  song.pattern_rows.fill(63);
  pattern_memory.clear();
  pattern_memory.shrink_to_fit();
  pattern_offset.fill(kNoPattern);
  pattern_end.fill(kNoPattern);
  open_pattern = -1;
  record_memory.clear();
  record_memory.shrink_to_fit();
}

bool BeginPattern(int pattern) {
  ClosePattern();
  if (pattern < 0 || pattern >= kMaxPatterns) return false;
  if (pattern_memory.size() >= kPatternMemoryBytes) return false;
  pattern_offset[pattern] = static_cast<uint32_t>(pattern_memory.size());
  pattern_end[pattern] = pattern_offset[pattern];
  open_pattern = pattern;
  return true;
}

void SetPatternEmpty(int pattern) {
  if (pattern == open_pattern) open_pattern = -1;
  if (pattern < 0 || pattern >= kMaxPatterns) return;
  pattern_offset[pattern] = kNoPattern;
  pattern_end[pattern] = kNoPattern;
  song.pattern_start[pattern] = nullptr;
}

bool PackRow(Row& cells) {
  // Worst case: 32 entries of head, note, instrument, effect, parameter, volume.
  constexpr size_t kMaxRowBytes = kMaxChannels * 6 + 1;
  if (pattern_memory.size() + kMaxRowBytes > kPatternMemoryBytes) {
    for (Cell& cell : cells) cell = Cell{};
    return false;
  }
  const size_t row_start = pattern_memory.size();
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    Cell& cell = cells[channel];
    uint8_t head = 0;
    if (cell.note != kNoteNone || cell.instrument != kInstrumentNone) head |= kHeadNote;
    if (cell.effect != kEffectNone || cell.parameter != 0) head |= kHeadEffect;
    if (cell.volume != kVolumeNone) head |= kHeadVolume;
    if (head != 0) {
      song.used_channels = std::max<uint16_t>(song.used_channels, channel + 1);
      pattern_memory.push_back(head | static_cast<uint8_t>(channel));
      if (head & kHeadNote) {
        pattern_memory.push_back(cell.note);
        pattern_memory.push_back(cell.instrument);
      }
      if (head & kHeadEffect) {
        if (cell.parameter != 0) {
          pattern_memory.push_back(cell.effect | kEffectHasParameter);
          pattern_memory.push_back(cell.parameter);
        } else {
          pattern_memory.push_back(cell.effect);
        }
      }
      if (head & kHeadVolume) pattern_memory.push_back(cell.volume);
    }
    cell = Cell{};
  }
  pattern_memory.push_back(0);
  song.pattern_bytes += static_cast<uint32_t>(pattern_memory.size() - row_start);
  return true;
}

void FinishPatterns() {
  ClosePattern();
  pattern_memory.shrink_to_fit();
  for (int pattern = 0; pattern < kMaxPatterns; ++pattern) {
    song.pattern_start[pattern] =
        pattern_offset[pattern] == kNoPattern ? nullptr : pattern_memory.data() + pattern_offset[pattern];
  }
}

void FetchPatternRow(int pattern, int row, Row& cells) {
  const int used = std::min<int>(song.used_channels, kMaxChannels);
  for (int channel = 0; channel < used; ++channel) cells[channel] = Cell{};
  if (pattern < 0 || pattern >= kMaxPatterns || row < 0) return;
  const uint8_t* position = song.pattern_start[pattern];
  if (position == nullptr || pattern_end[pattern] == kNoPattern) return;
  const uint8_t* const end = pattern_memory.data() + pattern_end[pattern];

  // Entries are at most 6 bytes; each read below is checked against the end
  // so that a row past the pattern's last one reads as empty.
  auto skip_entry = [&](uint8_t head) {
    if (head & kHeadNote) position += 2;
    if (head & kHeadEffect) {
      if (position < end && (*position & kEffectHasParameter)) ++position;
      ++position;
    }
    if (head & kHeadVolume) ++position;
  };
  for (int skipped = 0; skipped < row; ++skipped) {
    while (position < end && *position != 0) {
      const uint8_t head = *position++;
      skip_entry(head);
    }
    if (position >= end) return;
    ++position;  // row terminator
  }
  while (position < end && *position != 0) {
    const uint8_t head = *position++;
    const int channel = head & kHeadChannelMask;
    if (channel >= used) {
      skip_entry(head);
      continue;
    }
    Cell& cell = cells[channel];
    if ((head & kHeadNote) && position + 2 <= end) {
      cell.note = position[0];
      cell.instrument = position[1];
      position += 2;
    }
    if ((head & kHeadEffect) && position < end) {
      const uint8_t effect = *position++;
      cell.effect = effect & ~kEffectHasParameter;
      if ((effect & kEffectHasParameter) && position < end) cell.parameter = *position++;
    }
    if ((head & kHeadVolume) && position < end) cell.volume = *position++;
  }
}

void FetchRow(int order, int row, Row& cells) {
  if (order < 0 || order >= kMaxOrders) {
    FetchPatternRow(-1, row, cells);
    return;
  }
  FetchPatternRow(song.orders[order], row, cells);
}

InstrumentRecord* AddInstrument(InstrumentKind kind, uint8_t sample_count) {
  if (song.instrument_count >= kMaxInstruments) return nullptr;
  sample_count = std::min<uint8_t>(sample_count, kMaxSamplesPerInstrument);
  const uint32_t bytes = kInstrumentHeadBytes + (kind == InstrumentKind::kXm && sample_count > 0 ? kXmExtensionBytes : 0) +
                         sample_count * kSampleRecordBytes;
  if (song.record_bytes + bytes > kRecordMemoryBytes) return nullptr;
  if (record_memory.capacity() < kMaxInstruments) record_memory.reserve(kMaxInstruments);
  InstrumentRecord& record = record_memory.emplace_back();
  record.kind = kind;
  record.sample_count = sample_count;
  record.extension.key_map.fill(0);
  song.record_bytes += bytes;
  song.instruments[song.instrument_count] = &record;
  ++song.instrument_count;
  return &record;
}

const InstrumentRecord* Instrument(int index) {
  if (index < 0 || index >= song.instrument_count) return nullptr;
  return song.instruments[index];
}

InstrumentRecord* MutableInstrument(int index) {
  if (index < 0 || index >= song.instrument_count) return nullptr;
  return &record_memory[index];
}

}  // namespace engine
