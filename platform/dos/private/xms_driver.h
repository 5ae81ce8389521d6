#pragma once
// The state behind the XMS driver of platform/xms.h: extended memory blocks
// backed by host memory, with a fixed total and a fixed number of handles.
#include <cstdint>
#include <vector>

#include "platform/dos/xms.h"

namespace pc {

class XmsDriver {
 public:
  XmsDriver(bool installed, uint32_t total_bytes, uint16_t handle_count);

  bool installed() const { return installed_; }
  uint8_t QueryFree(uint16_t& largest_kib, uint16_t& total_kib) const;
  uint8_t Allocate(uint16_t size_kib, uint16_t& handle);
  uint8_t Free(uint16_t handle);
  uint8_t Resize(uint16_t handle, uint16_t size_kib);
  uint8_t Move(const XmsMove& move);

 private:
  struct Block {
    bool in_use = false;
    std::vector<uint8_t> bytes;
  };
  Block* Find(uint16_t handle);
  uint32_t FreeKib() const;

  bool installed_ = false;
  uint32_t total_kib_ = 0;
  uint32_t used_kib_ = 0;
  std::vector<Block> blocks_;  // handle h is blocks_[h - 1]
};

}  // namespace pc
