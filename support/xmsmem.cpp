#include "support/xmsmem.h"

#include "platform/dos/dos.h"
#include "platform/dos/multiplex.h"
#include "platform/dos/xms.h"
#include "platform/machine/memory.h"
#include "support/fatal.h"
#include "support/scrambled.h"

uint8_t XmsLastError = 0;

namespace {

uint32_t xms_entry_point = 0;  // far address of the driver; 0 until found
uint16_t transfer_segment = 0;
MemoryShortageHook shortage_hook = nullptr;

struct ErrorText {
  uint8_t code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {0x80, "Function not implemeted"},
    {0x81, "VDISK device detected"},
    {0x82, "A20 error occurred"},
    {0x8E, "General driver error"},
    {0x8F, "Unrecoverable error"},
    {0x90, "HMA does not exist"},
    {0x91, "HMA is already in use"},
    {0x92, "DX is less than HMA minimum"},
    {0x93, "HMA is not allocated"},
    {0x94, "A20 line is still enabled"},
    {0xA0, "All extended memory is allocated"},
    {0xA1, "All available extended memory handles are in use"},
    {0xA2, "Handle is invalid"},
    {0xA3, "Source handle is invalid"},
    {0xA4, "Source offset is invalid"},
    {0xA5, "Destination handle is invalid"},
    {0xA6, "Destination offset is invalid"},
    {0xA7, "Length is invalid"},
    {0xA8, "Invalid overlap"},
    {0xA9, "CRC error"},
    {0xAA, "Block is not locked"},
    {0xAB, "Block is locked"},
    {0xAC, "Block count overflow"},
    {0xAD, "Lock fails"},
    {0xB0, "Only a smaller UMB is available"},
    {0xB1, "No UMB's are available"},
    {0xB2, "UMB segment number is invalid"},
};

constexpr auto kReportHeading = Scramble("Orbandel Player - extended memory (XMS) failure report");

void WriteLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) DosWriteText(line + "\r\n");
}

// Every operation starts the same way: no error yet, and the driver found
// first if that has not happened.
bool Prepare() {
  XmsLastError = 0;
  if (xms_entry_point == 0) XmsDetect();
  return xms_entry_point != 0;
}

bool Check(uint8_t result) {
  if (result == kXmsOk) return true;
  XmsLastError = result;
  return false;
}

}  // namespace

void StartXmsMemory() {
  xms_entry_point = 0;
  XmsLastError = 0;
  transfer_segment = 0;
}

bool XmsDetect() {
  MultiplexRegisters presence;
  presence.ax = 0x4300;
  CallMultiplex(presence);
  if ((presence.ax & 0xFF) != 0x80) return false;
  MultiplexRegisters entry;
  entry.ax = 0x4310;
  CallMultiplex(entry);
  xms_entry_point = MakeFarAddress(entry.es, entry.bx);
  return xms_entry_point != 0;
}

uint16_t XmsFreeTotal() {
  if (!Prepare()) return 0;
  uint16_t largest_kib = 0;
  uint16_t total_kib = 0;
  return Check(XmsQueryFree(largest_kib, total_kib)) ? total_kib : 0;
}

uint16_t XmsAlloc(uint16_t size_kib) {
  if (!Prepare()) return 0;
  uint16_t handle = 0;
  return Check(XmsAllocate(size_kib, handle)) ? handle : 0;
}

bool XmsRelease(uint16_t handle) {
  if (!Prepare()) return false;
  return Check(XmsFree(handle));
}

bool XmsStore(uint32_t source, uint32_t length, uint16_t handle, uint32_t offset) {
  if (!Prepare()) return false;
  XmsMove move;
  move.length = length;
  move.source_handle = 0;
  move.source_offset = source;
  move.destination_handle = handle;
  move.destination_offset = offset;
  return Check(XmsMoveBlock(move));
}

bool XmsFetch(uint16_t handle, uint32_t offset, uint32_t length, uint32_t destination) {
  if (!Prepare()) return false;
  XmsMove move;
  move.length = length;
  move.source_handle = handle;
  move.source_offset = offset;
  move.destination_handle = 0;
  move.destination_offset = destination;
  return Check(XmsMoveBlock(move));
}

namespace {

// Stops the module (through the hook), writes the shortage report in the
// colour text mode and ends the program.
[[noreturn]] void ReportShortage(const std::vector<std::string>& lines) {
  if (shortage_hook != nullptr) shortage_hook();
  SetColourTextMode();
  WriteLines(lines);
  DosExit(0);
}

}  // namespace

void AllocateXmsTransferBuffer() {
  if (transfer_segment != 0) return;
  transfer_segment = AllocateConventional(kXmsTransferBufferBytes);
}

uint16_t AllocateConventional(uint32_t bytes) {
  NeedMemory(static_cast<int32_t>(bytes));
  uint16_t segment = 0;
  uint16_t largest = 0;
  // Enough memory in all may still lie in pieces too small for the block:
  // that is a shortage too, reported with the largest piece there is.
  const auto paragraphs = static_cast<uint16_t>((bytes + 15) / 16);
  if (DosAllocate(paragraphs, segment, largest) != kDosOk) {
    ReportShortage(MemoryShortageLines(static_cast<int32_t>(bytes), int32_t{largest} * 16));
  }
  return segment;
}

uint32_t XmsTransferBuffer() {
  return transfer_segment == 0 ? 0 : MakeFarAddress(transfer_segment, 0);
}

uint8_t* XmsTransferBufferBytes() {
  return transfer_segment == 0 ? nullptr : FarPtr(transfer_segment, 0);
}

std::string XmsErrorText(uint8_t code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return "Unknown XMS error!";
}

std::vector<std::string> XmsErrorReportLines(std::string_view location, uint8_t code,
                                             int32_t entries) {
  return {
      Unscramble(kReportHeading),
      "",
      "",
      "An error occurred while accessing XMS!",
      "",
      "",
      "Description: " + XmsErrorText(code) + "!",
      "Files found: " + std::to_string(entries),
      "loc_access: " + std::string(location),
      "",
      "Please read documentation for the solutions of memory problems.",
      "If you cannot solve this problem, please report this error to MDW with full",
      "description of your software and hardware configuration! Thank you!",
  };
}

void XmsErrorReport(std::string_view location, uint8_t code, int32_t entries) {
  SetColourTextMode();
  WriteLines(XmsErrorReportLines(location, code, entries));
}

int32_t FreeHeapBytes() { return static_cast<int32_t>(DosTotalFreeMemory()); }

std::vector<std::string> MemoryShortageLines(int32_t size, int32_t free_heap) {
  const int64_t needed = int64_t{size} + 16;
  if (free_heap > needed) return {};
  std::vector<std::string> lines = {"Orbandel Player: Not enough memory to complete operation!"};
  if (size < 102) {
    lines.push_back("Memory_Operation_Error(" + std::to_string(size) + ")");
  } else {
    // Kilobytes with one decimal, the last digit rounded half up.
    const int64_t tenths = ((needed - free_heap) * 10 + 512) / 1024;
    lines.push_back("Memory_Operation_Error(" + std::to_string(tenths / 10) + "." +
                    std::to_string(tenths % 10) + "k)");
    lines.push_back("");
  }
  lines.push_back("Please free a little memory up and try again!  If the problem could not");
  lines.push_back("be eliminated by freeing memory up, please refer to the troubleshooting");
  lines.push_back("section of the documentation!");
  return lines;
}

void NeedMemory(int32_t size) {
  const std::vector<std::string> lines = MemoryShortageLines(size, FreeHeapBytes());
  if (!lines.empty()) ReportShortage(lines);
}

void SetMemoryShortageHook(MemoryShortageHook hook) { shortage_hook = hook; }
