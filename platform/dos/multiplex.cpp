#include "platform/dos/multiplex.h"

#include <string>

#include "platform/dos/dos_services.h"
#include "platform/dos/xms.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

namespace {

// Where the XMS driver's far entry point lies (in upper memory).
constexpr uint16_t kXmsEntrySegment = 0xC800;
constexpr uint16_t kXmsEntryOffset = 0x0010;
constexpr size_t kTitleLength = 127;

}  // namespace

void CallMultiplex(MultiplexRegisters& registers) {
  pc::DosYield();
  switch (registers.ax) {
    case 0x4300:
      if (XmsInstalled()) registers.ax = 0x4380;
      return;
    case 0x4310:
      if (XmsInstalled()) {
        registers.es = kXmsEntrySegment;
        registers.bx = kXmsEntryOffset;
      }
      return;
    case 0x160A:
      // Windows answers with its version in BX and AX = 0.
      if (const uint16_t version = MultiplexWindowsVersion(); version != 0) {
        registers.ax = 0;
        registers.bx = version;
      }
      return;
    case 0x168E:
      // DX=0: the virtual machine's title from ES:DI, at most CX bytes.
      if (registers.dx == 0 && pc::Machine::Exists()) {
        std::string title;
        for (uint16_t i = 0; i < registers.cx && title.size() < kTitleLength; ++i) {
          const char c =
              static_cast<char>(*FarPtr(registers.es, static_cast<uint16_t>(registers.di + i)));
          if (c == '\0') break;
          title += c;
        }
        MultiplexSetTitle(title);
        registers.ax = 1;
      }
      return;
    default:
      // Windows' other services (1600h, 1684h), the disk caches, DoubleSpace
      // and MSCDEX are not installed: nobody changes the registers.
      return;
  }
}

uint16_t MultiplexWindowsVersion() {
  return pc::Machine::Exists() ? pc::Machine::Current().settings().windows_version : 0;
}

void MultiplexSetTitle(std::string_view title) {
  pc::DosYield();
  pc::ShowHostTitle(title.substr(0, kTitleLength));
}

// The answers below are read from interrupt 2Fh itself, so they are what a
// program probing with the registers finds.

uint32_t MultiplexVirtualDeviceEntry(uint16_t device_id) {
  MultiplexRegisters registers;
  registers.ax = 0x1684;
  registers.bx = device_id;
  CallMultiplex(registers);
  return (uint32_t{registers.es} << 16) | registers.di;
}

uint16_t MultiplexCdromDriveCount() {
  MultiplexRegisters registers;
  registers.ax = 0x1500;
  CallMultiplex(registers);
  return registers.bx;
}

bool MultiplexSmartDriveInstalled() {
  MultiplexRegisters registers;
  registers.ax = 0x4A10;
  CallMultiplex(registers);
  return registers.ax == 0xBABE;
}

bool MultiplexXmsInstalled() {
  MultiplexRegisters registers;
  registers.ax = 0x4300;
  CallMultiplex(registers);
  return (registers.ax & 0xFF) == 0x80;
}

uint32_t MultiplexXmsEntryPoint() {
  MultiplexRegisters registers;
  registers.ax = 0x4310;
  CallMultiplex(registers);
  return (uint32_t{registers.es} << 16) | registers.bx;
}
