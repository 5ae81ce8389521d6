#pragma once
// The XMS driver of the virtual PC (found through multiplex 2Fh, AX=4300h/4310h),
// backed by host memory. Functions return the driver's error code in BL
// semantics: 0 = success, else 80h.. (A0h all memory allocated, A2h invalid
// handle, ...).
#include <cstdint>

enum XmsError : uint8_t {
  kXmsOk = 0x00,
  kXmsNotImplemented = 0x80,
  kXmsOutOfMemory = 0xA0,
  kXmsOutOfHandles = 0xA1,
  kXmsInvalidHandle = 0xA2,
  kXmsInvalidSourceHandle = 0xA3,
  kXmsInvalidSourceOffset = 0xA4,
  kXmsInvalidDestinationHandle = 0xA5,
  kXmsInvalidDestinationOffset = 0xA6,
  kXmsInvalidLength = 0xA7,
  kXmsInvalidOverlap = 0xA8,
  kXmsBlockLocked = 0xAB,
};

bool XmsInstalled();                                               // 2Fh AX=4300h
uint8_t XmsQueryFree(uint16_t& largest_kib, uint16_t& total_kib);  // function 08h
uint8_t XmsAllocate(uint16_t size_kib, uint16_t& handle);          // function 09h
uint8_t XmsFree(uint16_t handle);                                  // function 0Ah
uint8_t XmsResize(uint16_t handle, uint16_t size_kib);             // function 0Fh

// Function 0Bh. A handle of 0 means the offset is a real-mode segment:offset
// (segment in the high word) in conventional memory.
struct XmsMove {
  uint32_t length = 0;  // bytes, must be even
  uint16_t source_handle = 0;
  uint32_t source_offset = 0;
  uint16_t destination_handle = 0;
  uint32_t destination_offset = 0;
};
uint8_t XmsMoveBlock(const XmsMove& move);
