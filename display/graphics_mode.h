#pragma once
// Pieces the score, piano, scope and deck screens share: the screen chosen by
// the video card's memory, filling all of video memory bank by bank, the
// notes that start in the current row, their step on a staff or keyboard, and
// the list of instruments in order of first appearance.
#include <array>
#include <cstdint>

// 1024x768 when the VBE controller reports at least 1 MiB of video memory
// (16 units of 64 KiB), else 800x600.
uint16_t LargeScreenSelector();

// Banks 0 to banks - 1 of video memory, 65536 bytes each, in colour.
void FillVideoMemory(uint16_t banks, uint8_t colour);

// The note a channel starts in the current row: octave in the high nibble,
// semitone in the low one. It counts when the engine's trigger flag is set,
// the note is neither 0 nor FFh and the channel is not muted.
struct StartedNote {
  uint8_t octave = 0;
  uint8_t semitone = 0;
  uint8_t instrument = 0;
};
bool ChannelStartsNote(uint8_t channel, StartedNote& note);

// Whether the engine has not played the song's first row yet: it stands at
// order 0, row 0, and none of the channels has taken an instrument. A module
// starts playing its first row a few ticks after the mode's start, and that
// row must not count as shown before its notes are there.
bool FirstRowAhead(uint8_t channels);

// The white key (step) of a semitone within its octave: a sharp takes the
// step of the natural below it.
constexpr std::array<uint8_t, 12> kSemitoneStep = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool IsSharp(uint8_t semitone) {
  return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}
// 7 steps per octave; semitones above 11 count as 11.
int NoteStep(uint8_t octave, uint8_t semitone);

// Up to 32 instrument numbers in the order they first played; positions
// count from 1. An instrument beyond the 32nd is not taken.
class InstrumentList {
 public:
  static constexpr int kCapacity = 32;
  void Clear() { count_ = 0; }
  int Count() const { return count_; }
  // The instrument's position, 0 when it is not in the list.
  int Find(uint8_t instrument) const;
  // Appends the instrument; its new position, 0 when the list is full.
  int Append(uint8_t instrument);

 private:
  std::array<uint8_t, kCapacity> instruments_{};
  int count_ = 0;
};
