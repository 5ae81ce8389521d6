/*
 * Draws the visible part of an EntryList as text rows and turns keys into cursor moves and
 * searches. The state is two numbers counted from 1: current_index, the entry under the cursor,
 * and top_index, the entry on the first list row. MoveCursor changes the first alone, so a caller
 * runs FollowCursor and then DrawList to bring view and screen into step, while TrySearch sets
 * both and redraws by itself. Keys come through ListReadKey, which splits an extended key over two
 * reads and keeps the second half in variables shared by all screens.
 */
#include "selector/list_screen.h"

#include <vector>

#include "platform/dos/dos.h"
#include "platform/input/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/video/video.h"
#include "support/format.h"
#include "support/textout.h"

namespace {

constexpr uint8_t kNameColour = 8;           // dark grey
constexpr uint8_t kCurrentNameColour = 139;  // light cyan on dark grey
constexpr uint8_t kBrightBackground = 128;
constexpr uint8_t kMiddleDot = 249;
constexpr uint8_t kNameColumn = 3;
constexpr uint8_t kLineColumn = 15;
constexpr std::size_t kLineWidth = 58;
constexpr std::size_t kBlankLineWidth = 74;
constexpr std::size_t kSearchBoxWidth = 16;
constexpr uint8_t kHorizontalLine = 196;
constexpr uint8_t kCursorHidden = 0x20;

uint8_t pending_scan_code = 0;
bool scan_code_pending = false;

std::string TwoDigits(int value) { return ZeroPad(value, 2); }

}  // namespace

bool ListKeyPressed() { return scan_code_pending || KeyAvailable(); }

uint8_t ListReadKey() {
  if (scan_code_pending) {
    scan_code_pending = false;
    return pending_scan_code;
  }
  const uint16_t key = ReadKey();
  const auto character = static_cast<uint8_t>(key & 0xFF);
  if (character == 0) {
    // A key word of 0x5000 gives 0 now and 0x50 (Down) on the next call. The caller has to fetch
    // that scan code before it reads other input, or it passes for a character.
    pending_scan_code = static_cast<uint8_t>(key >> 8);
    scan_code_pending = true;
  }
  return character;
}

void HideTextCursor() {
  const VideoCursor cursor = VideoGetCursor(0);
  VideoSetCursorShape(static_cast<uint8_t>(cursor.start_line | kCursorHidden), cursor.end_line);
}

void WaitForKeyAndDrop() {
  // An extended key needs the second read; otherwise Down's 0x50 would stay pending and reach the
  // next reader as the letter P.
  if (ListReadKey() == kKeyExtended) ListReadKey();
}

void DelayMilliseconds(uint32_t milliseconds) {
  WaitUntil(MachineNow() + pc::MachineTime{milliseconds} * pc::kNanosecondsPerMillisecond);
}

uint8_t SortKeyOfScanCode(uint8_t scan_code) {
  switch (scan_code) {
    case kScanAltN: return 1;
    case kScanAltT: return 2;
    case kScanAltA: return 3;
    case kScanAltC: return 4;
    case kScanAltZ: return 5;
    case kScanAltM: return 6;
    default: return 0;
  }
}

ListScreen::ListScreen(EntryList& list, std::string_view owner, bool light_cyan_for_dark_grey)
    : colourer([](std::string_view) -> uint8_t { return 0; }),
      list_(list),
      owner_(owner),
      light_cyan_for_dark_grey_(light_cyan_for_dark_grey) {}

DirEntry ListScreen::Entry(uint32_t index) {
  // The buffer has the list's own entry size, so a viewer entry arrives with its 4 extra bytes,
  // which follow the part that DecodeDirEntry reads.
  std::vector<uint8_t> bytes(list_.entry_bytes(), 0);
  if (!list_.GetEntry(index, bytes)) return DirEntry{};
  return DecodeDirEntry(bytes);
}

void ListScreen::Error(std::string_view text) const {
  DosWriteText(owner_ + ".Error: " + std::string(text) + "\r\n");
}

void ListScreen::DrawFrame(std::string_view row_one) const {
  SetTextAttribute(7);
  FastWriteAt(1, kBottomRow, std::string(80, ' '));
  SetTextAttribute(kListColour);
  FastWriteAt(kNameColumn, 1, row_one);
  const std::string line(78, static_cast<char>(kHorizontalLine));
  FastWriteAt(kNameColumn, 2, line);
  FastWriteAt(kNameColumn, kStatusRow - 1, line);
  DrawStatusLabels();
}

void ListScreen::DrawStatusLabels() const {
  SetTextAttribute(kListColour);
  FastWriteAt(kNameColumn, kStatusRow, "Size:               Date:                      Time:");
}

void ListScreen::DrawList() {
  for (uint8_t line = 0; line < kListLines; ++line) {
    const uint32_t index = uint32_t{top_index} + line;
    const uint8_t row = kFirstListRow + line;
    if (index > count() || index == 0) {
      SetTextAttribute(7);
      FastWriteAt(kNameColumn, row, std::string(kBlankLineWidth, ' '));
      continue;
    }
    const DirEntry entry = Entry(index);
    const bool current = index == current_index;
    std::string name = entry.name.starts_with('.') ? PadRight(entry.name, 12) : Name83(entry.name);
    name.resize(12, ' ');
    const uint8_t colour = colourer ? colourer(ExtensionOf(entry.name)) : 0;
    uint8_t line_colour = colour;
    if (current) {
      // Adding 128 sets the top attribute bit: colour 7 becomes 135. Dark grey (8) would become
      // 136, but with light_cyan_for_dark_grey_ it takes 139.
      line_colour = light_cyan_for_dark_grey_ && colour == kNameColour
                        ? kCurrentNameColour
                        : static_cast<uint8_t>(colour + kBrightBackground);
    }
    SetTextAttribute(current ? kCurrentNameColour : kNameColour);
    FastWriteAt(kNameColumn, row, name);
    std::string text = "   " + PadRight(entry.display_line, kLineWidth);
    // Holds the text to 61 characters, since a display line may have 60 and its field has 58.
    text.resize(3 + kLineWidth);
    SetTextAttribute(line_colour);
    FastWriteAt(kLineColumn, row, text);
  }

  // The current entry's size, date and time.
  SetTextAttribute(kListColour);
  if (current_index < 1 || current_index > count()) return;
  const DirEntry entry = Entry(current_index);
  const DateTime when = UnpackDosDateTime(static_cast<uint16_t>(uint32_t(entry.date_time) >> 16),
                                          static_cast<uint16_t>(entry.date_time & 0xFFFF));
  const FileDateText date = FileDateAge(when);
  FastWriteAt(8, kStatusRow, PadLeft(WithCommas(std::max(entry.size, 0)), 14));
  FastWriteAt(29, kStatusRow, date.date + PadRight(date.age, 11));
  FastWriteAt(56, kStatusRow,
              TwoDigits(when.hour) + ":" + TwoDigits(when.minute) + ":" + TwoDigits(when.second));
}

void ListScreen::DrawSortKeyName(uint8_t key) const {
  if (key > kSortKeyCount) {
    Error("Program bug: sorting not defined!");
    return;
  }
  SetTextAttribute(kListColour);
  FastWriteAt(71, kBottomRow, PadLeft(SortKeyName(key), 10));
}

void ListScreen::Sort(uint32_t first, uint32_t last, uint8_t key) {
  if (key == 0) return;
  if (key > kSortKeyCount) {
    Error("Program bug: sorting not defined!");
    return;
  }
  list_.SortEntries(first, last, key);
}

bool ListScreen::MoveCursor(uint8_t scan_code, bool viewer_page_down) {
  const int32_t index = current_index;
  const int32_t total = count();
  int32_t moved = index;
  switch (scan_code) {
    case kScanUp: moved = index > 1 ? index - 1 : 1; break;
    case kScanDown: moved = index < total ? index + 1 : index; break;
    case kScanPageUp: moved = index > 44 ? index - 44 : 1; break;
    case kScanPageDown:
      if (viewer_page_down) {
        moved = total > 43 && index < total - 44 ? index + 44 : total;
      } else {
        // With 100 entries, Page Down from 50 goes to 94, and from 56 on it goes to 100.
        moved = index < total - 44 ? index + 44 : total;
      }
      break;
    default: return false;
  }
  // On an empty list Page Down gives total, which is 0; the lower bound keeps the cursor at 1.
  current_index = static_cast<uint16_t>(std::max<int32_t>(moved, 1));
  return true;
}

void ListScreen::FollowCursor() {
  if (current_index < top_index) top_index = current_index;
  // 44 is one less than the 45 list lines: with the cursor on 60 and the top at 1, the top becomes
  // 16 and the view shows 16 to 60.
  if (current_index > top_index + 44) top_index = static_cast<uint16_t>(current_index - 44);
}

bool ListScreen::TrySearch(std::string& prefix, uint8_t character) {
  const std::string wanted = prefix + static_cast<char>(character);
  for (uint32_t index = 1; index <= count(); ++index) {
    if (!StartsWithText(Entry(index).name, wanted)) continue;
    // The prefix grows only when a name matches, so a mistyped character is dropped and the
    // earlier prefix stays in use.
    prefix += static_cast<char>(character >= 'a' && character <= 'z' ? character - 32 : character);
    current_index = static_cast<uint16_t>(index);
    // Puts the match on the middle line where it can: entry 100 gives top 78, so 22 lines stand
    // above it.
    top_index = static_cast<uint16_t>(index > 22 ? index - 22 : 1);
    DrawList();
    return true;
  }
  return false;
}

void ListScreen::DrawSearchBox(const std::string& prefix) const {
  SetTextAttribute(kListColour);
  FastWriteAt(3, kBottomRow, "[" + PadRight(prefix, 12, static_cast<char>(kMiddleDot)) + "]");
}

uint8_t ListScreen::QuickSearch(uint8_t first_character) {
  std::string prefix;
  TrySearch(prefix, first_character);
  DrawSearchBox(prefix);
  uint8_t key = kKeyNone;
  for (;;) {
    key = ListReadKey();
    // The ending key is returned, not handled here. After a 0 its scan code is still pending, and
    // the caller's next ListReadKey must fetch it.
    if (key == kKeyExtended || key == kKeyEnter || key == kKeyEscape) break;
    if (key == kKeyBackspace && !prefix.empty()) prefix.pop_back();
    if (key == kKeyDelete) prefix.clear();
    // Backspace and Delete are passed on as well; ordinary names do not contain those codes, so
    // editing the prefix leaves the cursor where it is until a later character matches.
    TrySearch(prefix, key);
    DrawSearchBox(prefix);
  }
  SetTextAttribute(kListColour);
  FastWriteAt(3, kBottomRow, std::string(kSearchBoxWidth, ' '));
  return key;
}
