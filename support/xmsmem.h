#pragma once
// Extended memory for the long lists (through the XMS driver), the XMS error
// texts and report, and the heap check that stops the program before a large
// allocation cannot be satisfied.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A conventional-memory far address as the XMS driver takes it: segment in
// the high word, offset in the low word.
constexpr uint32_t MakeFarAddress(uint16_t segment, uint16_t offset) {
  return (uint32_t{segment} << 16) | offset;
}

// The driver's error code of the last failed operation; 0 = no error.
extern uint8_t XmsLastError;

// Start-up of the run time: forgets the driver's entry point, the last error
// and the transfer buffer.
void StartXmsMemory();

// --- the driver ---------------------------------------------------------------
bool XmsDetect();
// Total free extended memory in KiB; 0 on failure.
uint16_t XmsFreeTotal();
// A handle to a new block of size_kib KiB; 0 on failure.
uint16_t XmsAlloc(uint16_t size_kib);
bool XmsRelease(uint16_t handle);
// Conventional memory at source (far address) into the block at offset.
bool XmsStore(uint32_t source, uint32_t length, uint16_t handle, uint32_t offset);
// The block's bytes at offset into conventional memory at destination (far address).
bool XmsFetch(uint16_t handle, uint32_t offset, uint32_t length, uint32_t destination);

// --- the shared transfer buffer -------------------------------------------------
// 16 KiB of conventional memory shared by the list code, moved to and from
// XMS a whole block at a time.
constexpr uint32_t kXmsTransferBufferBytes = 16384;
// Start-up (utility unit): checks the heap with NeedMemory and takes the buffer
// from DOS memory. A second call keeps the buffer it has.
void AllocateXmsTransferBuffer();
// The buffer's far address (0 before it is allocated) and its bytes.
uint32_t XmsTransferBuffer();
uint8_t* XmsTransferBufferBytes();

// --- reports ----------------------------------------------------------------------
std::string XmsErrorText(uint8_t code);
// The XMS error report as its lines (without line breaks).
std::vector<std::string> XmsErrorReportLines(std::string_view location, uint8_t code,
                                             int32_t entries);
// Sets the colour text mode and writes the report to standard output; returns
// (the caller frees its blocks and ends the program).
void XmsErrorReport(std::string_view location, uint8_t code, int32_t entries);

// A DOS memory block of at least bytes (below 1 MiB), after NeedMemory;
// returns its segment. Free memory that lies only in pieces too small for it
// is a shortage too, reported as NeedMemory reports one.
uint16_t AllocateConventional(uint32_t bytes);

// The total free heap in bytes: the free conventional memory DOS holds.
int32_t FreeHeapBytes();
// The lines NeedMemory writes when size bytes are wanted and free_heap are
// free; empty when free_heap is greater than size + 16 (enough).
std::vector<std::string> MemoryShortageLines(int32_t size, int32_t free_heap);
// Returns when the free heap exceeds size + 16; otherwise stops the module
// (through the hook), writes the shortage report in the colour text mode and
// ends the program with exit code 0.
void NeedMemory(int32_t size);
// The shell's part of a shortage: pause the engine and unload the module.
using MemoryShortageHook = void (*)();
void SetMemoryShortageHook(MemoryShortageHook hook);
