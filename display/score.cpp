// The score screen: the page of five staves with its side panel, and one
// column of notes written for every new row of the engine.
#include "display/score.h"

#include <algorithm>
#include <array>
#include <string>

#include "display/graphics_mode.h"
#include "display/header_band.h"
#include "display/module_facts.h"
#include "display/panel_text.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "shell/shell.h"
#include "support/fatal.h"
#include "support/format.h"

namespace {

constexpr uint8_t kPaper = 80;
constexpr uint8_t kInk = 0;
constexpr uint16_t kPageBanks = 13;
constexpr int kStaves = 5;
constexpr int kRowsPerPage = 64;
// The middle line of a staff holds step 29; lower steps count as low notes.
constexpr int kMiddleStep = 29;
constexpr uint8_t kNoInstrument = 0xFF;

constexpr uint8_t kGlyphItem = 7;
constexpr int kGlyphSize = 6;
constexpr uint8_t kGlyphEmpty = 254;
using Glyph = std::array<uint8_t, kGlyphSize * kGlyphSize>;

constexpr int kPanelX = 660;

// The side panel's values, each remembered as last drawn so that an update
// erases exactly the old text.
enum Slot : size_t {
  kTitle,
  kAuthor,
  kTime,
  kPatternField,
  kOrderField,
  kRowField,
  kSpeedField,
  kTempoField,
  kVolumeField,
  kFileSize,
  kConvUsed,
  kGusUsed,
  kSlotCount,
};

struct SlotPlace {
  int16_t x;
  int16_t y;
};
constexpr std::array<SlotPlace, kSlotCount> kSlotPlaces = {{
    {741, 140},
    {741, 160},
    {741, 180},
    {750, 290},
    {750, 310},
    {750, 330},
    {750, 440},
    {750, 460},
    {750, 480},
    {768, 590},
    {768, 610},
    {768, 630},
}};

struct Label {
  int16_t y;
  const char* text;
};
constexpr Label kLabels[] = {
    {140, "Module : "},  {160, "Author : "},    {180, "Time   : "},    {290, "Pattern : "},
    {310, "Order   : "}, {330, "Row     : "},   {440, "Speed   : "},   {460, "Tempo   : "},
    {480, "Volume  : "}, {590, "File Size : "}, {610, "Conv Used : "}, {630, "GUS Used  : "},
};

// The pitch steps noted on one staff in the current row.
struct StaffSteps {
  std::array<int, 32> steps{};
  int count = 0;
};

struct State {
  Glyph glyph{};
  InstrumentList instruments;
  std::array<StaffSteps, InstrumentList::kCapacity> staff_steps{};
  std::array<std::string, kSlotCount> slots;
  uint8_t channels = 0;
  // The engine row last drawn (-1 before the first); the page's order and
  // its half of a long pattern (row div 64).
  int last_row = -1;
  int page_order = -1;
  int page_part = -1;
};

State state;
TGrafDesktop desktop;

void DrawSlot(Slot slot, const std::string& text) {
  const SlotPlace place = kSlotPlaces[slot];
  ReplaceText(place.x, place.y, kPaper, state.slots[slot], text);
  state.slots[slot] = text;
}

std::string SongName() {
  std::string name;
  GetSongName(name);
  return name;
}

void DoubleBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Rectangle(x1, y1, x2, y2);
  Rectangle(static_cast<int16_t>(x1 - 1), static_cast<int16_t>(y1 - 1),
            static_cast<int16_t>(x2 + 1), static_cast<int16_t>(y2 + 1));
}

void DrawPanelFrame(const std::string& title, const std::string& author) {
  const int width =
      std::max({21, static_cast<int>(title.size()) + 11, static_cast<int>(author.size()) + 11});
  DoubleBox(kPanelX, 130, static_cast<int16_t>(kPanelX + 9 * width), 203);
  for (const int16_t top : {280, 430, 580}) {
    DoubleBox(kPanelX, top, 849, static_cast<int16_t>(top + 73));
  }
  for (const Label& label : kLabels) DrawText(kPanelX, label.y, label.text);
}

void UpdateRunningSlots(uint8_t row) {
  const uint8_t order = GetOrder();
  DrawSlot(kTime, MinSec(GetPlayingSeconds()));
  DrawSlot(kPatternField, FractionText(GetPattern(), GetPatternCount()));
  DrawSlot(kOrderField, FractionText(order, GetOrderCount()));
  DrawSlot(kRowField, FractionText(row, GetPatternRows(order)));
  DrawSlot(kSpeedField, PadRight(Decimal(GetSpeed()), 3));
  DrawSlot(kTempoField, PadRight(Decimal(GetTempo()), 3));
  DrawSlot(kVolumeField,
           PadRight(Decimal(GetGlobalVolume()) + "/" + SeparationCode(shell.stereo_separation), 5));
}

// The page is wiped to paper; the staves, the header and the panel with all
// its values are drawn anew, and the instruments start over.
void DrawPage() {
  FillVideoMemory(kPageBanks, kPaper);
  SetColor(kInk);
  for (int staff = 1; staff <= kStaves; ++staff) {
    const int top = 150 * staff - 80;
    for (int line = 0; line < 5; ++line) HLine(5, static_cast<int16_t>(top + 10 * line), 645);
    for (int bar = 0; bar <= 8; ++bar) ScoreStroke(80 * bar + 5, top, top + 40);
  }
  state.instruments.Clear();
  state.channels = GetChannelCount();
  SetFont(&DesktopFont);
  DrawHeader(0, kPaper);
  SetColor(kInk);
  state.slots = {};
  const std::string title = SongName();
  const std::string author = ModuleAuthor();
  DrawPanelFrame(title, author);
  DrawSlot(kTitle, title);
  DrawSlot(kAuthor, author);
  DrawSlot(kFileSize, WithCommas(static_cast<int32_t>(GetModuleSize())));
  DrawSlot(kConvUsed, WithCommas(static_cast<int32_t>(GetInstrumentMemory() + GetPatternMemory())));
  DrawSlot(kGusUsed, WithCommas(static_cast<int32_t>(GetCardMemoryUsed())));
  UpdateRunningSlots(GetRow());
}

void ReadGlyph() {
  if (!ReadPackBytes(OrbandelPack, kGlyphItem, 0, state.glyph)) {
    FatalError("Score.StartMode: Note glyph item 7 of " + OrbandelPack.PackName +
               " is shorter than 36 bytes!");
  }
  state.glyph.back() = kGlyphEmpty;
}

// The note head with its top-left cell at (x - 2, y - 3); turned by 180
// degrees in the same place for a stem down.
void DrawHead(int x, int y, bool rotated) {
  const auto colour = static_cast<uint8_t>(GetColor());
  for (int row = 0; row < kGlyphSize; ++row) {
    for (int column = 0; column < kGlyphSize; ++column) {
      if (state.glyph[static_cast<size_t>(row * kGlyphSize + column)] == kGlyphEmpty) continue;
      const int dx = rotated ? kGlyphSize - 1 - column : column;
      const int dy = rotated ? kGlyphSize - 1 - row : row;
      PutPixel(static_cast<uint16_t>(x - 2 + dx), static_cast<uint16_t>(y - 3 + dy), colour);
    }
  }
}

void LedgerLine(int x, int y) {
  HLine(static_cast<int16_t>(x - 20), static_cast<int16_t>(y), static_cast<int16_t>(x + 20));
}

void WriteNote(int x, const StartedNote& note) {
  int staff = state.instruments.Find(note.instrument);
  if (staff == 0) {
    staff = state.instruments.Append(note.instrument);
    if (staff == 0) return;  // a 33rd instrument on one page has no staff
    std::string name;
    GetInstrumentName(note.instrument, name);
    DrawText(kPanelX, static_cast<int16_t>(150 * staff - 65),
             Decimal(note.instrument) + ": " + name);
  }
  if (shell.one_score) staff = 1;
  const int step = NoteStep(note.octave, note.semitone);
  const int y = ScoreNoteY(staff, step);
  SetColor(kInk);
  if (step % 2 != 0) {
    for (const int line : {y, y - 10, y + 10}) LedgerLine(x, line);
  } else {
    for (const int line : {y - 5, y + 5}) LedgerLine(x, line);
  }
  DrawHead(x, y, false);
  StaffSteps& noted = state.staff_steps[static_cast<size_t>(staff - 1)];
  const auto end = noted.steps.begin() + noted.count;
  if (std::find(noted.steps.begin(), end, step) == end && noted.count < 32) {
    noted.steps[static_cast<size_t>(noted.count++)] = step;
  }
  if (IsSharp(note.semitone)) {
    Rectangle(static_cast<int16_t>(x - 5), static_cast<int16_t>(y - 4), static_cast<int16_t>(x + 5),
              static_cast<int16_t>(y + 3));
  }
}

// One stem per pitch noted on a staff, up when at least half the notes are
// low, else down with the heads turned.
void DrawStems(int x) {
  for (int staff = 1; staff <= kStaves; ++staff) {
    const StaffSteps& noted = state.staff_steps[static_cast<size_t>(staff - 1)];
    if (noted.count == 0) continue;
    const auto end = noted.steps.begin() + noted.count;
    const auto low = std::count_if(noted.steps.begin(), end, [](int h) { return h < kMiddleStep; });
    const bool up = low >= noted.count - low;
    for (auto step = noted.steps.begin(); step != end; ++step) {
      const int y = ScoreNoteY(staff, *step);
      if (up) {
        ScoreStroke(x + 3, y - 24, y - 1);
      } else {
        ScoreStroke(x - 3, y - 2, y + 23);
        DrawHead(x, y, true);
      }
    }
  }
}

}  // namespace

void ScoreStartMode() {
  desktop.Init(LargeScreenSelector(), true);
  state.page_order = GetOrder();
  state.page_part = GetRow() / kRowsPerPage;
  DrawPage();
  ReadGlyph();
  state.last_row = -1;
}

void ScoreUpdateMode() {
  const uint8_t row = GetRow();
  if (row == state.last_row) return;
  for (StaffSteps& noted : state.staff_steps) noted.count = 0;
  const uint8_t order = GetOrder();
  if (order != state.page_order || row / kRowsPerPage != state.page_part) {
    state.page_order = order;
    state.page_part = row / kRowsPerPage;
    DrawPage();
  }
  UpdateRunningSlots(row);
  state.last_row = FirstRowAhead(state.channels) ? -1 : row;
  const int x = ScoreNoteX(row);
  for (uint8_t channel = 0; channel < state.channels; ++channel) {
    StartedNote note;
    if (ChannelStartsNote(channel, note) && note.instrument != kNoInstrument) WriteNote(x, note);
  }
  DrawStems(x);
}
