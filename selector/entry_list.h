#pragma once
// The entries of a selector or viewer list, kept in extended memory: 16 KiB
// XMS blocks holding as many whole entries as fit (197 selector entries of 83
// bytes, 188 viewer entries of 87 bytes), moved whole through the shared
// transfer buffer. The block last moved stays in the buffer, so walking the
// list in order touches XMS once per block. Entries are numbered from 1;
// entry i lies in block i div (entries per block), slot i mod (entries per block).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class EntryList {
 public:
  static constexpr uint32_t kBlockBytes = 16384;
  static constexpr uint32_t kBlockKib = kBlockBytes / 1024;
  static constexpr uint32_t kMaxBlocks = 10000;
  static constexpr uint32_t kMaxEntries = 65535;  // the count is 16-bit

  // owner names the list in its error lines ("TLoadFile").
  EntryList(uint32_t entry_bytes, std::string_view owner);
  ~EntryList();
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;

  uint16_t count() const { return count_; }
  uint32_t entry_bytes() const { return entry_bytes_; }
  uint32_t entries_per_block() const { return entries_per_block_; }

  // count + 1, with a new (cleared) block when the new entry is the first of
  // one. False, with nothing changed, when the list is full or there is no
  // XMS driver to give a block. An XMS failure ends the program with the XMS
  // report ("_alloc").
  bool AddEntry();
  // Copies entry index out of or into the list. An index whose block does not
  // exist writes "GET: Zero item assigned (index)!" (or PUT) and gives false.
  // XMS failures end the program ("_getf", "_putf").
  bool GetEntry(uint32_t index, std::span<uint8_t> bytes);
  bool PutEntry(uint32_t index, std::span<const uint8_t> bytes);
  // Frees every block; count 0.
  void ClearEntries();
  // Quicksort of entries first..last in ascending order of SortKeyText(key),
  // pivot the middle entry, Hoare's exchanges; not stable. The exchanges are
  // made on a working copy of the range and the blocks written back once.
  void SortEntries(uint32_t first, uint32_t last, uint8_t key);

 private:
  static constexpr uint32_t kNoBlock = UINT32_MAX;  // no block number is this large

  bool HasBlock(uint32_t block) const;
  uint8_t* Slot(uint32_t index);
  // Brings the block into the transfer buffer; cleared_first as PutEntry wants it.
  void LoadBlock(uint32_t block, bool cleared_first);
  void StoreBlock(uint32_t block, std::string_view location);
  void ReportZeroItem(std::string_view operation, uint32_t index) const;
  [[noreturn]] void Fail(std::string_view location);

  uint32_t entry_bytes_ = 0;
  uint32_t entries_per_block_ = 0;
  std::string owner_;
  uint16_t count_ = 0;
  uint32_t cached_block_ = kNoBlock;
  std::vector<uint16_t> handles_;  // XMS handle of each block, 0 = none
};
