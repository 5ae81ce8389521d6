#pragma once
// The real-mode address space of the virtual PC: 1 MiB of memory addressed by
// segment and offset, with the VGA/VESA window at A000h mapped onto the video
// memory bank that the video BIOS has selected.
#include <cstdint>

namespace pc {

constexpr uint32_t kAddressSpaceBytes = 0x100000;    // 1 MiB, conventional + upper memory
constexpr uint32_t kConventionalTopBytes = 0xA0000;  // 640 KiB of conventional memory
constexpr uint32_t kVideoWindowBase = 0xA0000;
constexpr uint32_t kVideoWindowBytes = 0x10000;

constexpr uint32_t LinearAddress(uint16_t segment, uint16_t offset) {
  return (uint32_t{segment} << 4) + offset;
}

}  // namespace pc

// Host pointer to the byte at segment:offset. Addresses in the A000h window
// resolve into video memory at the currently mapped bank, so resolve again
// after the bank changes. Offsets wrap at 1 MiB as on an 8086.
uint8_t* FarPtr(uint16_t segment, uint16_t offset);

// Host pointer to a physical address below 1 MiB (the same resolution).
uint8_t* PhysicalPtr(uint32_t address);
