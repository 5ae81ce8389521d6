/*
 * Packs directory entries into a fixed-size byte form and back, and supplies the helpers for
 * walking a directory, splitting names and making sort keys. Both directions use the same field
 * offsets, with texts as a length byte plus a padded field and numbers with the low byte first, so
 * a change to the layout affects them together.
 */
#include "selector/dir_entry.h"

#include <algorithm>
#include <array>

#include "platform/dos/dos.h"

namespace {

constexpr std::size_t kNameField = 0;
constexpr std::size_t kLineField = kNameField + 1 + kEntryNameLength;
constexpr std::size_t kKindField = kLineField + 1 + kDisplayLineLength;
constexpr std::size_t kSizeField = kKindField + 1;
constexpr std::size_t kDateTimeField = kSizeField + 4;
// Stops the build when a field changes size and kDirEntryBytes is not changed with it.
static_assert(kDateTimeField + 4 == kDirEntryBytes);

void PutText(std::span<uint8_t> bytes, std::size_t field, std::size_t capacity,
             std::string_view text) {
  const std::size_t length = std::min(text.size(), capacity);
  bytes[field] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + field + 1);
  // The rest of the field is zeroed, so nothing from the buffer's earlier contents remains behind
  // a shorter text.
  std::fill_n(bytes.begin() + field + 1 + length, capacity - length, 0);
}

std::string GetText(std::span<const uint8_t> bytes, std::size_t field, std::size_t capacity) {
  // A stored length beyond the field is limited to it: 200 in the name field reads as 12
  // characters.
  const std::size_t length = std::min<std::size_t>(bytes[field], capacity);
  return std::string(bytes.begin() + field + 1, bytes.begin() + field + 1 + length);
}

void PutLong(std::span<uint8_t> bytes, std::size_t field, int32_t value) {
  // Shifting the unsigned bits carries negative values through unchanged: -2 is stored as FE FF FF
  // FF, and GetLong returns -2.
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetLong(std::span<const uint8_t> bytes, std::size_t field) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t{bytes[field + i]} << (8 * i);
  return static_cast<int32_t>(bits);
}

}  // namespace

// The span must hold at least kDirEntryBytes, as nothing here checks its size.
void EncodeDirEntry(const DirEntry& entry, std::span<uint8_t> bytes) {
  PutText(bytes, kNameField, kEntryNameLength, entry.name);
  PutText(bytes, kLineField, kDisplayLineLength, entry.display_line);
  bytes[kKindField] = static_cast<uint8_t>(entry.kind);
  PutLong(bytes, kSizeField, entry.size);
  PutLong(bytes, kDateTimeField, entry.date_time);
}

DirEntry DecodeDirEntry(std::span<const uint8_t> bytes) {
  DirEntry entry;
  entry.name = GetText(bytes, kNameField, kEntryNameLength);
  entry.display_line = GetText(bytes, kLineField, kDisplayLineLength);
  entry.kind = static_cast<EntryKind>(bytes[kKindField]);
  entry.size = GetLong(bytes, kSizeField);
  entry.date_time = GetLong(bytes, kDateTimeField);
  return entry;
}

std::string CutTo(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

std::string FileNameOf(std::string_view path) {
  // Cuts after the last backslash or colon, so "C:\MODS\A.MOD" and "C:A.MOD" both give "A.MOD". A
  // path ending in a backslash gives an empty name.
  const std::size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void ForEachName(std::string_view directory, const std::function<bool(const DosFindData&)>& visit) {
  constexpr uint8_t kAllButVolumeLabels =
      kDosAttrReadOnly | kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory | kDosAttrArchive;
  DosFindData found;
  // The pattern is joined on directly, so directory must already end in a backslash. A failed
  // search ends the walk just as the last name does, and the visitor is not told which it was.
  for (uint16_t result = DosFindFirst(std::string(directory) + "*.*", kAllButVolumeLabels, found);
       result == kDosOk; result = DosFindNext(found)) {
    if (!visit(found)) return;
  }
}

bool IsDirectory(const DosFindData& found) { return (found.attributes & kDosAttrDirectory) != 0; }

std::string_view ExtensionOf(std::string_view name) {
  // The result is a view into name and lasts only as long as its characters do.
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string_view SortKeyName(uint8_t key) {
  constexpr std::array<std::string_view, kSortKeyCount> kNames = {"Filename", "Title", "Author",
                                                                  "Channels", "Size",  "Time"};
  return key >= 1 && key <= kSortKeyCount ? kNames[key - 1] : std::string_view();
}

std::string SortKeyText(const DirEntry& entry, uint8_t key) {
  // Columns of the display line (from 1) where each key after the name begins.
  constexpr std::array<std::size_t, kSortKeyCount> kStartColumn = {0, 1, 29, 44, 47, 53};
  std::string text;
  if (key == 1) {
    text = entry.name;
  } else if (key >= 2 && key <= kSortKeyCount) {
    // Columns count from 1 and string positions from 0: key 3, the author, starts at column 29,
    // which is position 28.
    const std::size_t start = kStartColumn[key - 1] - 1;
    // A display line too short to reach the column gives an empty key.
    if (start < entry.display_line.size()) text = entry.display_line.substr(start);
  }
  // Only the first letter is raised, so "abc" becomes "Abc" and later letters still compare by
  // case.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}
