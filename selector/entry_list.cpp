/*
 * Keeps fixed-size entries in extended memory and brings one block at a time into a transfer
 * buffer that all lists share. GetEntry and PutEntry turn an index into a block and a slot,
 * LoadBlock fetches the block unless it is already there, and a change is written back at once
 * with StoreBlock, so another list can take the buffer over without losing data. buffer_owner and
 * cached_block_ together tell whether the buffer can be reused; neither is enough alone. AddEntry
 * must come before PutEntry for a new index, because it allocates the block.
 */
#include "selector/entry_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/dos/dos.h"
#include "selector/dir_entry.h"
#include "support/xmsmem.h"

namespace {

// The list whose block the shared transfer buffer holds; another list's
// move makes every other list's remembered block stale.
const EntryList* buffer_owner = nullptr;

// The quicksort's partition steps, exactly as on the list, on keys and a
// permutation of the range (positions from 0).
void QuickSort(std::vector<std::string>& keys, std::vector<uint32_t>& order, int32_t first,
               int32_t last) {
  while (first < last) {
    // The pivot is copied because the swaps below move the strings in keys; a reference would
    // change its value in the middle of a partition.
    const std::string pivot = keys[(first + last) / 2];
    int32_t i = first;
    int32_t j = last;
    do {
      while (keys[i] < pivot) ++i;
      while (pivot < keys[j]) --j;
      if (i <= j) {
        std::swap(keys[i], keys[j]);
        std::swap(order[i], order[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The two parts are disjoint, so the order they are sorted in does not
    // change the result; the smaller goes first to keep the recursion shallow.
    if (j - first < last - i) {
      if (first < j) QuickSort(keys, order, first, j);
      first = i;
    } else {
      if (i < last) QuickSort(keys, order, i, last);
      last = j;
    }
  }
}

}  // namespace

EntryList::EntryList(uint32_t entry_bytes, std::string_view owner)
    : entry_bytes_(entry_bytes),
      entries_per_block_(kBlockBytes / entry_bytes),
      owner_(owner),
      handles_(kMaxBlocks, 0) {
  AllocateXmsTransferBuffer();
}

EntryList::~EntryList() {
  ClearEntries();
  if (buffer_owner == this) buffer_owner = nullptr;
}

bool EntryList::HasBlock(uint32_t block) const {
  return block < kMaxBlocks && handles_[block] != 0;
}

uint8_t* EntryList::Slot(uint32_t index) {
  return XmsTransferBufferBytes() + (index % entries_per_block_) * entry_bytes_;
}

void EntryList::ReportZeroItem(std::string_view operation, uint32_t index) const {
  DosWriteText(std::string(operation) + ": Zero item assigned (" + std::to_string(index) +
               ")!\r\n");
}

void EntryList::Fail(std::string_view location) {
  // The report comes before ClearEntries because it includes count_, which clearing sets to 0.
  XmsErrorReport(location, XmsLastError, count_);
  ClearEntries();
  DosExit(0);
}

void EntryList::LoadBlock(uint32_t block, bool cleared_first) {
  if (buffer_owner == this && cached_block_ == block) return;
  if (cleared_first) std::memset(XmsTransferBufferBytes(), 0, kBlockBytes);
  if (!XmsFetch(handles_[block], 0, kBlockBytes, XmsTransferBuffer()) && XmsLastError != 0) {
    Fail("_getf");
  }
  buffer_owner = this;
  cached_block_ = block;
}

void EntryList::StoreBlock(uint32_t block, std::string_view location) {
  if (!XmsStore(XmsTransferBuffer(), kBlockBytes, handles_[block], 0) && XmsLastError != 0) {
    Fail(location);
  }
}

bool EntryList::AddEntry() {
  if (count_ >= kMaxEntries) return false;
  const uint32_t new_count = count_ + 1u;
  // Entries start at 1, so slot 0 of block 0 belongs to no entry. With 197 entries per block,
  // entry 1 makes block 0, which ends with entry 196, and entry 197 (197 % 197 = 0) makes block 1.
  if (count_ == 0 || new_count % entries_per_block_ == 0) {
    const uint32_t block = new_count / entries_per_block_;
    if (block >= kMaxBlocks) return false;
    const uint16_t handle = XmsAlloc(kBlockKib);
    if (handle == 0) {
      if (XmsLastError != 0) Fail("_alloc");
      return false;
    }
    handles_[block] = handle;
    // The cleared buffer becomes the new block, and stays its cached copy.
    std::memset(XmsTransferBufferBytes(), 0, kBlockBytes);
    buffer_owner = this;
    cached_block_ = block;
    StoreBlock(block, "_alloc");
  }
  count_ = static_cast<uint16_t>(new_count);
  return true;
}

bool EntryList::GetEntry(uint32_t index, std::span<uint8_t> bytes) {
  const uint32_t block = index / entries_per_block_;
  // The test is on the block, not on count_: index 0 passes as soon as block 0 exists and reads
  // the slot that belongs to no entry.
  if (!HasBlock(block)) {
    ReportZeroItem("GET", index);
    return false;
  }
  LoadBlock(block, false);
  std::memcpy(bytes.data(), Slot(index), std::min<std::size_t>(bytes.size(), entry_bytes_));
  return true;
}

bool EntryList::PutEntry(uint32_t index, std::span<const uint8_t> bytes) {
  const uint32_t block = index / entries_per_block_;
  if (!HasBlock(block)) {
    ReportZeroItem("PUT", index);
    return false;
  }
  LoadBlock(block, true);
  std::memcpy(Slot(index), bytes.data(), std::min<std::size_t>(bytes.size(), entry_bytes_));
  StoreBlock(block, "_putf");
  return true;
}

void EntryList::ClearEntries() {
  for (uint16_t& handle : handles_) {
    if (handle != 0) XmsRelease(handle);
    handle = 0;
  }
  count_ = 0;
  // Forgets the cached block, whose handle has been released, so that LoadBlock cannot match it by
  // number.
  cached_block_ = kNoBlock;
}

void EntryList::SortEntries(uint32_t first, uint32_t last, uint8_t key) {
  if (first >= last || first == 0 || last > count_) return;
  const uint32_t length = last - first + 1;
  std::vector<uint8_t> bytes(std::size_t{length} * entry_bytes_);
  std::vector<std::string> keys(length);
  for (uint32_t i = 0; i < length; ++i) {
    const std::span<uint8_t> entry(bytes.data() + std::size_t{i} * entry_bytes_, entry_bytes_);
    GetEntry(first + i, entry);
    keys[i] = SortKeyText(DecodeDirEntry(entry), key);
  }
  // order[i] is the range position of the entry that belongs at i. Keys C, A, B end as A, B, C
  // with order 1, 2, 0, so the second entry is copied back first.
  std::vector<uint32_t> order(length);
  std::iota(order.begin(), order.end(), 0u);
  QuickSort(keys, order, 0, static_cast<int32_t>(length) - 1);

  // Back into the list a whole block at a time.
  for (uint32_t i = 0; i < length;) {
    const uint32_t block = (first + i) / entries_per_block_;
    // The old block is fetched before the copy because it can also hold entries outside
    // first..last, which StoreBlock must write back unchanged.
    LoadBlock(block, true);
    for (; i < length && (first + i) / entries_per_block_ == block; ++i) {
      std::memcpy(Slot(first + i), bytes.data() + std::size_t{order[i]} * entry_bytes_,
                  entry_bytes_);
    }
    StoreBlock(block, "_putf");
  }
}
