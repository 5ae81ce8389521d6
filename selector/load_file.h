#pragma once
// The file selector TLoadFile: lists the current directory (its parent, its
// subdirectories, the files a filter accepts, every drive) in the 80x50 text
// list screen, sorted by SortKey; changes directory and drive on Enter, finds
// names as the user types, and returns when a file is chosen, on Escape or
// on one of the caller's exit keys. It knows nothing about modules: the
// caller installs the filter, the describer and the colourer.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "selector/dir_entry.h"
#include "selector/entry_list.h"
#include "selector/list_screen.h"

// The file selector's sort key (1 Filename ... 6 Time; 0 leaves lists in
// directory order), shared by every selector for the whole run.
extern uint8_t SortKey;
// The remembered current directory of each drive A: to Z:.
extern std::array<std::string, 26> DriveDirs;
// Unit start-up: "A:\" and "B:\" for the floppy drives, the current directory
// DOS reports for C: to Z:.
void StartFileSelector();

using FileFilter = std::function<bool(std::string_view extension)>;
using FileDescriber = std::function<std::string(std::string_view full_path)>;
using ReadHook = std::function<void()>;
using ProgressHook = std::function<void(double files_added, double files_matched)>;
using IdleHook = std::function<void()>;

constexpr std::size_t kCurrentDirectoryLength = 128;
constexpr std::size_t kDriveDirLength = 79;

class TLoadFile {
 public:
  // Init: the start directory expanded to a full path; default procedures;
  // the 50-row text mode.
  explicit TLoadFile(std::string_view start_directory);
  // Done: frees the list's XMS blocks.
  ~TLoadFile();
  TLoadFile(const TLoadFile&) = delete;
  TLoadFile& operator=(const TLoadFile&) = delete;

  void SetFilter(FileFilter filter) { filter_ = std::move(filter); }
  void SetDescriber(FileDescriber describer) { describer_ = std::move(describer); }
  void SetColourer(LineColourer colourer) { screen_.colourer = std::move(colourer); }
  void SetIdleHook(IdleHook hook) { idle_hook_ = std::move(hook); }
  // The reading hooks; each Browse puts the defaults back once it has read.
  ReadHook before_read;
  ProgressHook progress;
  ReadHook after_read;

  // Runs the selector until a file is chosen, Escape or an exit key (scan
  // codes); returns the name under the cursor, the closing key in last_key().
  std::string Choose(bool reread, std::span<const uint8_t> exit_keys);
  // Reads the directory if asked, draws the screen and runs the key loop;
  // true when Enter ended it.
  bool Browse(bool reread, std::span<const uint8_t> exit_keys);
  // The directory reading of Browse: the parent, the subdirectories, the
  // accepted files, sorted, then the drives.
  void ReadDirectory();
  void Draw();

  bool AddEntry() { return list_.AddEntry(); }
  // Entry i into and out of the entry buffer.
  void GetEntry(uint32_t index);
  void PutEntry(uint32_t index);
  void ClearEntries() { list_.ClearEntries(); }
  void SortEntries(uint32_t first, uint32_t last) { screen_.Sort(first, last, SortKey); }
  void Error(std::string_view text) const { screen_.Error(text); }

  DirEntry entry;  // the entry buffer

  uint16_t count() const { return list_.count(); }
  uint16_t directory_count() const { return directory_count_; }
  int32_t files_added() const { return files_added_; }
  int32_t files_matched() const { return files_matched_; }
  uint16_t current_index() const { return screen_.current_index; }
  void set_current_index(uint16_t index) { screen_.current_index = index; }
  // Puts the cursor on the file entry of that name (any case), the view
  // following it; false when the list has no such file.
  bool PlaceCursorOnFile(std::string_view name);
  uint16_t top_index() const { return screen_.top_index; }
  uint16_t selected_index() const { return selected_index_; }
  uint8_t last_key() const { return last_key_; }
  const std::string& current_directory() const { return current_directory_; }

 private:
  void RestoreDefaultHooks();
  void ProgressDot();
  bool AddListEntry(const DirEntry& new_entry);
  void AddDirectories();
  void AddFiles();
  void AddDrives();
  void SortAfterReading();
  void PlaceCursorOnLeftDirectory();
  bool KeyLoop(std::span<const uint8_t> exit_keys);
  void ActOnScanCode(uint8_t scan_code);
  // Enter on a directory, "..", or a drive: the directory to read next.
  bool EnterEntry();

  EntryList list_;
  ListScreen screen_;
  FileFilter filter_;
  FileDescriber describer_;
  IdleHook idle_hook_;
  uint16_t directory_count_ = 0;
  std::string current_directory_;
  uint16_t selected_index_ = 1;
  std::string left_directory_;
  int32_t files_matched_ = 0;
  int32_t files_added_ = 0;
  bool read_key_ = true;
  uint8_t last_key_ = kKeyNone;
  uint8_t progress_column_ = 2;
  char progress_character_ = '.';
};
