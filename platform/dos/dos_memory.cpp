// Conventional memory blocks (functions 48h, 49h, 4Ah). The arena runs from
// the program's own block up to the 640 KiB top; every block has a header
// paragraph in front of it, as DOS's memory control blocks do, so a block of
// P paragraphs costs P + 1.
#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/machine/memory.h"

namespace pc {

namespace {
constexpr uint16_t kProgramHeader = 0x0800;      // DOS and its buffers lie below
constexpr uint16_t kProgramParagraphs = 0x07FF;  // the program's own block: PSP and image, 32 KiB
constexpr uint32_t kArenaEnd = kConventionalTopBytes / 16;  // first segment past the arena (A000h)
}  // namespace

DosMemoryArena::DosMemoryArena() {
  blocks_.push_back({kProgramHeader, kProgramParagraphs, false});
  const uint16_t free_header = kProgramHeader + 1 + kProgramParagraphs;
  blocks_.push_back({free_header, static_cast<uint16_t>(kArenaEnd - free_header - 1), true});
}

std::list<DosMemoryArena::Block>::iterator DosMemoryArena::FindOwned(uint16_t segment) {
  return std::find_if(blocks_.begin(), blocks_.end(), [segment](const Block& block) {
    return !block.free && block.header + 1 == segment;
  });
}

void DosMemoryArena::MergeFree() {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    auto next = std::next(it);
    if (next != blocks_.end() && it->free && next->free) {
      it->paragraphs = static_cast<uint16_t>(it->paragraphs + 1 + next->paragraphs);
      blocks_.erase(next);
    } else {
      it = next;
    }
  }
}

uint16_t DosMemoryArena::LargestFree() const {
  uint16_t largest = 0;
  for (const Block& block : blocks_) {
    if (block.free) largest = std::max(largest, block.paragraphs);
  }
  return largest;
}

uint32_t DosMemoryArena::TotalFreeBytes() const {
  uint32_t total = 0;
  for (const Block& block : blocks_) {
    if (block.free) total += uint32_t{block.paragraphs} * 16;
  }
  return total;
}

// First fit, as DOS does by default.
uint16_t DosMemoryArena::Allocate(uint16_t paragraphs, uint16_t& segment,
                                  uint16_t& largest_available) {
  segment = 0;
  largest_available = 0;
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    if (!it->free || it->paragraphs < paragraphs) continue;
    if (it->paragraphs > paragraphs) {
      const uint16_t rest_header = static_cast<uint16_t>(it->header + 1 + paragraphs);
      blocks_.insert(std::next(it),
                     {rest_header, static_cast<uint16_t>(it->paragraphs - paragraphs - 1), true});
      it->paragraphs = paragraphs;
    }
    it->free = false;
    segment = static_cast<uint16_t>(it->header + 1);
    largest_available = paragraphs;
    return kDosOk;
  }
  largest_available = LargestFree();
  return kDosInsufficientMemory;
}

uint16_t DosMemoryArena::Resize(uint16_t segment, uint16_t paragraphs,
                                uint16_t& largest_available) {
  largest_available = 0;
  auto it = FindOwned(segment);
  if (it == blocks_.end()) return kDosInvalidBlock;
  auto next = std::next(it);
  uint32_t room = it->paragraphs;
  if (next != blocks_.end() && next->free) room += 1 + next->paragraphs;
  if (paragraphs > room) {
    largest_available = static_cast<uint16_t>(room);
    return kDosInsufficientMemory;
  }
  // Take the following free block in, then give back what is not wanted.
  if (next != blocks_.end() && next->free) {
    it->paragraphs = static_cast<uint16_t>(room);
    blocks_.erase(next);
  }
  if (it->paragraphs > paragraphs) {
    const uint16_t rest_header = static_cast<uint16_t>(it->header + 1 + paragraphs);
    blocks_.insert(std::next(it),
                   {rest_header, static_cast<uint16_t>(it->paragraphs - paragraphs - 1), true});
    it->paragraphs = paragraphs;
    MergeFree();
  }
  largest_available = paragraphs;
  return kDosOk;
}

uint16_t DosMemoryArena::Free(uint16_t segment) {
  auto it = FindOwned(segment);
  if (it == blocks_.end()) return kDosInvalidBlock;
  it->free = true;
  MergeFree();
  return kDosOk;
}

}  // namespace pc

uint16_t DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest_available) {
  pc::DosYield();
  return pc::DosServices::Current().memory().Allocate(paragraphs, segment, largest_available);
}

uint16_t DosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest_available) {
  pc::DosYield();
  return pc::DosServices::Current().memory().Resize(segment, paragraphs, largest_available);
}

uint16_t DosFree(uint16_t segment) {
  pc::DosYield();
  return pc::DosServices::Current().memory().Free(segment);
}

uint32_t DosTotalFreeMemory() {
  pc::DosYield();
  return pc::DosServices::Current().memory().TotalFreeBytes();
}
