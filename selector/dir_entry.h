#pragma once
// One entry of a selector or viewer list and its stored form: the name, the
// display line, the kind, the size and the DOS date and time, as Pascal-style
// strings (a length byte and the characters) and little-endian longints.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

enum class EntryKind : uint8_t { kFile = 1, kDirectory = 2, kDrive = 3 };

constexpr std::size_t kEntryNameLength = 12;
constexpr std::size_t kDisplayLineLength = 60;

struct DirEntry {
  std::string name;          // NAME.EXT, "..", or a drive such as "C:"
  std::string display_line;  // the text right of the name
  EntryKind kind = EntryKind::kFile;
  int32_t size = 0;       // bytes; 0 for directories and drives
  int32_t date_time = 0;  // DOS packed: date in the high word, time in the low word
};

// Stored sizes: a selector entry, and a viewer entry with its record number after it.
constexpr uint32_t kDirEntryBytes = 83;
constexpr uint32_t kViewerEntryBytes = kDirEntryBytes + 4;

// Writes and reads the first kDirEntryBytes of a stored entry. Texts longer
// than their field are cut; a stored length past its field reads as the field.
void EncodeDirEntry(const DirEntry& entry, std::span<uint8_t> bytes);
DirEntry DecodeDirEntry(std::span<const uint8_t> bytes);

// A text cut to at most length characters (the length of its field).
std::string CutTo(std::string text, std::size_t length);
// The name and extension of a path, without its directory or drive.
std::string FileNameOf(std::string_view path);

// Calls visit for each name of a directory ("*.*": files, directories,
// read-only, hidden and system entries) in the order DOS gives them, until
// it returns false.
struct DosFindData;
void ForEachName(std::string_view directory, const std::function<bool(const DosFindData&)>& visit);
bool IsDirectory(const DosFindData& found);

// The extension of a name (the text after its first dot, "" without one).
std::string_view ExtensionOf(std::string_view name);

// Sort keys: 1 Filename, 2 Title, 3 Author, 4 Channels, 5 Size, 6 Time.
constexpr uint8_t kSortKeyCount = 6;
// The name shown for a sort key; "" for one outside 1..6.
std::string_view SortKeyName(uint8_t key);
// The text an entry is sorted by: the name, or the display line from the
// key's column, with its first character as an ASCII capital.
std::string SortKeyText(const DirEntry& entry, uint8_t key);
