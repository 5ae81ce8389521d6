/*
 * Answers file-name lookups from memory: the entries sit in index order, and a map leads from each
 * usable name to the numbers of its entries. Refresh compares the open files with the stamps of
 * the last time and has everything read again when they disagree. Append carries an add into the
 * copy without reading the files. A Refresh has to come before the first search, since the copy
 * starts out empty.
 */
#include "selector/database_index.h"

#include <algorithm>
#include <numeric>

#include "platform/dos/dos.h"
#include "selector/database.h"
#include "selector/dir_entry.h"

namespace {

constexpr uint32_t kChunkBytes = 65536;
constexpr uint32_t kNameBytes = 1 + kEntryNameLength;

}  // namespace

DatabaseIndex::FileStamp DatabaseIndex::StampOf(uint16_t handle) {
  FileStamp stamp;
  DosFileSize(handle, stamp.bytes);
  DosGetFileDateTime(handle, stamp.date, stamp.time);
  return stamp;
}

void DatabaseIndex::Refresh(uint16_t index_handle, uint16_t data_handle) {
  const FileStamp index_now = StampOf(index_handle);
  const FileStamp data_now = StampOf(data_handle);
  const bool same_sizes =
      index_now.bytes == index_stamp_.bytes && data_now.bytes == data_stamp_.bytes;
  const bool same_dates = index_now == index_stamp_ && data_now == data_stamp_;
  // After an add made here the sizes are known from Append but the new dates are not, so
  // own_write_ lets the dates differ once. The sizes must match in either case.
  if (valid_ && same_sizes && (same_dates || own_write_)) {
    index_stamp_ = index_now;
    data_stamp_ = data_now;
    own_write_ = false;
    return;
  }
  // Set before the rebuild, because Rebuild and ReadNames take the file sizes from the stamps.
  index_stamp_ = index_now;
  data_stamp_ = data_now;
  Rebuild(index_handle, data_handle);
}

void DatabaseIndex::Rebuild(uint16_t index_handle, uint16_t data_handle) {
  entries_.clear();
  by_name_.clear();
  own_write_ = false;
  valid_ = true;
  const uint32_t count = index_stamp_.bytes / kIndexEntryBytes;
  std::vector<uint8_t> bytes(std::size_t{count} * kIndexEntryBytes);
  uint32_t position = 0;
  uint32_t read = 0;
  if (DosSeek(index_handle, 0, kDosSeekStart, position) != kDosOk ||
      DosRead(index_handle, bytes.data(), static_cast<uint32_t>(bytes.size()), read) != kDosOk) {
    read = 0;
  }
  // Counts what was really read, so a failed read leaves no entries and searches find nothing.
  entries_.resize(read / kIndexEntryBytes);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const uint8_t* field = bytes.data() + i * kIndexEntryBytes;
    entries_[i].position = uint32_t{field[0]} | uint32_t{field[1]} << 8 | uint32_t{field[2]} << 16 |
                           uint32_t{field[3]} << 24;
    entries_[i].first_character = field[4];
  }
  ReadNames(data_handle);
}

// The file names, read in the order of their positions: one pass through
// ORBANDEL.DAT in large pieces, whatever order the index holds them in.
void DatabaseIndex::ReadNames(uint16_t data_handle) {
  std::vector<uint32_t> by_position(entries_.size());
  std::iota(by_position.begin(), by_position.end(), 0u);
  std::stable_sort(by_position.begin(), by_position.end(), [&](uint32_t a, uint32_t b) {
    return entries_[a].position < entries_[b].position;
  });
  std::vector<uint8_t> chunk(kChunkBytes);
  uint32_t chunk_start = 0;
  uint32_t chunk_bytes = 0;
  const uint32_t data_bytes = data_stamp_.bytes;
  for (const uint32_t number : by_position) {
    const uint32_t position = entries_[number].position;
    // The entry stays in entries_ without a name, so the numbers of the others still match the
    // index file.
    if (position >= data_bytes) continue;
    const uint32_t wanted = std::min(kNameBytes, data_bytes - position);
    // Reads again when the name is not wholly inside the chunk. With a chunk of bytes 0 to 65535,
    // a 13-byte name field at 65530 would end at 65543, so a new chunk starts at 65530.
    if (position < chunk_start || position + wanted > chunk_start + chunk_bytes) {
      uint32_t at = 0;
      chunk_bytes = 0;
      chunk_start = position;
      if (DosSeek(data_handle, static_cast<int32_t>(position), kDosSeekStart, at) != kDosOk ||
          DosRead(data_handle, chunk.data(), kChunkBytes, chunk_bytes) != kDosOk) {
        chunk_bytes = 0;
      }
      if (chunk_bytes < wanted) continue;
    }
    const uint8_t* name = chunk.data() + (position - chunk_start);
    const uint32_t length = name[0];
    // A length past the field is damage: no search finds such a record.
    if (length == 0 || length > kEntryNameLength || 1 + length > wanted) continue;
    AddName(number, std::string(name + 1, name + 1 + length));
  }
  // Names were added in order of position, but the binary search in FindFrom needs ascending entry
  // numbers.
  for (auto& [name, numbers] : by_name_) std::sort(numbers.begin(), numbers.end());
}

void DatabaseIndex::AddName(uint32_t number, std::string name) {
  // The name must not be empty; both callers see to that. A record whose name disagrees with its
  // entry's first character is left out and cannot be found.
  if (static_cast<uint8_t>(name[0]) != entries_[number].first_character) return;
  by_name_[std::move(name)].push_back(number);
}

void DatabaseIndex::Append(const Entry& entry, std::string_view file_name, uint32_t index_bytes,
                           uint32_t data_bytes) {
  if (!valid_) return;
  entries_.push_back(entry);
  if (!file_name.empty() && file_name.size() <= kEntryNameLength) {
    // The new entry has the highest number, so its list stays ascending without a sort.
    AddName(count() - 1, std::string(file_name));
  }
  index_stamp_.bytes = index_bytes;
  data_stamp_.bytes = data_bytes;
  own_write_ = true;
}

std::optional<uint32_t> DatabaseIndex::FindFrom(uint32_t start, std::string_view file_name) const {
  const auto found = by_name_.find(std::string(file_name));
  if (found == by_name_.end() || found->second.empty()) return std::nullopt;
  const std::vector<uint32_t>& numbers = found->second;
  // For entries 2 and 7, a start of 5 gives 7, and a start of 8 runs off the end and wraps to 2.
  const auto at = std::lower_bound(numbers.begin(), numbers.end(), start);
  return at != numbers.end() ? *at : numbers.front();
}
