#pragma once
// The 80x50 list screen the file selector and the database viewer share:
// 45 list lines from row 3, the current entry's size, date and time on row
// 49, the type-ahead box and the sort key name on row 50, the cursor keys and
// the type-ahead search.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "selector/dir_entry.h"
#include "selector/entry_list.h"

// Keys as the lists read them: an ordinary key gives its character, an
// extended key gives 0 and then its scan code on the next read.
bool ListKeyPressed();
uint8_t ListReadKey();
// Called whenever the lists and their pages look for a key and none is
// there (the shell quits from it when the window is closed); none by default.
void SetListWaitHook(std::function<void()> hook);

// Hides the text cursor (bit 5 of its start line).
void HideTextCursor();

// Waits for a key and drops it, as the information pages do; a request to
// close the window ends the wait too (the caller's loop then quits).
void WaitForKeyAndDrop();
// A pause that lets machine time pass.
void DelayMilliseconds(uint32_t milliseconds);

// The text attribute of a display line by the entry's extension.
using LineColourer = std::function<uint8_t(std::string_view extension)>;

constexpr uint8_t kListLines = 45;
constexpr uint8_t kFirstListRow = 3;
constexpr uint8_t kStatusRow = 49;
constexpr uint8_t kBottomRow = 50;
constexpr uint8_t kListColour = 10;  // light green

enum ScanCode : uint8_t {
  kScanAltE = 0x12,
  kScanAltT = 0x14,
  kScanAltI = 0x17,
  kScanAltO = 0x18,
  kScanAltP = 0x19,
  kScanAltA = 0x1E,
  kScanAltS = 0x1F,
  kScanAltD = 0x20,
  kScanAltG = 0x22,
  kScanAltZ = 0x2C,
  kScanAltC = 0x2E,
  kScanAltN = 0x31,
  kScanAltM = 0x32,
  kScanUp = 0x48,
  kScanPageUp = 0x49,
  kScanDown = 0x50,
  kScanPageDown = 0x51,
};

constexpr uint8_t kKeyExtended = 0;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyDelete = 127;
constexpr uint8_t kKeyNone = 0xFF;

// The sort key an Alt key selects (Alt+N, T, A, C, Z, M give 1..6), 0 for other keys.
uint8_t SortKeyOfScanCode(uint8_t scan_code);

class ListScreen {
 public:
  // owner names the object in error lines ("TLoadFile"). The selector shows
  // the current line's dark grey display line as light cyan on dark grey;
  // the viewer only adds the bright background.
  ListScreen(EntryList& list, std::string_view owner, bool light_cyan_for_dark_grey);

  EntryList& list() { return list_; }
  uint16_t count() const { return list_.count(); }
  // The entry's first 83 bytes; an empty entry when it cannot be read.
  DirEntry Entry(uint32_t index);

  // "<owner>.Error: " and the text as one line on standard output.
  void Error(std::string_view text) const;

  // The 45 list lines and the current entry's values on row 49.
  void DrawList();
  // Row 50 cleared, row 1's text from column 3, the lines of rows 2 and 48
  // and the labels of row 49.
  void DrawFrame(std::string_view row_one) const;
  void DrawStatusLabels() const;
  // The key's name right-aligned in columns 71-80 of row 50; blanks when the
  // key is 0 (no sorting), an error line for any other key outside 1..6.
  void DrawSortKeyName(uint8_t key) const;
  // Sorts entries first..last by the key (0: left as they are).
  void Sort(uint32_t first, uint32_t last, uint8_t key);

  // Up, Down, PgUp and PgDn; false for any other scan code. The viewer's PgDn
  // goes to the last entry unless the list has more than 43 entries.
  bool MoveCursor(uint8_t scan_code, bool viewer_page_down);
  // The view follows the cursor: the top index moves just far enough.
  void FollowCursor();
  // The type-ahead search begun by a typed character; returns the key that
  // ended it (0, 13 or 27), which the key loop then acts on.
  uint8_t QuickSearch(uint8_t first_character);

  uint16_t current_index = 1;
  uint16_t top_index = 1;
  LineColourer colourer;

 private:
  bool TrySearch(std::string& prefix, uint8_t character);
  void DrawSearchBox(const std::string& prefix) const;

  EntryList& list_;
  std::string owner_;
  bool light_cyan_for_dark_grey_ = true;
};
