#pragma once
// The module database: ORBANDEL.DAT holds the records one after the other,
// ORBANDEL.IDX one 5-byte entry per record (its position in ORBANDEL.DAT and
// the first character of its file name), both in the program's directory.
// Records are only appended. A record is written before its index entry, so
// a record cut short by a crash has no entry and is never read; a torn last
// index entry (a size that is not a multiple of 5) is ignored and written
// over by the next add.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kRecordTextLength = 27;
constexpr std::size_t kRecordInstruments = 128;
constexpr uint32_t kIndexEntryBytes = 5;
constexpr uint32_t kInfoBlockBytes = 70;
// An I/O result code for a write that failed or fell short.
constexpr uint16_t kIoWriteError = 101;

// The numbers of a record (little-endian in the file; 32 zero bytes follow).
struct InfoBlock {
  uint16_t channels = 0;
  uint32_t file_size = 0;
  uint16_t speed = 0;
  uint16_t tempo = 0;
  uint16_t global_volume = 0;
  uint16_t pattern_count = 0;
  uint16_t order_count = 0;
  uint32_t total_rows = 0;
  uint16_t instrument_count = 0;
  uint32_t playing_time = 0;         // seconds
  uint32_t conventional_memory = 0;  // pattern and instrument memory, bytes
  uint32_t card_memory = 0;          // bytes of card DRAM used by samples
  uint32_t date_time = 0;            // the file's DOS packed date and time
};

struct ModuleRecord {
  std::string file_name;                                         // up to 12 characters
  std::string title;                                             // up to 27
  std::string author;                                            // up to 27
  std::array<std::string, kRecordInstruments> instrument_names;  // each up to 27
  InfoBlock info;
};

// The one record buffer FindRecord and ReadRecord fill.
extern ModuleRecord RecordBuffer;
// Both files exist (start-up), or a record has been added.
extern bool DatabasePresent;

// Start-up: whether both database files exist in the program's directory.
void StartDatabase();
std::string DatabaseDataPath();
std::string DatabaseIndexPath();

// Writes a record of the module the engine holds (loaded through
// LoadModuleTitled and started) under the file name of full_path. Returns
// the DOS error of a failed open, kIoWriteError (or the DOS error) when a
// write fails; then the record and its entry are taken back off the files.
// Does not look for the module first.
uint16_t AddRecord(std::string_view full_path);
// Looks the path's file name (name and extension, case and all) up, from
// where the last search ended; on a find RecordBuffer holds the record with
// an empty file-name field.
bool FindRecord(std::string_view path);
// Record n (from 1) into RecordBuffer; a number outside the index, or an
// entry pointing past the data file, gives an empty record.
void ReadRecord(uint32_t record_number);
// The number of whole index entries; 0 when the index cannot be read.
uint32_t RecordCount();
// The display line of the record in RecordBuffer (its author is cut before
// a "/" and then before " of ").
std::string RecordDisplayLine();
// Closes the lookup files FindRecord keeps open.
void CloseLookupFiles();

// A record in its file form, and back; fields the bytes do not reach stay empty.
std::vector<uint8_t> EncodeRecord(const ModuleRecord& record);
ModuleRecord DecodeRecord(std::span<const uint8_t> bytes, bool with_file_name);
// The record of the module the engine holds, for the file at full_path.
ModuleRecord RecordOfLoadedModule(std::string_view full_path);
