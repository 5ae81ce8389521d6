#pragma once
// The system BIOS of the virtual PC: the BIOS data area at 0040h, the power-on
// set-up of the interrupt controllers, timer and vector table, the timer tick
// (IRQ 0 counts ticks at 0040:006C and calls interrupt 1Ch), and two devices
// the BIOS looks after: the CMOS RAM with its clock (ports 70h/71h) and the
// primary IDE controller (1F0h-1F7h) with the disk behind drive C:.
#include <array>
#include <cstdint>
#include <string>

#include "platform/ports.h"

namespace pc {

class Machine;

// Offsets in the BIOS data area (segment 0040h).
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kEquipment = 0x10;          // word: installed hardware
constexpr uint16_t kMemoryKib = 0x13;          // word: conventional memory in KiB
constexpr uint16_t kKeyboardFlags = 0x17;      // byte: shift and lock states
constexpr uint16_t kKeyboardFlags2 = 0x18;     // byte: left Ctrl/Alt and keys held
constexpr uint16_t kKeyboardHead = 0x1A;       // word: next keystroke to read
constexpr uint16_t kKeyboardTail = 0x1C;       // word: where the next keystroke goes
constexpr uint16_t kKeyboardBuffer = 0x1E;     // 16 words
constexpr uint16_t kVideoMode = 0x49;          // byte
constexpr uint16_t kColumns = 0x4A;            // word
constexpr uint16_t kPageBytes = 0x4C;          // word
constexpr uint16_t kPageOffset = 0x4E;         // word: start of the active page
constexpr uint16_t kCursorPositions = 0x50;    // 8 words, column low, row high
constexpr uint16_t kCursorShape = 0x60;        // word: end line low, start line high
constexpr uint16_t kActivePage = 0x62;         // byte
constexpr uint16_t kCrtcPort = 0x63;           // word
constexpr uint16_t kTickCount = 0x6C;          // dword: ticks since midnight
constexpr uint16_t kMidnight = 0x70;           // byte: the tick count passed midnight
constexpr uint16_t kBreak = 0x71;              // byte: bit 7 after Ctrl+Break
constexpr uint16_t kHardDiskCount = 0x75;      // byte
constexpr uint16_t kKeyboardBufferStart = 0x80;  // word
constexpr uint16_t kKeyboardBufferEnd = 0x82;    // word
constexpr uint16_t kRowsMinusOne = 0x84;       // byte
constexpr uint16_t kCharacterHeight = 0x85;    // word
constexpr uint16_t kKeyboardFlags3 = 0x96;     // byte: enhanced keyboard, right Ctrl/Alt
constexpr uint16_t kKeyboardLeds = 0x97;       // byte
}  // namespace bda

uint8_t BdaRead8(uint16_t offset);
uint16_t BdaRead16(uint16_t offset);
uint32_t BdaRead32(uint16_t offset);
void BdaWrite8(uint16_t offset, uint8_t value);
void BdaWrite16(uint16_t offset, uint16_t value);
void BdaWrite32(uint16_t offset, uint32_t value);

// Ticks in a day at 1193182 / 65536 Hz; at this count the tick count starts
// again at 0 and the midnight flag is set.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The power-on set-up. Runs once when the machine starts, before the other
// BIOS extensions (video, mouse) put in their own vectors and fields.
class Bios {
 public:
  explicit Bios(Machine& machine);
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;
};

// The default handlers the vector table starts with.
void BiosTimerInterrupt();  // vector 08h
void BiosUserTick();        // vector 1Ch: does nothing

// CMOS RAM (MC146818): 128 bytes behind the index port 70h (bit 7 masks NMI)
// and the data port 71h. Bytes 00h-09h are the clock, read from the host's
// local time; the rest holds the configuration a BIOS set-up would leave.
class CmosRam : public PortDevice {
 public:
  explicit CmosRam(Machine& machine);
  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;

  uint8_t Read(uint8_t index) const;

 private:
  void UpdateChecksum();

  std::array<uint8_t, 128> ram_{};
  uint8_t index_ = 0;
  PortRange ports_;
};

// What the IDE disk says about itself.
struct DiskIdentity {
  std::string model;     // up to 40 characters
  std::string firmware;  // up to 8
  std::string serial;    // up to 20
  uint64_t sectors = 0;  // 512-byte sectors
};

// The host disk behind a host folder: model, firmware and size from
// /sys/block, or from statvfs with a generic model when /sys has nothing.
DiskIdentity HostDiskIdentity(const std::string& host_path);

// The 256 words of an IDENTIFY DEVICE answer for a disk. CHS geometry in the
// classic translation: 16 heads, 63 sectors per track, at most 16383 cylinders.
std::array<uint16_t, 256> IdentifyData(const DiskIdentity& disk);

// The primary IDE channel with one disk (master) and no slave. It answers
// IDENTIFY DEVICE (ECh); other commands end with "aborted".
class IdeController : public PortDevice {
 public:
  IdeController(Machine& machine, const DiskIdentity& disk);
  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;
  uint16_t ReadPort16(uint16_t port) override;

 private:
  uint8_t Status() const;
  uint16_t NextDataWord();

  Machine& machine_;
  std::array<uint16_t, 256> identify_{};
  std::array<uint8_t, 8> task_file_{};  // 1F1h-1F6h as written (index by port - 1F0h)
  size_t data_position_ = 0;            // words read of the current answer
  bool data_ready_ = false;             // DRQ
  bool error_ = false;
  uint8_t error_register_ = 0;
  bool slave_selected_ = false;
  PortRange ports_;
  PortRange control_ports_;
};

}  // namespace pc
