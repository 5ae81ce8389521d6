/*
 * Helpers that query the video card and the engine's current row afresh on each call; only
 * InstrumentList keeps state, its entries and their count.
 */
#include "display/graphics_mode.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "graphics/desktop.h"
#include "platform/machine/memory.h"

namespace {

constexpr uint16_t kOneMegabyteIn64k = 16;
constexpr uint32_t kBankBytes = 0x10000;
constexpr uint8_t kNoNote = 0xFF;
constexpr uint8_t kNoInstrument = 0xFF;

}  // namespace

uint16_t LargeScreenSelector() {
  const bool large = VesaPresent() && VesaInfo.total_memory_64k >= kOneMegabyteIn64k;
  return large ? kSelector1024x768 : kSelector800x600;
}

void FillVideoMemory(uint16_t banks, uint8_t colour) {
  for (uint16_t bank = 0; bank < banks; ++bank) {
    // Every bank shows through the same window, so it must be mapped before the write; the last
    // one stays mapped afterwards.
    SetBank(bank);
    std::memset(FarPtr(ModeInfo.win_a_segment, 0), colour, kBankBytes);
  }
}

bool ChannelStartsNote(uint8_t channel, StartedNote& note) {
  if (GetChannelTriggered(channel) == 0 || GetChannelMuted(channel) == 1) return false;
  note.octave = GetChannelOctave(channel);
  note.semitone = GetChannelSemitone(channel);
  // Octave 4, semitone 9 gives 73 (49h). A rejected note has already overwritten octave and
  // semitone, so read them only after true.
  const auto value = static_cast<uint8_t>(note.octave * 16 + note.semitone);
  if (value == 0 || value == kNoNote) return false;
  note.instrument = GetChannelInstrument(channel);
  return true;
}

bool FirstRowAhead(uint8_t channels) {
  if (GetOrder() != 0 || GetRow() != 0) return false;
  for (uint8_t channel = 0; channel < channels; ++channel) {
    if (GetChannelInstrument(channel) != kNoInstrument) return false;
  }
  return true;
}

int NoteStep(uint8_t octave, uint8_t semitone) {
  // Octave 4, semitone 9 gives 28 + 5 = 33.
  return 7 * octave + kSemitoneStep[std::min<uint8_t>(semitone, 11)];
}

int InstrumentList::Find(uint8_t instrument) const {
  // Clear resets only the count, so the search must stop there or it would find stale numbers.
  const auto end = instruments_.begin() + count_;
  const auto found = std::find(instruments_.begin(), end, instrument);
  return found == end ? 0 : static_cast<int>(found - instruments_.begin()) + 1;
}

int InstrumentList::Append(uint8_t instrument) {
  // Duplicates are not checked here; call Find first.
  if (count_ == kCapacity) return 0;
  instruments_[static_cast<size_t>(count_)] = instrument;
  return ++count_;
}
