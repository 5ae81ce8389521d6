// The compact information panel: three label lines under the header band and
// twelve fields, each redrawn over its own old text so that nothing flickers
// and a shorter text wipes the tail of a longer one.
#include <array>
#include <string>

#include "display/header_band.h"
#include "display/module_facts.h"
#include "display/panel_text.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "shell/shell.h"
#include "support/format.h"

namespace {

// Field slots by what they show.
enum Slot : uint8_t {
  kModuleSlot = 1,
  kAuthorSlot = 2,
  kFileSizeSlot = 3,
  kConvUsedSlot = 4,
  kGusUsedSlot = 5,
  kOrderSlot = 6,
  kRowSlot = 7,
  kPatternSlot = 8,
  kSpeedSlot = 9,
  kTempoSlot = 10,
  kVolumeSlot = 11,
  kTimeSlot = 12,
};

// Field columns as PanelField takes them: the value's first cell is column - 2.
constexpr uint8_t kLeftColumn = 10;    // module, author, time
constexpr uint8_t kMiddleColumn = 38;  // pattern, order, row
constexpr uint8_t kRightColumn = 54;   // speed, tempo, volume
constexpr uint8_t kBytesColumn = 71;   // file size, conv used, GUS used
constexpr uint8_t kFirstLine = 3;      // y = 40
constexpr uint8_t kSecondLine = 4;     // y = 60
constexpr uint8_t kThirdLine = 5;      // y = 80
constexpr std::size_t kTitleWidth = 19;
constexpr std::size_t kAuthorWidth = 20;
constexpr std::size_t kTimeWidth = 11;
constexpr std::size_t kShortWidth = 7;

// Slot numbers start at 1, so element 0 stays unused. Each string is the padded text now on the
// screen, which ReplaceText needs in order to erase it.
std::array<std::string, kPanelSlots + 1> slots;
// Gives PanelSlotText something to return by reference for a slot out of range.
const std::string kNoText;
// Set by DrawInfoPanel and read by every PanelField, so the panel has to be drawn before its
// fields.
uint8_t panel_background = 0;

std::string ByteCount(uint32_t bytes) { return WithCommas(static_cast<int32_t>(bytes)); }

void FixedFields() {
  std::string title;
  GetSongName(title);
  // The title is cut here, since PanelField is only asked to pad: 19 characters at most, so a long
  // name stays inside its field.
  PanelField(kModuleSlot, kLeftColumn, kFirstLine, kTitleWidth, title.substr(0, kTitleWidth),
             PanelAlign::kLeft);
  PanelField(kAuthorSlot, kLeftColumn, kSecondLine, kAuthorWidth,
             ModuleAuthor().substr(0, kAuthorWidth), PanelAlign::kLeft);
  PanelField(kFileSizeSlot, kBytesColumn, kFirstLine, kShortWidth, ByteCount(GetModuleSize()),
             PanelAlign::kRight);
  PanelField(kConvUsedSlot, kBytesColumn, kSecondLine, kShortWidth,
             ByteCount(GetInstrumentMemory() + GetPatternMemory()), PanelAlign::kRight);
  PanelField(kGusUsedSlot, kBytesColumn, kThirdLine, kShortWidth, ByteCount(GetCardMemoryUsed()),
             PanelAlign::kRight);
}

void RunningFields() {
  // Read once, so that the order shown and the row count looked up below belong to the same order.
  const uint8_t order = GetOrder();
  PanelField(kOrderSlot, kMiddleColumn, kSecondLine, kShortWidth,
             FractionText(order, GetOrderCount()), PanelAlign::kLeft);
  PanelField(kRowSlot, kMiddleColumn, kThirdLine, kShortWidth,
             FractionText(GetRow(), GetPatternRows(order)), PanelAlign::kLeft);
  PanelField(kPatternSlot, kMiddleColumn, kFirstLine, kShortWidth,
             FractionText(GetPattern(), GetPatternCount()), PanelAlign::kLeft);
  // Padded twice: speed 6 first becomes three cells with the digit last, then PanelField fills up
  // to 7 on the right. The units digit so keeps its place.
  PanelField(kSpeedSlot, kRightColumn, kFirstLine, kShortWidth, PadLeft(Decimal(GetSpeed()), 3),
             PanelAlign::kLeft);
  PanelField(kTempoSlot, kRightColumn, kSecondLine, kShortWidth, PadLeft(Decimal(GetTempo()), 3),
             PanelAlign::kLeft);
  const std::string volume =
      Decimal(GetGlobalVolume()) + "/" + SeparationCode(shell.stereo_separation);
  PanelField(kVolumeSlot, kRightColumn, kThirdLine, kShortWidth, PadLeft(volume, 5),
             PanelAlign::kLeft);
  PanelField(kTimeSlot, kLeftColumn, kThirdLine, kTimeWidth,
             MinSec(GetPlayingSeconds()) + "/" + MinSec(ModulePlayingTime()), PanelAlign::kLeft);
}

}  // namespace

// Sets no text colour, so the labels take the one the caller selected. It leaves the slots alone
// too; after a repaint UpdateInfoPanel(true) must follow, or old texts would be taken as still
// visible.
void DrawInfoPanel(uint8_t background) {
  SetFont(&DesktopFont);
  for (int line = 0; line < 3; ++line) {
    DrawText(0, static_cast<int16_t>(40 + 20 * line), kPanelLabelLines[line]);
  }
  DrawHeader(kHeaderLight, background);
  panel_background = background;
}

void UpdateInfoPanel(bool full) {
  if (full) {
    // A full update follows a repainted screen, where the old texts are gone; forgetting them
    // keeps ReplaceText from erasing what is not there.
    for (std::string& text : slots) text.clear();
    FixedFields();
  }
  RunningFields();
}

void PanelField(uint8_t slot, uint8_t column, uint8_t line, std::size_t width,
                std::string_view text, PanelAlign alignment) {
  if (slot == 0 || slot > kPanelSlots) return;
  std::string padded =
      alignment == PanelAlign::kLeft ? PadRight(text, width) : PadLeft(text, width);
  SetColor(kPanelValueColour);
  ReplaceText(static_cast<int16_t>(9 * column - 27), static_cast<int16_t>(20 * line - 20),
              panel_background, slots[slot], padded);
  // Stored only after drawing, which needs the previous text; the move empties padded, so it must
  // come last.
  slots[slot] = std::move(padded);
}

// The text comes with its padding, and the reference shows later redraws of the slot.
const std::string& PanelSlotText(uint8_t slot) {
  return slot >= 1 && slot <= kPanelSlots ? slots[slot] : kNoText;
}
