// The XMS driver: extended memory blocks in host memory. Conventional memory
// (handle 0) is reached through the machine's physical address space.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos_services.h"
#include "platform/dos/private/xms_driver.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

namespace pc {

namespace {

constexpr uint32_t kConventionalLimit = kAddressSpaceBytes;

// Copies between host bytes and the physical address space in pieces that
// never cross a 64 KiB boundary, so the video window resolves correctly.
void CopyPhysical(uint32_t address, uint8_t* host, uint32_t length, bool to_host) {
  while (length > 0) {
    const uint32_t piece = std::min(length, 0x10000 - (address & 0xFFFF));
    uint8_t* physical = PhysicalPtr(address);
    if (to_host) {
      std::memmove(host, physical, piece);
    } else {
      std::memmove(physical, host, piece);
    }
    address += piece;
    host += piece;
    length -= piece;
  }
}

uint32_t FarToLinear(uint32_t far_address) {
  return LinearAddress(static_cast<uint16_t>(far_address >> 16),
                       static_cast<uint16_t>(far_address & 0xFFFF));
}

}  // namespace

XmsDriver::XmsDriver(bool installed, uint32_t total_bytes, uint16_t handle_count)
    : installed_(installed), total_kib_(total_bytes / 1024), blocks_(handle_count) {}

XmsDriver::Block* XmsDriver::Find(uint16_t handle) {
  if (handle == 0 || handle > blocks_.size() || !blocks_[handle - 1].in_use) return nullptr;
  return &blocks_[handle - 1];
}

uint32_t XmsDriver::FreeKib() const { return total_kib_ - used_kib_; }

// The answers are 16-bit, as the driver gives them in AX and DX.
uint8_t XmsDriver::QueryFree(uint16_t& largest_kib, uint16_t& total_kib) const {
  const uint16_t free_kib = static_cast<uint16_t>(std::min<uint32_t>(FreeKib(), 0xFFFF));
  largest_kib = free_kib;
  total_kib = free_kib;
  return free_kib == 0 ? kXmsOutOfMemory : kXmsOk;
}

uint8_t XmsDriver::Allocate(uint16_t size_kib, uint16_t& handle) {
  handle = 0;
  if (size_kib > FreeKib()) return kXmsOutOfMemory;
  const auto unused = std::find_if(blocks_.begin(), blocks_.end(),
                                   [](const Block& block) { return !block.in_use; });
  if (unused == blocks_.end()) return kXmsOutOfHandles;
  unused->in_use = true;
  unused->bytes.assign(size_t{size_kib} * 1024, 0);
  used_kib_ += size_kib;
  handle = static_cast<uint16_t>(unused - blocks_.begin() + 1);
  return kXmsOk;
}

uint8_t XmsDriver::Free(uint16_t handle) {
  Block* block = Find(handle);
  if (block == nullptr) return kXmsInvalidHandle;
  used_kib_ -= static_cast<uint32_t>(block->bytes.size() / 1024);
  *block = {};
  return kXmsOk;
}

uint8_t XmsDriver::Resize(uint16_t handle, uint16_t size_kib) {
  Block* block = Find(handle);
  if (block == nullptr) return kXmsInvalidHandle;
  const uint32_t old_kib = static_cast<uint32_t>(block->bytes.size() / 1024);
  if (size_kib > old_kib && size_kib - old_kib > FreeKib()) return kXmsOutOfMemory;
  block->bytes.resize(size_t{size_kib} * 1024, 0);
  used_kib_ = used_kib_ - old_kib + size_kib;
  return kXmsOk;
}

uint8_t XmsDriver::Move(const XmsMove& move) {
  if ((move.length & 1) != 0) return kXmsInvalidLength;

  // Checks one side of the move and finds its bytes: a block, or conventional memory.
  struct Side {
    uint8_t* bytes = nullptr;  // the block's bytes; null for conventional memory
    uint32_t address = 0;      // conventional memory: the linear address
  };
  auto side = [&](uint16_t handle, uint32_t offset, uint8_t bad_handle, uint8_t bad_offset,
                  Side& out) -> uint8_t {
    if (handle == 0) {
      out.address = FarToLinear(offset);
      if (uint64_t{out.address} + move.length > kConventionalLimit) return bad_offset;
      return kXmsOk;
    }
    Block* block = Find(handle);
    if (block == nullptr) return bad_handle;
    if (offset > block->bytes.size()) return bad_offset;
    if (uint64_t{offset} + move.length > block->bytes.size()) return kXmsInvalidLength;
    out.bytes = block->bytes.data() + offset;
    return kXmsOk;
  };
  Side source;
  Side destination;
  if (const uint8_t error = side(move.source_handle, move.source_offset, kXmsInvalidSourceHandle,
                                 kXmsInvalidSourceOffset, source)) {
    return error;
  }
  if (const uint8_t error =
          side(move.destination_handle, move.destination_offset, kXmsInvalidDestinationHandle,
               kXmsInvalidDestinationOffset, destination)) {
    return error;
  }
  if (move.length == 0) return kXmsOk;

  if (source.bytes != nullptr && destination.bytes != nullptr) {
    std::memmove(destination.bytes, source.bytes, move.length);
  } else if (source.bytes != nullptr) {
    CopyPhysical(destination.address, source.bytes, move.length, false);
  } else if (destination.bytes != nullptr) {
    CopyPhysical(source.address, destination.bytes, move.length, true);
  } else {
    // Both in conventional memory: through a bounce buffer, so overlaps come out right.
    std::vector<uint8_t> bounce(move.length);
    CopyPhysical(source.address, bounce.data(), move.length, true);
    CopyPhysical(destination.address, bounce.data(), move.length, false);
  }
  return kXmsOk;
}

}  // namespace pc

namespace {
pc::XmsDriver& Driver() { return pc::DosServices::Current().xms(); }
}  // namespace

bool XmsInstalled() {
  pc::DosYield();
  return Driver().installed();
}

uint8_t XmsQueryFree(uint16_t& largest_kib, uint16_t& total_kib) {
  pc::DosYield();
  largest_kib = 0;
  total_kib = 0;
  if (!Driver().installed()) return kXmsNotImplemented;
  return Driver().QueryFree(largest_kib, total_kib);
}

uint8_t XmsAllocate(uint16_t size_kib, uint16_t& handle) {
  pc::DosYield();
  handle = 0;
  if (!Driver().installed()) return kXmsNotImplemented;
  return Driver().Allocate(size_kib, handle);
}

uint8_t XmsFree(uint16_t handle) {
  pc::DosYield();
  if (!Driver().installed()) return kXmsNotImplemented;
  return Driver().Free(handle);
}

uint8_t XmsResize(uint16_t handle, uint16_t size_kib) {
  pc::DosYield();
  if (!Driver().installed()) return kXmsNotImplemented;
  return Driver().Resize(handle, size_kib);
}

uint8_t XmsMoveBlock(const XmsMove& move) {
  pc::DosYield();
  if (!Driver().installed()) return kXmsNotImplemented;
  return Driver().Move(move);
}
