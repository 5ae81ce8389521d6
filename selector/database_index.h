#pragma once
// An in-memory copy of ORBANDEL.IDX with the file name each entry's record
// begins with, so the lookups of a directory scan need not read the index 5
// bytes at a time. It answers exactly as the sequential search through the
// files would, and is rebuilt whenever the files' sizes or dates differ from
// the copy (an add made here updates the copy as it writes).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class DatabaseIndex {
 public:
  struct Entry {
    uint32_t position = 0;  // of the record in ORBANDEL.DAT
    uint8_t first_character = 0;
  };

  // Makes the copy match the open files.
  void Refresh(uint16_t index_handle, uint16_t data_handle);
  // After an add here: the entry appended and the files' new sizes.
  void Append(const Entry& entry, std::string_view file_name, uint32_t index_bytes,
              uint32_t data_bytes);
  void Forget() { valid_ = false; }

  uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  const Entry& entry(uint32_t number) const { return entries_[number]; }
  // The first entry, from start onwards and then from the index's start, whose
  // first character and record file name are those of file_name.
  std::optional<uint32_t> FindFrom(uint32_t start, std::string_view file_name) const;

 private:
  struct FileStamp {
    uint32_t bytes = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(uint16_t handle);
  void Rebuild(uint16_t index_handle, uint16_t data_handle);
  void ReadNames(uint16_t data_handle);
  void AddName(uint32_t number, std::string name);

  bool valid_ = false;
  bool own_write_ = false;  // the stamps' dates changed by our own add
  FileStamp index_stamp_;
  FileStamp data_stamp_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::vector<uint32_t>> by_name_;  // entry numbers, ascending
};
