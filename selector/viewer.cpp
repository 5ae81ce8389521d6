#include "selector/viewer.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/video/video.h"
#include "selector/database.h"
#include "selector/load_file.h"
#include "selector/module_selector.h"
#include "support/format.h"
#include "support/scrambled.h"
#include "support/textout.h"

uint8_t ViewerSortKey = 1;

namespace {

constexpr char kHeader[] =
    "Orbandel Player Database (Alt+D for database info, Alt+N,T,A,C,Z,M for sort)";

constexpr auto kModuleCreditTop = Scramble("These facts were stored when the module was played");
constexpr auto kModuleCreditBottom =
    Scramble("by Orbandel Player - press a key for the instruments");
constexpr auto kDatabaseCredit = Scramble("the module database of Orbandel Player");

void SetViewerColours() {
  VideoSetDacRegister(58, 0, 40, 40);
  VideoSetDacRegister(3, 0, 50, 50);
  VideoSetDacRegister(59, 0, 60, 60);
}

}  // namespace

MessagePage ModuleInfoPage() {
  return ModuleFactsPage(RecordBuffer.title, RecordBuffer.author, RecordBuffer.info,
                         Unscramble(kModuleCreditTop), Unscramble(kModuleCreditBottom));
}

MessagePage InstrumentNamesPage() { return InstrumentNamesPage(RecordBuffer.instrument_names); }

TShowData::TShowData() : list_(kViewerEntryBytes, "TShowData"), screen_(list_, "TShowData", false) {
  SetTextRows(50);
}

TShowData::~TShowData() { list_.ClearEntries(); }

ViewerEntry TShowData::GetEntry(uint32_t index) {
  std::vector<uint8_t> bytes(kViewerEntryBytes, 0);
  ViewerEntry viewer_entry;
  if (!list_.GetEntry(index, bytes)) return viewer_entry;
  viewer_entry.entry = DecodeDirEntry(bytes);
  viewer_entry.record_number =
      static_cast<int32_t>(uint32_t{bytes[83]} | uint32_t{bytes[84]} << 8 |
                           uint32_t{bytes[85]} << 16 | uint32_t{bytes[86]} << 24);
  return viewer_entry;
}

void TShowData::AddRecordEntry(uint32_t record_number) {
  ReadRecord(record_number);
  if (!list_.AddEntry()) return;
  DirEntry entry;
  entry.name = RecordBuffer.file_name;
  entry.display_line = RecordDisplayLine();
  entry.kind = EntryKind::kFile;
  entry.size = static_cast<int32_t>(std::min<uint32_t>(RecordBuffer.info.file_size, INT32_MAX));
  entry.date_time = static_cast<int32_t>(RecordBuffer.info.date_time);
  std::vector<uint8_t> bytes(kViewerEntryBytes, 0);
  EncodeDirEntry(entry, bytes);
  for (int i = 0; i < 4; ++i) bytes[83 + i] = static_cast<uint8_t>(record_number >> (8 * i));
  list_.PutEntry(list_.count(), bytes);
}

bool TShowData::ReadDatabase() {
  list_.ClearEntries();
  uint16_t data_handle = 0;
  uint16_t index_handle = 0;
  if (DosOpen(DatabaseDataPath(), kDosReadOnly, data_handle) != kDosOk) return false;
  if (DosOpen(DatabaseIndexPath(), kDosReadOnly, index_handle) != kDosOk) {
    DosClose(data_handle);
    return false;
  }
  uint32_t index_bytes = 0;
  DosFileSize(index_handle, index_bytes);
  DosClose(index_handle);
  DosClose(data_handle);
  const uint32_t records = index_bytes / kIndexEntryBytes;
  for (uint32_t number = 1; number <= records && list_.count() < EntryList::kMaxEntries; ++number) {
    AddRecordEntry(number);
  }
  screen_.Sort(1, count(), ViewerSortKey);
  screen_.current_index = 1;
  screen_.top_index = 1;
  return true;
}

void TShowData::Draw() {
  screen_.DrawFrame(kHeader);
  screen_.DrawList();
  screen_.DrawSortKeyName(ViewerSortKey);
}

void TShowData::RestoreScreen() {
  SetTextRows(50);
  VideoSetBlink(false);
  SetViewerColours();
  HideTextCursor();
  Draw();
}

void TShowData::ShowModuleInfo() {
  if (count() == 0) return;
  ReadRecord(static_cast<uint32_t>(GetEntry(screen_.current_index).record_number));
  ShowPageAndWait(ModuleInfoPage(), 100);
  ShowPageAndWait(InstrumentNamesPage(), 0);
  RestoreScreen();
}

MessagePage TShowData::DatabaseInfoPage() {
  MessagePage page;
  page.style = PageStyle::kOldStyle;
  page.top = 30;
  page.line_height = 30;
  page.Centred(std::string(ProgramTitle));
  page.Centred(Unscramble(kDatabaseCredit));
  page.Centred("");
  page.Centred("Database Information");
  page.Centred("");
  if (count() == 0) return page;
  ModuleTotals totals;
  for (uint32_t index = 1; index <= count(); ++index) totals.Add(GetEntry(index).entry);
  AddTotalsLines(page, totals, "database");
  return page;
}

void TShowData::ShowDatabaseInfo() {
  ShowPageAndWait(DatabaseInfoPage(), 0);
  RestoreScreen();
}

uint8_t TShowData::KeyLoop() {
  for (;;) {
    if (read_key_) last_key_ = ListKeyPressed() ? ListReadKey() : kKeyNone;
    read_key_ = true;
    if (last_key_ == kKeyExtended) {
      last_key_ = ListReadKey();
      if (const uint8_t key = SortKeyOfScanCode(last_key_); key != 0) {
        ViewerSortKey = key;
        screen_.DrawSortKeyName(ViewerSortKey);
        screen_.Sort(1, count(), ViewerSortKey);
      } else if (last_key_ == kScanAltD) {
        ShowDatabaseInfo();
      } else {
        screen_.MoveCursor(last_key_, true);
      }
      screen_.FollowCursor();
      screen_.DrawList();
      if (std::find(kViewerExitKeys.begin(), kViewerExitKeys.end(), last_key_) !=
          kViewerExitKeys.end()) {
        return last_key_;
      }
    } else if (last_key_ == kKeyEnter) {
      ShowModuleInfo();
    } else if (last_key_ == kKeyEscape) {
      return last_key_;
    } else if (last_key_ != kKeyNone) {
      last_key_ = screen_.QuickSearch(last_key_);
      read_key_ = false;
    }
  }
}

uint8_t ShowDatabase(bool) {
  TShowData viewer;
  viewer.SetColourer(ModuleColourer);
  VideoSetBlink(false);
  SetViewerColours();
  HideTextCursor();
  if (!viewer.ReadDatabase()) return kKeyEscape;
  viewer.Draw();
  return viewer.KeyLoop();
}
