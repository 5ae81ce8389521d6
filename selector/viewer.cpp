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

constexpr uint32_t kCardBankBytes = 256 * 1024;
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

void Centred(MessagePage& page, std::string text) {
  page.lines.push_back({MessagePageLine::Place::kCentred, 0, 0, std::move(text)});
}

void Left(MessagePage& page, std::string text) {
  page.lines.push_back({MessagePageLine::Place::kLeft, 0, 0, std::move(text)});
}

// The playing time shown in a display line from column 53, as seconds. The
// minutes are everything before the colon, so 100 minutes and more count too.
int32_t SecondsOfDisplayLine(const std::string& line) {
  if (line.size() < 53) return 0;
  const std::string time = Trim(std::string_view(line).substr(52));
  const std::size_t colon = time.find(':');
  if (colon == std::string::npos) return 0;
  return TextToNumber(time.substr(0, colon)) * 60 + TextToNumber(time.substr(colon + 1));
}

int32_t Clamped(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

}  // namespace

uint32_t CardMemoryToPlay(uint32_t card_bytes) {
  if (card_bytes % kCardBankBytes == 0) return card_bytes / 1024;
  return card_bytes / kCardBankBytes * 256 + 256;
}

MessagePage ModuleInfoPage() {
  const ModuleRecord& record = RecordBuffer;
  const InfoBlock& info = record.info;
  MessagePage page;
  page.style = PageStyle::kOldStyle;
  page.top = 30;
  page.line_height = 30;
  Centred(page, record.title);
  if (!record.author.empty()) Centred(page, record.author);
  Centred(page, "(" + MinSec(static_cast<int32_t>(info.playing_time)) + ")");
  Left(page, "");
  Left(page, Decimal(info.order_count) + " orders, " + Decimal(info.pattern_count) +
                 " patterns and " + WithCommas(Clamped(info.total_rows)) + " rows");
  Left(page, Decimal(info.channels) + " channels, " + Decimal(info.instrument_count) +
                 " instruments used");
  Left(page, Decimal(static_cast<int32_t>(info.conventional_memory / 1024)) +
                 "k conventional and " + Decimal(static_cast<int32_t>(info.card_memory / 1024)) +
                 "k GUS memory used");
  Left(page, "Could be played on a GUS with " +
                 Decimal(static_cast<int32_t>(CardMemoryToPlay(info.card_memory))) + "k memory");
  Left(page, "Speed is " + Decimal(info.speed) + " ticks/line and tempo is " +
                 Decimal(info.tempo * 2 / 5) + " ticks/sec");
  const DateTime created = UnpackDosDateTime(static_cast<uint16_t>(info.date_time >> 16),
                                             static_cast<uint16_t>(info.date_time));
  Left(page, "Created on " + CountryDateTime(created.year, created.month, created.day, created.hour,
                                             created.minute, created.second));
  Centred(page, "");
  Centred(page, "");
  if (record.author.empty()) Centred(page, "");
  Centred(page, Unscramble(kModuleCreditTop));
  Centred(page, Unscramble(kModuleCreditBottom));
  return page;
}

MessagePage InstrumentNamesPage() {
  MessagePage page;
  page.style = PageStyle::kNewStyle;
  page.top = 5;
  page.line_height = 15;
  page.revealed_first = true;
  for (int i = 0; i < static_cast<int>(kRecordInstruments); ++i) {
    page.lines.push_back({MessagePageLine::Place::kAt, static_cast<int16_t>(i / 30 * 220 + 20),
                          static_cast<int16_t>(i % 30 * 15 + 15),
                          RecordBuffer.instrument_names[i]});
  }
  return page;
}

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
  Centred(page, std::string(ProgramTitle));
  Centred(page, Unscramble(kDatabaseCredit));
  Centred(page, "");
  Centred(page, "Database Information");
  Centred(page, "");
  if (count() == 0) return page;
  int32_t mods = 0;
  int32_t s3ms = 0;
  int32_t xms = 0;
  int64_t seconds = 0;
  int64_t kilobytes = 0;
  for (uint32_t index = 1; index <= count(); ++index) {
    const DirEntry entry = GetEntry(index).entry;
    if (entry.name.find(".MOD") != std::string::npos) {
      ++mods;
    } else if (entry.name.find(".S3M") != std::string::npos) {
      ++s3ms;
    } else if (entry.name.find(".XM") != std::string::npos) {
      ++xms;
    }
    seconds += SecondsOfDisplayLine(entry.display_line);
    kilobytes += std::max(entry.size, 0) / 1024;
  }
  Centred(page, count() == 1 ? "There is one module in the directory"
                             : "There are " + WithCommas(count()) + " modules in the database");
  const int32_t known = mods + s3ms + xms;
  Centred(page, WithCommas(mods) + " MOD (" + Percentage(mods, known) + "%), " + WithCommas(s3ms) +
                    " S3M (" + Percentage(s3ms, known) + "%), " + WithCommas(xms) + " XM (" +
                    Percentage(xms, known) + "%)");
  Centred(page, "Total length of modules is " + Duration(Clamped(seconds)));
  Centred(page, "Total size of modules is " + WithCommas(Clamped(kilobytes)) + "k");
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
