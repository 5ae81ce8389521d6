/*
 * Lists a directory and lets the user walk through directories and drives until a file is chosen
 * or another key ends the loop. Choose repeats Browse, which runs ReadDirectory when asked, then
 * Draw and KeyLoop; EnterEntry changes the path and so decides whether the next round reads again.
 * The list is kept in three runs, directories, then files, then drives, and directory_count_ and
 * files_added_ mark where they meet, which the sorting relies on. entry is a shared work record
 * that GetEntry, AddListEntry and the cursor searches overwrite.
 */
#include "selector/load_file.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos.h"
#include "support/format.h"
#include "support/textout.h"
#include "survey/drives.h"
#include "survey/windows.h"

uint8_t SortKey = 1;
std::array<std::string, 26> DriveDirs;

namespace {

constexpr uint8_t kMiddleDot = 249;
constexpr char kDirectoryLine[] = "<Directory>";

bool drive_dirs_ready = false;

bool IsRoot(std::string_view directory) {
  return directory.size() == 3 && directory[1] == ':' && directory[2] == '\\';
}

int32_t PackedDateTime(uint16_t date, uint16_t time) {
  return static_cast<int32_t>((uint32_t{date} << 16) | time);
}

}  // namespace

void StartFileSelector() {
  DriveDirs[0] = "A:\\";
  DriveDirs[1] = "B:\\";
  for (uint8_t drive = 2; drive < DriveDirs.size(); ++drive) {
    const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    std::string directory;
    // DOS numbers drives from 1 here, so index 2 (C) is passed as 3. The path comes back without
    // drive and leading backslash, which root supplies.
    DosGetCurrentDirectory(static_cast<uint8_t>(drive + 1), directory);
    DriveDirs[drive] = CutTo(root + directory, kDriveDirLength);
  }
  drive_dirs_ready = true;
}

TLoadFile::TLoadFile(std::string_view start_directory)
    : list_(kDirEntryBytes, "TLoadFile"), screen_(list_, "TLoadFile", true) {
  if (!drive_dirs_ready) StartFileSelector();
  filter_ = [](std::string_view) { return false; };
  describer_ = [](std::string_view) { return std::string(); };
  RestoreDefaultHooks();
  // The path is kept with a backslash at its end, because names are appended to it directly.
  current_directory_ = CutTo(AddBackslash(ExpandPath(start_directory)), kCurrentDirectoryLength);
  SetTextRows(50);
}

TLoadFile::~TLoadFile() { list_.ClearEntries(); }

void TLoadFile::RestoreDefaultHooks() {
  before_read = [] {};
  progress = [this](double, double) { ProgressDot(); };
  after_read = [] {};
}

void TLoadFile::ProgressDot() {
  FastWriteAt(progress_column_, kBottomRow, std::string(1, progress_character_));
  // The dots run from column 2 to 80; the next round overwrites them with the other character, so
  // progress still shows after 79 steps.
  if (++progress_column_ > 80) {
    progress_column_ = 2;
    progress_character_ = progress_character_ == '.' ? static_cast<char>(kMiddleDot) : '.';
  }
}

void TLoadFile::GetEntry(uint32_t index) {
  std::vector<uint8_t> bytes(kDirEntryBytes, 0);
  // entry keeps its old value when the read fails, which is why Choose resets it before calling.
  if (list_.GetEntry(index, bytes)) entry = DecodeDirEntry(bytes);
}

void TLoadFile::PutEntry(uint32_t index) {
  std::vector<uint8_t> bytes(kDirEntryBytes, 0);
  EncodeDirEntry(entry, bytes);
  list_.PutEntry(index, bytes);
}

bool TLoadFile::AddListEntry(const DirEntry& new_entry) {
  // AddEntry comes first because it makes the block and raises count(), which is then the new
  // entry's index.
  if (!list_.AddEntry()) return false;
  entry = new_entry;
  PutEntry(list_.count());
  return true;
}

void TLoadFile::AddDirectories() {
  ForEachName(current_directory_, [&](const DosFindData& found) {
    if (!IsDirectory(found) || found.name.starts_with('.')) return true;
    DirEntry directory;
    directory.name = found.name;
    directory.display_line = CutTo(LongName(current_directory_ + found.name), kDisplayLineLength);
    if (directory.display_line.empty()) directory.display_line = kDirectoryLine;
    directory.kind = EntryKind::kDirectory;
    directory.date_time = PackedDateTime(found.date, found.time);
    if (AddListEntry(directory)) ++directory_count_;
    return true;
  });
}

// Directories were listed in the first pass; a directory whose name has a
// module's extension is not a file to offer.
void TLoadFile::AddFiles() {
  // This pass only counts, so that progress has a total from its first call. The total is 0 when
  // nothing matches, and the hook is still called then for the names found.
  ForEachName(current_directory_, [&](const DosFindData& found) {
    if (!IsDirectory(found) && filter_(ExtensionOf(found.name))) ++files_matched_;
    return true;
  });
  ForEachName(current_directory_, [&](const DosFindData& found) {
    if (!IsDirectory(found) && filter_(ExtensionOf(found.name))) {
      DirEntry file;
      file.name = found.name;
      file.display_line = CutTo(describer_(current_directory_ + found.name), kDisplayLineLength);
      file.kind = EntryKind::kFile;
      // A size above 2147483647 is held at that value, as the signed field would otherwise turn
      // negative.
      file.size = static_cast<int32_t>(std::min<uint32_t>(found.size, INT32_MAX));
      file.date_time = PackedDateTime(found.date, found.time);
      if (AddListEntry(file)) ++files_added_;
    }
    progress(files_added_, files_matched_);
    return true;
  });
}

void TLoadFile::AddDrives() {
  for (uint8_t drive = 1; drive <= DriveDirs.size(); ++drive) {
    if (GetDriveType(drive) == DriveType::kUnknown || IsPhantomFloppy(drive)) continue;
    DirEntry letter;
    letter.name = std::string(1, static_cast<char>('A' + drive - 1)) + ":";
    letter.display_line = DriveTypeName(drive);
    letter.kind = EntryKind::kDrive;
    AddListEntry(letter);
  }
}

void TLoadFile::SortAfterReading() {
  const uint32_t files_end = uint32_t{directory_count_} + static_cast<uint32_t>(files_added_);
  if (directory_count_ == 0) {
    if (files_added_ > 0) SortEntries(1, files_end);
    return;
  }
  SortEntries(1, directory_count_);
  // With 3 directories and 5 files the two calls cover 1 to 3 and 4 to 8; one range for both would
  // mix the kinds.
  SortEntries(directory_count_ + 1u, files_end);
}

void TLoadFile::PlaceCursorOnLeftDirectory() {
  if (left_directory_.empty()) return;
  const std::string wanted = UpperText(left_directory_);
  for (uint16_t index = 1; index <= directory_count_; ++index) {
    GetEntry(index);
    if (UpperText(entry.name) != wanted) continue;
    screen_.current_index = index;
    screen_.top_index = static_cast<uint16_t>(index <= kListLines ? 1 : index - 44);
    return;
  }
}

bool TLoadFile::PlaceCursorOnFile(std::string_view name) {
  const std::string wanted = UpperText(name);
  for (uint16_t index = 1; index <= count(); ++index) {
    GetEntry(index);
    if (entry.kind != EntryKind::kFile || UpperText(entry.name) != wanted) continue;
    screen_.current_index = index;
    screen_.FollowCursor();
    return true;
  }
  return false;
}

void TLoadFile::ReadDirectory() {
  before_read();
  list_.ClearEntries();
  directory_count_ = 0;
  files_matched_ = 0;
  files_added_ = 0;
  progress_column_ = 2;
  progress_character_ = '.';
  if (!IsRoot(current_directory_)) {
    DirEntry parent;
    parent.name = "..";
    parent.display_line = kDirectoryLine;
    parent.kind = EntryKind::kDirectory;
    if (AddListEntry(parent)) ++directory_count_;
  }
  AddDirectories();
  AddFiles();
  after_read();
  // Sorting precedes the cursor search, since it changes the indexes, and AddDrives comes later so
  // that the drives stay behind the sorted ranges.
  SortAfterReading();
  PlaceCursorOnLeftDirectory();
  AddDrives();
  const uint16_t last = std::max<uint16_t>(count(), 1);
  // A reread can leave fewer entries: a cursor at 40 with 12 entries becomes 12, and the top may
  // not pass it. last is at least 1 because clamp needs an upper bound no lower than its lower
  // one.
  screen_.current_index = std::clamp<uint16_t>(screen_.current_index, 1, last);
  screen_.top_index = std::clamp<uint16_t>(screen_.top_index, 1, screen_.current_index);
}

void TLoadFile::Draw() {
  // Hooks set by a caller serve one reading: the defaults replace them here, after ReadDirectory
  // has run.
  RestoreDefaultHooks();
  screen_.DrawFrame(PadRight(CutTo(RemoveBackslash(current_directory_), 78), 78));
  SetHostTitle(std::string(ProgramTitle) + " (Fileselector)");
  screen_.DrawList();
  screen_.DrawSortKeyName(SortKey);
}

bool TLoadFile::Browse(bool reread, std::span<const uint8_t> exit_keys) {
  if (reread) ReadDirectory();
  Draw();
  return KeyLoop(exit_keys);
}

void TLoadFile::ActOnScanCode(uint8_t scan_code) {
  if (const uint8_t key = SortKeyOfScanCode(scan_code); key != 0) {
    SortKey = key;
    screen_.DrawSortKeyName(SortKey);
    // Sorts the files alone; the cursor keeps its index and so can come to rest on another file.
    SortEntries(directory_count_ + 1u,
                uint32_t{directory_count_} + static_cast<uint32_t>(files_added_));
  } else {
    screen_.MoveCursor(scan_code, false);
  }
  screen_.FollowCursor();
  screen_.DrawList();
}

bool TLoadFile::KeyLoop(std::span<const uint8_t> exit_keys) {
  bool extended = false;
  for (;;) {
    if (idle_hook_) idle_hook_();
    // A key handed back by QuickSearch is used in place of a new one. With no key waiting,
    // kKeyNone lets the loop turn and call idle_hook_ again.
    if (read_key_) last_key_ = ListKeyPressed() ? ListReadKey() : kKeyNone;
    read_key_ = true;
    extended = false;
    if (last_key_ == kKeyExtended) {
      last_key_ = ListReadKey();
      extended = true;
      ActOnScanCode(last_key_);
    } else if (last_key_ != kKeyEnter && last_key_ != kKeyEscape && last_key_ != kKeyNone) {
      // The key that ends the search is acted on in the next pass.
      last_key_ = screen_.QuickSearch(last_key_);
      read_key_ = false;
      continue;
    }
    // The extended flag keeps scan codes 13 and 27 from being taken for Enter and Escape.
    if (!extended && (last_key_ == kKeyEnter || last_key_ == kKeyEscape)) break;
    if (extended && std::find(exit_keys.begin(), exit_keys.end(), last_key_) != exit_keys.end())
      break;
  }
  selected_index_ = screen_.current_index;
  return !extended && last_key_ == kKeyEnter;
}

bool TLoadFile::EnterEntry() {
  if (entry.kind == EntryKind::kDirectory && entry.name != "..") {
    const std::string next = current_directory_ + entry.name + "\\";
    if (next.size() > kCurrentDirectoryLength) return false;
    current_directory_ = next;
    left_directory_.clear();
  } else if (entry.kind == EntryKind::kDirectory) {
    const std::string directory = RemoveBackslash(current_directory_);
    const std::size_t cut = directory.find_last_of('\\');
    if (cut == std::string::npos || IsRoot(current_directory_)) return false;
    left_directory_ = CutTo(directory.substr(cut + 1), kEntryNameLength);
    current_directory_ = directory.substr(0, cut + 1);
  } else if (entry.kind == EntryKind::kDrive && !entry.name.empty()) {
    const int chosen = UpperChar(static_cast<uint8_t>(entry.name[0])) - 'A';
    const int current = UpperChar(static_cast<uint8_t>(current_directory_[0])) - 'A';
    if (chosen < 0 || chosen >= 26) return false;
    // The current path is saved before the chosen one is fetched, so picking the drive already in
    // use returns to the same directory.
    if (current >= 0 && current < 26)
      DriveDirs[current] = CutTo(current_directory_, kDriveDirLength);
    current_directory_ = CutTo(AddBackslash(DriveDirs[chosen]), kCurrentDirectoryLength);
    left_directory_.clear();
  } else {
    return false;
  }
  screen_.current_index = 1;
  screen_.top_index = 1;
  return true;
}

std::string TLoadFile::Choose(bool reread, std::span<const uint8_t> exit_keys) {
  if (!filter_ || !describer_) {
    Error("filter procedures not initialized <bug>");
    // Go on as with the defaults: no file is accepted, none described.
    if (!filter_) filter_ = [](std::string_view) { return false; };
    if (!describer_) describer_ = [](std::string_view) { return std::string(); };
  }
  HideTextCursor();
  for (;;) {
    const bool entered = Browse(reread, exit_keys);
    entry = DirEntry{};
    if (count() > 0) GetEntry(selected_index_);
    reread = entered && EnterEntry();
    // When EnterEntry refuses, reread is false and the unchanged list is shown again.
    if (entered && entry.kind != EntryKind::kFile && count() > 0) continue;
    // Escape and the exit keys also return the name under the cursor, so the result does not show
    // by itself that Enter was pressed; an empty list gives "".
    return entry.name;
  }
}
