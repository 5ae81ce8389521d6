/*
 * Keeps module records in a data file and a file of fixed-size index entries. FindRecord holds
 * both open for reading and searches an in-memory copy of the index; AddRecord closes them, writes
 * the two files and then brings the copy up to date. FindRecord, ReadRecord and AddRecord share
 * the one RecordBuffer, and RecordDisplayLine formats whatever was put there last. FindRecord and
 * ReadRecord do nothing until StartDatabase has found both files or an add has succeeded.
 */
#include "selector/database.h"

#include <algorithm>
#include <optional>

#include "engine/engine.h"
#include "platform/dos/dos.h"
#include "selector/database_index.h"
#include "selector/dir_entry.h"
#include "selector/probe.h"
#include "support/format.h"

ModuleRecord RecordBuffer;
bool DatabasePresent = false;

namespace {

constexpr uint8_t kFileAttributes =
    kDosAttrReadOnly | kDosAttrHidden | kDosAttrSystem | kDosAttrArchive;
// The longest record: three names, the count, 128 instrument names, the numbers.
constexpr uint32_t kMaxRecordBytes = 13 + 28 + 28 + 1 + kRecordInstruments * 28 + kInfoBlockBytes;

// The lookup files FindRecord keeps open, and where its next search begins.
struct LookupFiles {
  bool open = false;
  uint16_t index_handle = 0;
  uint16_t data_handle = 0;
  // Counts entries from 0 and may equal the entry count, which the next FindRecord turns back into
  // 0.
  uint32_t next_entry = 0;
};
LookupFiles lookup;
DatabaseIndex index_copy;

// Little-endian writing and reading of the record's fields.
class RecordWriter {
 public:
  // Writes a length byte and then just the characters, without padding, so records differ in
  // length and can only be read from their start.
  void Text(std::string_view text, std::size_t capacity) {
    const std::size_t length = std::min(text.size(), capacity);
    bytes_.push_back(static_cast<uint8_t>(length));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + length);
  }
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void Word(uint16_t value) { Number(value, 2); }
  void Long(uint32_t value) { Number(value, 4); }
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void Number(uint32_t value, int width) {
    // The low byte goes first: the word 0x1234 is stored as 34 12.
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

// Reads past the end give zeros, so a record cut short reads as far as it goes.
class RecordReader {
 public:
  explicit RecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Number(2)); }
  uint32_t Long() { return Number(4); }
  // A stored length past the field keeps the field's worth of characters.
  std::string Text(std::size_t capacity) {
    const std::size_t length = Byte();
    const std::size_t available = std::min(length, bytes_.size() - std::min(at_, bytes_.size()));
    std::string text(bytes_.begin() + at_, bytes_.begin() + at_ + available);
    // Moves past the whole stored text even when the capacity keeps less of it, so the next field
    // is read from its own start: a stored length of 40 with a capacity of 27 returns 27
    // characters and moves on by 40.
    at_ += length;
    return CutTo(std::move(text), capacity);
  }

 private:
  uint32_t Number(int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint32_t{Byte()} << (8 * i);
    return value;
  }
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The order of these calls is the file format, and DecodeInfo must read in the same order. Seven
// words and six longs make 38 bytes; the 32 zeros fill the block up to kInfoBlockBytes, 70.
void EncodeInfo(const InfoBlock& info, RecordWriter& out) {
  out.Word(info.channels);
  out.Long(info.file_size);
  out.Word(info.speed);
  out.Word(info.tempo);
  out.Word(info.global_volume);
  out.Word(info.pattern_count);
  out.Word(info.order_count);
  out.Long(info.total_rows);
  out.Word(info.instrument_count);
  out.Long(info.playing_time);
  out.Long(info.conventional_memory);
  out.Long(info.card_memory);
  out.Long(info.date_time);
  out.Zeros(32);
}

InfoBlock DecodeInfo(RecordReader& in) {
  InfoBlock info;
  info.channels = in.Word();
  info.file_size = in.Long();
  info.speed = in.Word();
  info.tempo = in.Word();
  info.global_volume = in.Word();
  info.pattern_count = in.Word();
  info.order_count = in.Word();
  info.total_rows = in.Long();
  info.instrument_count = in.Word();
  info.playing_time = in.Long();
  info.conventional_memory = in.Long();
  info.card_memory = in.Long();
  info.date_time = in.Long();
  return info;
}

// The record at a position of the data file, into RecordBuffer.
void ReadRecordAt(uint16_t data_handle, uint32_t position, bool with_file_name) {
  // Emptied first, so each early return below leaves an empty record instead of the previous one.
  RecordBuffer = ModuleRecord{};
  uint32_t size = 0;
  uint32_t at = 0;
  if (DosFileSize(data_handle, size) != kDosOk || position >= size) return;
  // The files do not store a record's length, so this reads as much as the longest record could
  // take, or up to the end of the file. Bytes of the following records may come along; decoding
  // stops by itself after the numbers.
  std::vector<uint8_t> bytes(std::min(kMaxRecordBytes, size - position));
  uint32_t read = 0;
  if (DosSeek(data_handle, static_cast<int32_t>(position), kDosSeekStart, at) != kDosOk ||
      DosRead(data_handle, bytes.data(), static_cast<uint32_t>(bytes.size()), read) != kDosOk) {
    return;
  }
  bytes.resize(read);
  RecordBuffer = DecodeRecord(bytes, with_file_name);
}

// Gives the caller either both handles or none: when the index cannot be opened, the data file is
// closed again.
bool OpenBoth(uint8_t mode, uint16_t& index_handle, uint16_t& data_handle) {
  if (DosOpen(DatabaseDataPath(), mode, data_handle) != kDosOk) return false;
  if (DosOpen(DatabaseIndexPath(), mode, index_handle) != kDosOk) {
    DosClose(data_handle);
    return false;
  }
  return true;
}

bool OpenLookupFiles() {
  if (lookup.open) return true;
  if (!OpenBoth(kDosReadOnly, lookup.index_handle, lookup.data_handle)) return false;
  lookup.open = true;
  lookup.next_entry = 0;
  // Runs once per opening. Searches from here until CloseLookupFiles use the copy without looking
  // at the files' sizes or dates again.
  index_copy.Refresh(lookup.index_handle, lookup.data_handle);
  return true;
}

// Opens a database file for reading and writing, creating it when missing.
uint16_t OpenForAdding(const std::string& path, uint16_t& handle) {
  const uint16_t error = DosOpen(path, kDosReadWrite, handle);
  // Only a missing file is created; any other error goes back to the caller with the file left as
  // it is.
  if (error != kDosFileNotFound) return error;
  return DosCreate(path, 0, handle);
}

// Cuts a file back to the given length (a write of nothing ends the file there).
void CutFile(uint16_t handle, uint32_t length) {
  uint32_t at = 0;
  uint32_t written = 0;
  if (DosSeek(handle, static_cast<int32_t>(length), kDosSeekStart, at) == kDosOk) {
    DosWrite(handle, nullptr, 0, written);
  }
}

uint16_t WriteAt(uint16_t handle, uint32_t position, std::span<const uint8_t> bytes) {
  uint32_t at = 0;
  uint32_t written = 0;
  if (const uint16_t error = DosSeek(handle, static_cast<int32_t>(position), kDosSeekStart, at)) {
    return error;
  }
  const uint16_t error =
      DosWrite(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  if (error != kDosOk) return error;
  // DOS reports a full disk as a successful write of fewer bytes, so the count has to be compared
  // as well.
  return written == bytes.size() ? uint16_t{kDosOk} : kIoWriteError;
}

}  // namespace

std::string DatabaseDataPath() { return ProgramDir() + "ORBANDEL.DAT"; }
std::string DatabaseIndexPath() { return ProgramDir() + "ORBANDEL.IDX"; }

void StartDatabase() {
  uint8_t attributes = 0;
  DatabasePresent = DosGetAttributes(DatabaseDataPath(), attributes) == kDosOk &&
                    DosGetAttributes(DatabaseIndexPath(), attributes) == kDosOk;
}

std::vector<uint8_t> EncodeRecord(const ModuleRecord& record) {
  RecordWriter out;
  out.Text(record.file_name, kEntryNameLength);
  out.Text(record.title, kRecordTextLength);
  out.Text(record.author, kRecordTextLength);
  // One past the last instrument name that is not blank. Blank names before it are still written,
  // which keeps the others at their numbers: with only names 0 and 5 filled, the count is 6 and
  // six texts follow.
  std::size_t named = 0;
  for (std::size_t i = 0; i < kRecordInstruments; ++i) {
    if (!Trim(record.instrument_names[i]).empty()) named = i + 1;
  }
  out.Byte(static_cast<uint8_t>(named));
  for (std::size_t i = 0; i < named; ++i) out.Text(record.instrument_names[i], kRecordTextLength);
  EncodeInfo(record.info, out);
  return out.Take();
}

ModuleRecord DecodeRecord(std::span<const uint8_t> bytes, bool with_file_name) {
  RecordReader in(bytes);
  ModuleRecord record;
  // Read even when it is not wanted, because the title can only be reached by passing over the
  // name.
  std::string file_name = in.Text(kEntryNameLength);
  if (with_file_name) record.file_name = std::move(file_name);
  record.title = in.Text(kRecordTextLength);
  record.author = in.Text(kRecordTextLength);
  // The count byte can be as high as 255; the limit keeps the loop inside the 128 names.
  const std::size_t named = std::min<std::size_t>(in.Byte(), kRecordInstruments);
  for (std::size_t i = 0; i < named; ++i) record.instrument_names[i] = in.Text(kRecordTextLength);
  record.info = DecodeInfo(in);
  return record;
}

ModuleRecord RecordOfLoadedModule(std::string_view full_path) {
  ModuleRecord record;
  record.file_name = CutTo(FileNameOf(full_path), kEntryNameLength);
  std::string title;
  GetSongName(title);
  record.title = CutTo(title, kRecordTextLength);
  record.author = CutTo(FindAuthor(), kRecordTextLength);
  for (std::size_t i = 0; i < kRecordInstruments; ++i) {
    std::string name;
    GetInstrumentName(static_cast<uint8_t>(i), name);
    record.instrument_names[i] = CutTo(Trim(name), kRecordTextLength);
  }
  InfoBlock& info = record.info;
  info.channels = GetChannelCount();
  info.speed = GetSpeed();
  info.tempo = GetTempo();
  info.global_volume = GetGlobalVolume();
  info.pattern_count = GetPatternCount();
  info.order_count = GetOrderCount();
  info.total_rows = static_cast<uint32_t>(TotalRows());
  info.instrument_count = GetInstrumentCount();
  info.playing_time = static_cast<uint32_t>(PlayingTime());
  info.conventional_memory = GetPatternMemory() + GetInstrumentMemory();
  info.card_memory = GetCardMemoryUsed();
  DosFindData found;
  // Size and date come from the directory, not the engine, and stay 0 when the file is not found
  // there.
  if (DosFindFirst(full_path, kFileAttributes, found) == kDosOk) {
    info.file_size = found.size;
    // With the date in the high word, a later file has the larger number: date 0x2A21 and time
    // 0x6000 give 0x2A216000.
    info.date_time = (uint32_t{found.date} << 16) | found.time;
  }
  return record;
}

uint16_t AddRecord(std::string_view full_path) {
  // Ends the read-only use of the files before they are written. It also sends the next FindRecord
  // through Refresh, which picks up the dates this write changes.
  CloseLookupFiles();
  uint16_t data_handle = 0;
  uint16_t index_handle = 0;
  if (const uint16_t error = OpenForAdding(DatabaseDataPath(), data_handle)) return error;
  if (const uint16_t error = OpenForAdding(DatabaseIndexPath(), index_handle)) {
    DosClose(data_handle);
    return error;
  }
  // Overwrites what the last search or read left in the buffer, and it stays overwritten when a
  // write below fails. A failed open above leaves the buffer alone.
  RecordBuffer = RecordOfLoadedModule(full_path);
  const std::vector<uint8_t> record = EncodeRecord(RecordBuffer);

  uint32_t data_bytes = 0;
  uint32_t index_bytes = 0;
  DosFileSize(data_handle, data_bytes);
  DosFileSize(index_handle, index_bytes);
  // A torn last entry is written over; whole entries stay as they are.
  const uint32_t index_end = index_bytes / kIndexEntryBytes * kIndexEntryBytes;
  // The entry points at the present end of the data file, where the record is about to go. An
  // empty file name is entered with first character 0.
  const DatabaseIndex::Entry entry{
      data_bytes,
      static_cast<uint8_t>(RecordBuffer.file_name.empty() ? 0 : RecordBuffer.file_name[0])};
  const std::array<uint8_t, kIndexEntryBytes> entry_bytes = {
      static_cast<uint8_t>(entry.position), static_cast<uint8_t>(entry.position >> 8),
      static_cast<uint8_t>(entry.position >> 16), static_cast<uint8_t>(entry.position >> 24),
      entry.first_character};

  uint16_t result = WriteAt(data_handle, data_bytes, record);
  if (result == kDosOk) {
    // With an index of 23 bytes, index_end is 20: the new entry takes bytes 20 to 24 and covers
    // the three torn ones.
    result = WriteAt(index_handle, index_end, entry_bytes);
    if (result != kDosOk) CutFile(index_handle, index_end);
  }
  // Reached when either write failed, so a record whose entry could not be written does not stay
  // behind in the data file.
  if (result != kDosOk) CutFile(data_handle, data_bytes);
  DosClose(index_handle);
  DosClose(data_handle);
  if (result != kDosOk) {
    // After a failed write the copy is no longer relied on; the next Refresh rebuilds it from the
    // files.
    index_copy.Forget();
    return result;
  }
  // Passes the lengths the files should now have, so the next Refresh can keep the copy when the
  // real sizes agree.
  index_copy.Append(entry, RecordBuffer.file_name, index_end + kIndexEntryBytes,
                    data_bytes + static_cast<uint32_t>(record.size()));
  // The first add may have created the files, and from here on lookups no longer return early.
  DatabasePresent = true;
  return kDosOk;
}

// A false return leaves RecordBuffer as it was, so test the result before using the buffer. A find
// whose record cannot be read still returns true, with the buffer emptied.
bool FindRecord(std::string_view path) {
  if (!DatabasePresent || !OpenLookupFiles()) return false;
  const std::string name = FileNameOf(path);
  if (name.empty()) return false;
  const uint32_t count = index_copy.count();
  if (lookup.next_entry >= count) lookup.next_entry = 0;
  const uint32_t start = lookup.next_entry;
  // Starting after the last find lets repeated searches step through records of the same name:
  // with matches at entries 2 and 7, a search from 0 gives 2 and the next one gives 7.
  const std::optional<uint32_t> found = index_copy.FindFrom(start, name);
  if (!found) {
    // A full cycle ends where it began (at the index's end when that was its start).
    lookup.next_entry = start == 0 ? count : start;
    return false;
  }
  lookup.next_entry = *found + 1;
  // After a find at the last entry the next search begins at 0 either way. With 10 entries, a find
  // at 9 sets 10; that becomes 0 here if this search began past 0, otherwise in the check at the
  // start of the next call.
  if (lookup.next_entry == count && start != 0) lookup.next_entry = 0;
  ReadRecordAt(lookup.data_handle, index_copy.entry(*found).position, false);
  return true;
}

void ReadRecord(uint32_t record_number) {
  uint16_t index_handle = 0;
  uint16_t data_handle = 0;
  // Opens its own pair of handles, so the place where FindRecord goes on is not disturbed. If the
  // files cannot be opened, the buffer keeps its old record.
  if (!DatabasePresent || !OpenBoth(kDosReadOnly, index_handle, data_handle)) return;
  RecordBuffer = ModuleRecord{};
  uint32_t index_bytes = 0;
  DosFileSize(index_handle, index_bytes);
  std::array<uint8_t, kIndexEntryBytes> entry{};
  uint32_t at = 0;
  uint32_t read = 0;
  const uint32_t count = index_bytes / kIndexEntryBytes;
  // Record numbers start at 1 and entries at byte 0, so record 3 is read from byte 10. The range
  // is tested first because record number 0 would wrap around in the subtraction.
  if (record_number >= 1 && record_number <= count &&
      DosSeek(index_handle, static_cast<int32_t>((record_number - 1) * kIndexEntryBytes),
              kDosSeekStart, at) == kDosOk &&
      DosRead(index_handle, entry.data(), kIndexEntryBytes, read) == kDosOk &&
      read == kIndexEntryBytes) {
    const uint32_t position = uint32_t{entry[0]} | uint32_t{entry[1]} << 8 |
                              uint32_t{entry[2]} << 16 | uint32_t{entry[3]} << 24;
    ReadRecordAt(data_handle, position, true);
  }
  DosClose(index_handle);
  DosClose(data_handle);
}

uint32_t RecordCount() {
  uint16_t handle = 0;
  if (DosOpen(DatabaseIndexPath(), kDosReadOnly, handle) != kDosOk) return 0;
  uint32_t bytes = 0;
  DosFileSize(handle, bytes);
  DosClose(handle);
  return bytes / kIndexEntryBytes;
}

std::string RecordDisplayLine() {
  // A reference, so both cuts shorten the author in RecordBuffer itself. "One of Two/Three" first
  // becomes "One of Two" and then "One".
  std::string& author = RecordBuffer.author;
  if (const std::size_t slash = author.find('/'); slash != std::string::npos) author.resize(slash);
  if (const std::size_t of = author.find(" of "); of != std::string::npos) author.resize(of);
  const InfoBlock& info = RecordBuffer.info;
  // These widths put the author at column 29, the size at 47 and the time at 53, the columns
  // SortKeyText cuts its keys from, so change both together. A playing time of 185 seconds shows
  // as " 3:05".
  return PadRight(RecordBuffer.title, 28) + PadRight(author.substr(0, 13), 13) + " " +
         PadLeft(Decimal(info.channels), 3) + " " +
         PadLeft(Decimal(static_cast<int32_t>(info.file_size / 1024)), 4) + "k " +
         PadLeft(Decimal(static_cast<int32_t>(info.playing_time / 60)), 2) + ":" +
         ZeroPad(static_cast<int32_t>(info.playing_time % 60), 2);
}

// Sends the next search back to the first entry. The index copy is kept, and Refresh decides at
// the next opening whether it still holds.
void CloseLookupFiles() {
  if (!lookup.open) return;
  DosClose(lookup.index_handle);
  DosClose(lookup.data_handle);
  lookup.open = false;
  lookup.next_entry = 0;
}
