// The tracking screen's hooks and its refresh: the panel fields, the channel
// rows and, on every new row of the engine, one more line of the grid.
#include "display/norm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "display/module_facts.h"
#include "display/norm_private.h"
#include "display/panel_text.h"
#include "engine/engine.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "shell/shell.h"
#include "support/format.h"
#include "support/textout.h"

namespace norm {

State state;

namespace {

constexpr uint16_t kTextSegment = 0xB800;
// 80 cells of two bytes, character and attribute.
constexpr uint16_t kRowBytes = 160;
// At four columns a channel, the 19th cell takes columns 77 to 79, just inside the frame at 80.
constexpr int kGridChannels = 19;
constexpr int kNoteChannels = 32;
constexpr uint8_t kNoInstrument = 0xFF;
constexpr uint8_t kNoEffect = 0x7F;
constexpr char kMarker = '\xAF';
constexpr char kLevelBlock = '\xDC';

enum Colour : uint8_t {
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kMagenta = 5,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kWhite = 15,
};

// Engine effect codes the grid colours or marks.
enum Effect : uint8_t {
  kPortaUp = 1,
  kPortaDown = 2,
  kTonePorta = 3,
  kVibrato = 4,
  kTonePortaVolumeSlide = 5,
  kVibratoVolumeSlide = 6,
  kTremolo = 7,
  kSetPanning = 8,
  kVolumeSlide = 10,
  kTremor = 32,
};

constexpr std::array<const char*, 12> kNoteNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                    "F#", "G-", "G#", "A-", "A#", "B-"};

// The grid's symbol for an effect, 0 for none.
char EffectSymbol(uint8_t effect) {
  switch (effect) {
    case kPortaUp: return '\x18';
    case kPortaDown: return '\x19';
    case kTonePorta: return '\x0D';
    case kVibrato: return '~';
    case kTonePortaVolumeSlide:
    case kVibratoVolumeSlide: return '\x17';
    case kSetPanning: return 'p';
    case kVolumeSlide: return '\x19';
    case kTremor: return '\xA9';
    default: return 0;
  }
}

enum class Fill { kLeft, kRight, kCentred, kZero };

// Writes text at (x, y) in the field colour, cut or filled to the width.
void WriteField(uint8_t x, uint8_t y, std::size_t width, std::string text, Fill fill) {
  if (text.size() > width) text.resize(width);
  switch (fill) {
    case Fill::kLeft: text = PadRight(text, width); break;
    case Fill::kRight: text = PadLeft(text, width); break;
    // Centres a single character in a field of 3: "L" is first padded to 2 on the left, then to 3
    // on the right.
    case Fill::kCentred: text = PadRight(PadLeft(text, width - 1), width); break;
    case Fill::kZero: text = PadLeft(text, width, '0'); break;
  }
  SetTextAttribute(state.field_colour);
  FastWriteAt(x, y, text);
}

std::string NoteText(uint8_t ch) { return std::string(state.note_texts[ch].data(), 3); }

// A byte count right-aligned in 7 columns; a longer one (a megabyte and
// more has 9 characters) takes the two free columns before the frame
// instead of losing its last digits.
void WriteByteCount(uint8_t y, uint32_t bytes) {
  const std::string text = WithCommas(static_cast<int32_t>(bytes));
  WriteField(71, y, std::clamp<std::size_t>(text.size(), 7, 9), text, Fill::kRight);
}

void FixedFields() {
  std::string name;
  GetSongName(name);
  WriteField(10, 3, 19, name, Fill::kLeft);
  WriteField(10, 4, 20, ModuleAuthor(), Fill::kLeft);
  WriteByteCount(3, GetModuleSize());
  WriteByteCount(4, GetInstrumentMemory() + GetPatternMemory());
  WriteByteCount(5, GetCardMemoryUsed());
}

void RunningFields() {
  const uint8_t order = GetOrder();
  WriteField(38, 4, 7, FractionText(order, GetOrderCount()), Fill::kLeft);
  WriteField(38, 5, 7, FractionText(GetRow(), GetPatternRows(GetOrder())), Fill::kLeft);
  WriteField(38, 3, 7, FractionText(GetPattern(), GetPatternCount()), Fill::kLeft);
  WriteField(53, 3, 7, PadLeft(Decimal(GetSpeed()), 3), Fill::kLeft);
  WriteField(53, 4, 7, PadLeft(Decimal(GetTempo()), 3), Fill::kLeft);
  const std::string volume =
      Decimal(GetGlobalVolume()) + "/" + SeparationCode(shell.stereo_separation);
  WriteField(53, 5, 7, PadLeft(volume, 5), Fill::kLeft);
  WriteField(10, 5, 11, MinSec(GetPlayingSeconds()) + "/" + MinSec(ModulePlayingTime()),
             Fill::kLeft);
}

// Has to run before ChannelRow and GridCell, which both take their note from these texts.
void BuildNoteTexts() {
  for (uint8_t ch = 0; ch < kNoteChannels; ++ch) {
    const int value = GetChannelSemitone(ch) + 16 * GetChannelOctave(ch);
    std::array<char, 3>& text = state.note_texts[ch];
    // Semitone 0 in octave 0 counts as no note, the same test ChannelRow makes for silence.
    if (value == 0) {
      text.fill(kGridDot);
      continue;
    }
    // Octave 4 with semitone 0 gives 64, which reads "C-4". The remainders by 12 and 10 keep the
    // name inside the table and the octave to one digit.
    const char* name = kNoteNames[(value % 16) % 12];
    text = {name[0], name[1], static_cast<char>('0' + (value / 16) % 10)};
  }
}

// The level 0..64 as 0..18 blocks: cyan, light cyan from the 11th, white 18th.
void LevelBar(uint8_t ch, uint8_t row) {
  // Level 1 gives 0 blocks, level 2 gives 1, level 32 gives 9 and level 64 gives 18.
  const int blocks = (4 * GetChannelLevel(ch) + 7) / 14;  // level / 3.5, rounded
  std::string bar(static_cast<std::size_t>(blocks), kLevelBlock);
  // The later colour mark goes in first; inserting at 10 before it would shift the blocks and put
  // this one in the wrong place.
  if (blocks > 17) bar.insert(17, "\\F");
  if (blocks > 10) bar.insert(10, "\\B");
  // The width counts the markup characters as well: a bar of up to 10 blocks has 20 visible cells,
  // columns 60 to 79, so the blanks wipe a longer old bar.
  WriteMarkupAt(60, row, PadRight("\\3" + bar, 22));
}

void ChannelRow(uint8_t ch) {
  const uint8_t row = static_cast<uint8_t>(kFirstChannelRow + ch);
  const bool silent = GetChannelSemitone(ch) == 0 && GetChannelOctave(ch) == 0;
  state.field_colour = silent ? kDarkGrey : GetChannelTriggered(ch) != 0 ? kWhite : kLightGrey;
  // Tested last, so a muted channel stays dark even when a note starts on it.
  if (GetChannelMuted(ch) == 1) state.field_colour = kDarkGrey;

  const uint8_t instrument = GetChannelInstrument(ch);
  std::string name;
  GetInstrumentName(instrument, name);
  WriteField(8, row, 24, name, Fill::kLeft);

  // Column 1 belongs to the frame, so it is written in the frame's colour rather than the field
  // colour. Rows other than the current channel's get their vertical line back, which removes an
  // old marker.
  SetTextAttribute(kDarkGrey);
  FastWriteAt(1, row, std::string(1, ch == shell.CurrentChannel ? kMarker : kVertical));

  // The text already fills both cells, so the zero fill adds nothing: instrument 5 shows with a
  // leading blank, while volume 5 below becomes "05".
  WriteField(3, row, 2, instrument == kNoInstrument ? "  " : PadLeft(Decimal(instrument), 2),
             Fill::kZero);
  WriteField(35, row, 3, NoteText(ch), Fill::kZero);
  WriteField(41, row, 2, Decimal(GetChannelVolume(ch)), Fill::kZero);
  const uint8_t pan = GetChannelPanning(ch);
  // 127 and 128 both count as the middle; 129 and above is right.
  WriteField(45, row, 3, pan <= 126 ? "L" : pan <= 128 ? "M" : "R", Fill::kCentred);
  const uint8_t effect = GetChannelEffect(ch);
  const bool no_effect = effect == 0 || effect == kNoEffect;
  WriteField(50, row, 2, no_effect ? "  " : ZeroPad(effect, 2), Fill::kZero);
  WriteField(55, row, 2, no_effect ? "  " : Decimal(GetChannelEffectParam(ch)), Fill::kZero);
  LevelBar(ch, row);
}

// The colour and text of a channel's cell in the newest grid line.
void GridCell(uint8_t ch, std::array<uint8_t, 32>& volumes) {
  // The colour is settled by tests in rising priority, each overwriting the one before: trigger,
  // volume change, effect, and mute last of all. Reordering them changes what the grid shows.
  const bool triggered = GetChannelTriggered(ch) != 0;
  uint8_t colour = triggered ? kWhite : kDarkGrey;
  const uint8_t volume = GetChannelVolume(ch);
  // Goes into the caller's copy, while the comparison below still uses the volume of the previous
  // grid line.
  volumes[ch] = volume;
  const bool volume_changed = volume != state.remembered_volumes[ch];
  if (volume_changed) colour = kLightBlue;
  const uint8_t effect = GetChannelEffect(ch);
  std::string text;
  if (effect >= kPortaUp && effect <= kVibrato) colour = kGreen;
  if (effect == kSetPanning) colour = kMagenta;
  if (triggered) {
    if (effect == kVibratoVolumeSlide || effect == kTremolo || effect == kVolumeSlide ||
        effect == kTremor) {
      colour = kBlue;
    }
    // A starting note is always shown as such; its effect can only change the colour.
    text = NoteText(ch);
  } else {
    if (effect == kTonePortaVolumeSlide || effect == kVibratoVolumeSlide || effect == kTremor) {
      colour = kBlue;
    }
    if (effect == kVolumeSlide) colour = kLightGreen;
    text = volume_changed ? "v" + ZeroPad(volume, 2) : std::string(3, kGridDot);
    // An effect with a symbol replaces the volume text: a portamento up with parameter 10 shows
    // the up arrow and "0A". Tremolo has no symbol, so the volume or the dots remain.
    if (const char symbol = EffectSymbol(effect)) {
      text = std::string(1, symbol) + Hex2(GetChannelEffectParam(ch));
    }
  }
  if (GetChannelMuted(ch) == 1) colour = kDarkGrey;
  SetTextAttribute(colour);
  FastWriteAt(static_cast<uint16_t>(4 * (ch + 1) + 1), kNewestGridRow, text);
}

void GridLine(uint8_t row) {
  // Whole rows move up by one, vertical lines included, and the top one is lost. The loop must run
  // downwards from the top, so that each row is copied before it is overwritten.
  for (uint8_t y = FirstGridRow(); y < kNewestGridRow; ++y) {
    std::memmove(FarPtr(kTextSegment, static_cast<uint16_t>((y - 1) * kRowBytes)),
                 FarPtr(kTextSegment, static_cast<uint16_t>(y * kRowBytes)), kRowBytes);
  }
  SetTextAttribute(kLightGrey);
  FastWriteAt(2, kNewestGridRow, Hex2(row));
  // Starting from a copy keeps the remembered volumes of channels 19 to 31, which have no grid
  // cell.
  std::array<uint8_t, 32> volumes = state.remembered_volumes;
  for (uint8_t ch = 0; ch < kGridChannels; ++ch) GridCell(ch, volumes);
  state.remembered_volumes = volumes;
  state.last_grid_row = row;
}

void Refresh(bool full) {
  // Read once, so the row compared with the last one is also the row drawn and remembered.
  const uint8_t row = GetRow();
  // ChannelRow leaves its own colour behind, so the panel's cyan has to be set again at each
  // refresh.
  state.field_colour = kCyan;
  if (full) FixedFields();
  RunningFields();
  BuildNoteTexts();
  for (uint8_t ch = 0; ch < state.channel_rows; ++ch) ChannelRow(ch);
  // A refresh on the same row updates the fields but does not scroll the grid.
  if (row != state.last_grid_row && row <= GetPatternRows(GetOrder())) GridLine(row);
}

}  // namespace

}  // namespace norm

// Moves the grid's first row too, to 24 with 16 channels, so the frame on the screen fits again
// only after NormStartMode has redrawn it. The channel rows must be set before that hook runs.
void SetNormChannelRows(uint8_t channels) {
  norm::state.channel_rows = std::min(channels, kNormMaxChannelRows);
}

uint8_t NormChannelRows() { return norm::state.channel_rows; }

void NormStartMode() {
  SetTextRows(50);
  VideoSetCursorShape(0x20, 0);  // bit 5 of the start line hides the cursor
  // Without blinking, the top attribute bit selects a bright background, which the title attribute
  // 0xC0 relies on.
  VideoSetBlink(false);
  norm::DrawFrame();
  // Makes the refresh below draw a first grid line whatever row the engine is on, as long as the
  // row lies within the pattern.
  norm::state.last_grid_row = 255;
  SetTextAttribute(norm::kCyan);
  norm::Refresh(true);
}

void NormUpdateMode() { norm::Refresh(false); }

// Arming shows only in the title row, whose two attributes trade places; NormDisarmMode writes the
// normal one back.
void NormArmMode() {
  VideoSetBlink(false);
  norm::WriteTitleRow(true);
}

void NormDisarmMode() { norm::WriteTitleRow(false); }
