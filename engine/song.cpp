#include "engine/song.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr uint32_t kNoPattern = 0xFFFFFFFF;

constexpr uint8_t kHeadNote = 0x20;
constexpr uint8_t kHeadEffect = 0x40;
constexpr uint8_t kHeadVolume = 0x80;
constexpr uint8_t kHeadChannelMask = 0x1F;
constexpr uint8_t kEffectHasParameter = 0x80;

}  // namespace

uint16_t C4Speed(uint8_t index) {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> speeds{};
    for (int i = 0; i < 256; ++i)
      speeds[i] = static_cast<uint16_t>(std::lround(8363.0 * std::exp2((i - 128) / 1536.0)));
    return speeds;
  }();
  return table[index];
}

uint32_t PeriodFactor(uint32_t c4_speed) { return 0x20AB000u / std::max<uint32_t>(c4_speed, 1); }

void Song::ClosePattern() {
  if (open_pattern_ >= 0)
    pattern_end_[open_pattern_] = static_cast<uint32_t>(pattern_memory_.size());
  open_pattern_ = -1;
}

uint8_t InstrumentRecord::SampleForNote(int note_index) const {
  if (kind != InstrumentKind::kXm) return 0;
  return extension.key_map[std::clamp(note_index, 0, kXmNotes - 1)];
}

void Song::Reset() {
  static_cast<SongHeader&>(*this) = SongHeader{};
  pattern_rows.fill(63);
  pattern_memory_.clear();
  pattern_memory_.shrink_to_fit();
  pattern_offset_.fill(kNoPattern);
  pattern_end_.fill(kNoPattern);
  open_pattern_ = -1;
  record_memory_.clear();
  record_memory_.shrink_to_fit();
}

bool Song::BeginPattern(int pattern) {
  ClosePattern();
  if (pattern < 0 || pattern >= kMaxPatterns) return false;
  if (pattern_memory_.size() >= kPatternMemoryBytes) return false;
  pattern_offset_[pattern] = static_cast<uint32_t>(pattern_memory_.size());
  pattern_end_[pattern] = pattern_offset_[pattern];
  open_pattern_ = pattern;
  return true;
}

void Song::SetPatternEmpty(int pattern) {
  if (pattern == open_pattern_) open_pattern_ = -1;
  if (pattern < 0 || pattern >= kMaxPatterns) return;
  pattern_offset_[pattern] = kNoPattern;
  pattern_end_[pattern] = kNoPattern;
  pattern_start[pattern] = nullptr;
}

bool Song::PackRow(Row& cells, int channels) {
  // Worst case: 32 entries of head, note, instrument, effect, parameter, volume.
  constexpr size_t kMaxRowBytes = kMaxChannels * 6 + 1;
  if (pattern_memory_.size() + kMaxRowBytes > kPatternMemoryBytes) {
    for (Cell& cell : cells) cell = Cell{};
    return false;
  }
  const size_t row_start = pattern_memory_.size();
  for (int channel = 0; channel < std::min(channels, kMaxChannels); ++channel) {
    Cell& cell = cells[channel];
    uint8_t head = 0;
    if (cell.note != kNoteNone || cell.instrument != kInstrumentNone) head |= kHeadNote;
    if (cell.effect != kEffectNone || cell.parameter != 0) head |= kHeadEffect;
    if (cell.volume != kVolumeNone) head |= kHeadVolume;
    if (head != 0) {
      used_channels = std::max<uint16_t>(used_channels, channel + 1);
      pattern_memory_.push_back(head | static_cast<uint8_t>(channel));
      if (head & kHeadNote) {
        pattern_memory_.push_back(cell.note);
        pattern_memory_.push_back(cell.instrument);
      }
      if (head & kHeadEffect) {
        if (cell.parameter != 0) {
          pattern_memory_.push_back(cell.effect | kEffectHasParameter);
          pattern_memory_.push_back(cell.parameter);
        } else {
          pattern_memory_.push_back(cell.effect);
        }
      }
      if (head & kHeadVolume) pattern_memory_.push_back(cell.volume);
    }
    cell = Cell{};
  }
  pattern_memory_.push_back(0);
  pattern_bytes += static_cast<uint32_t>(pattern_memory_.size() - row_start);
  return true;
}

void Song::FinishPatterns() {
  ClosePattern();
  pattern_memory_.shrink_to_fit();
  for (int pattern = 0; pattern < kMaxPatterns; ++pattern) {
    pattern_start[pattern] = pattern_offset_[pattern] == kNoPattern
                                 ? nullptr
                                 : pattern_memory_.data() + pattern_offset_[pattern];
  }
}

void Song::FetchPatternRow(int pattern, int row, Row& cells) const {
  const int used = std::min<int>(used_channels, kMaxChannels);
  for (int channel = 0; channel < used; ++channel) cells[channel] = Cell{};
  if (pattern < 0 || pattern >= kMaxPatterns || row < 0) return;
  const uint8_t* position = pattern_start[pattern];
  if (position == nullptr || pattern_end_[pattern] == kNoPattern) return;
  const uint8_t* const end = pattern_memory_.data() + pattern_end_[pattern];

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

void Song::FetchRow(int order, int row, Row& cells) const {
  if (order < 0 || order >= kMaxOrders) {
    FetchPatternRow(-1, row, cells);
    return;
  }
  FetchPatternRow(orders[order], row, cells);
}

InstrumentRecord* Song::AddInstrument(InstrumentKind kind, uint8_t sample_count) {
  if (instrument_count >= kMaxInstruments) return nullptr;
  sample_count = std::min<uint8_t>(sample_count, kMaxSamplesPerInstrument);
  const uint32_t bytes = kInstrumentHeadBytes +
                         (kind == InstrumentKind::kXm && sample_count > 0 ? kXmExtensionBytes : 0) +
                         sample_count * kSampleRecordBytes;
  if (record_bytes + bytes > kRecordMemoryBytes) return nullptr;
  if (record_memory_.capacity() < kMaxInstruments) record_memory_.reserve(kMaxInstruments);
  InstrumentRecord& record = record_memory_.emplace_back();
  record.kind = kind;
  record.sample_count = sample_count;
  record.extension.key_map.fill(0);
  record_bytes += bytes;
  instruments[instrument_count] = &record;
  ++instrument_count;
  return &record;
}

const InstrumentRecord* Song::Instrument(int index) const {
  if (index < 0 || index >= instrument_count) return nullptr;
  return instruments[index];
}

}  // namespace engine
