#pragma once
// The database viewer TShowData: every record of the module database in the
// selector's list screen, sortable by the same six keys, with the stored
// facts of one module (Enter) and totals over the database (Alt+D).
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "selector/dir_entry.h"
#include "selector/entry_list.h"
#include "selector/list_screen.h"
#include "selector/pages.h"

// The viewer's own sort key, kept for the whole run.
extern uint8_t ViewerSortKey;

// The keys besides Escape that leave the viewer: Alt+I, P, S and G.
inline constexpr std::array<uint8_t, 4> kViewerExitKeys = {kScanAltI, kScanAltP, kScanAltS,
                                                           kScanAltG};

// A viewer entry: the list entry and its record number.
struct ViewerEntry {
  DirEntry entry;
  int32_t record_number = 0;
};

class TShowData {
 public:
  // Init: the 50-row text mode.
  TShowData();
  ~TShowData();
  TShowData(const TShowData&) = delete;
  TShowData& operator=(const TShowData&) = delete;

  // Lists every record, sorted by ViewerSortKey; false when a database file
  // cannot be opened (the viewer then returns at once).
  bool ReadDatabase();
  void Draw();
  // Runs the keys until Escape or an exit key; returns that key (27 or a scan code).
  uint8_t KeyLoop();

  ViewerEntry GetEntry(uint32_t index);
  uint16_t count() const { return list_.count(); }
  uint16_t current_index() const { return screen_.current_index; }
  void Error(std::string_view text) const { screen_.Error(text); }
  void SetColourer(LineColourer colourer) { screen_.colourer = std::move(colourer); }

  // The totals page over the list.
  MessagePage DatabaseInfoPage();

 private:
  void AddRecordEntry(uint32_t record_number);
  void ShowModuleInfo();
  void ShowDatabaseInfo();
  void RestoreScreen();

  EntryList list_;
  ListScreen screen_;
  bool read_key_ = true;
  uint8_t last_key_ = kKeyNone;
};

// The two pages of one module's facts, from the record in RecordBuffer.
MessagePage ModuleInfoPage();
MessagePage InstrumentNamesPage();
// The card memory rounded up to whole 256 KiB, in kilobytes.
uint32_t CardMemoryToPlay(uint32_t card_bytes);

// The viewer from the shell: its screen, colours and procedures, the list,
// the keys; returns the closing key.
uint8_t ShowDatabase(bool create_new);
