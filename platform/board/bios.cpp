#include "platform/board/bios.h"

#include <cstring>
#include <ctime>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

namespace pc {

namespace {

uint8_t* BdaPointer(uint16_t offset) {
  return Machine::Current().ResolvePhysical(LinearAddress(bda::kSegment, offset));
}

// Writes a port during power-on, straight to the device (the machine is
// still being built, so no interrupt may be delivered yet).
void PowerOnOut(Machine& machine, uint16_t port, uint8_t value) {
  if (PortDevice* device = machine.DeviceAt(port)) device->WritePort8(port, value);
}

// The vectors of the hardware interrupts: the BIOS ends each one itself.
void EndMasterInterrupt() { PortOut8(0x20, 0x20); }
void EndSlaveInterrupt() {
  PortOut8(0xA0, 0x20);
  PortOut8(0x20, 0x20);
}
// IRQ 9 is where the AT moved the bus's IRQ 2: its handler calls vector 0Ah.
void BiosIrq9() {
  PortOut8(0xA0, 0x20);
  CallInterruptHandler(GetVector(0x0A));
}
void BiosReturn() {}

// Ticks since local midnight, as the BIOS reads them from the clock at power-on.
uint32_t TicksSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const uint64_t seconds =
      uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
  return static_cast<uint32_t>(seconds * 1193182 / 65536) % kTicksPerDay;
}

}  // namespace

uint8_t BdaRead8(uint16_t offset) { return *BdaPointer(offset); }
uint16_t BdaRead16(uint16_t offset) {
  return static_cast<uint16_t>(BdaRead8(offset) |
                               (BdaRead8(static_cast<uint16_t>(offset + 1)) << 8));
}
uint32_t BdaRead32(uint16_t offset) {
  return BdaRead16(offset) | (uint32_t{BdaRead16(static_cast<uint16_t>(offset + 2))} << 16);
}
void BdaWrite8(uint16_t offset, uint8_t value) { *BdaPointer(offset) = value; }
void BdaWrite16(uint16_t offset, uint16_t value) {
  BdaWrite8(offset, static_cast<uint8_t>(value));
  BdaWrite8(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
void BdaWrite32(uint16_t offset, uint32_t value) {
  BdaWrite16(offset, static_cast<uint16_t>(value));
  BdaWrite16(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

void BiosTimerInterrupt() {
  uint32_t ticks = BdaRead32(bda::kTickCount) + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    BdaWrite8(bda::kMidnight, 1);
  }
  BdaWrite32(bda::kTickCount, ticks);
  CallInterruptHandler(GetVector(0x1C));
  EndMasterInterrupt();
}

void BiosUserTick() {}

Bios::Bios(Machine& machine) {
  // Interrupt controllers as an AT BIOS programs them: edge triggered,
  // cascaded, master at vectors 08h-0Fh, slave at 70h-77h. Only the timer,
  // the keyboard and the cascade are unmasked.
  const uint8_t icw[2][5] = {{0x20, 0x11, 0x08, 0x04, 0x01}, {0xA0, 0x11, 0x70, 0x02, 0x01}};
  for (const auto& chip : icw) {
    PowerOnOut(machine, chip[0], chip[1]);
    for (int step = 2; step < 5; ++step)
      PowerOnOut(machine, static_cast<uint16_t>(chip[0] + 1), chip[step]);
  }
  PowerOnOut(machine, 0x21, 0xF8);
  PowerOnOut(machine, 0xA1, 0xFF);

  // Timer channel 0: mode 3, divisor 0 (65536), 18.2 ticks a second.
  PowerOnOut(machine, 0x43, 0x36);
  PowerOnOut(machine, 0x40, 0x00);
  PowerOnOut(machine, 0x40, 0x00);

  for (int vector = 0; vector < 256; ++vector)
    machine.set_vector(static_cast<uint8_t>(vector), BiosReturn);
  machine.set_vector(0x08, BiosTimerInterrupt);
  for (uint8_t vector = 0x09; vector <= 0x0F; ++vector)
    machine.set_vector(vector, EndMasterInterrupt);
  for (uint8_t vector = 0x70; vector <= 0x77; ++vector)
    machine.set_vector(vector, EndSlaveInterrupt);
  machine.set_vector(0x71, BiosIrq9);
  machine.set_vector(0x1C, BiosUserTick);

  // The data area. Equipment: 80x25 colour, no diskette drive, and the
  // coprocessor when there is one.
  uint8_t* area = machine.ResolvePhysical(LinearAddress(bda::kSegment, 0));
  std::memset(area, 0, 0x100);
  const bool coprocessor = machine.settings().cpu.fpu != FpuModel::kNone;
  BdaWrite16(bda::kEquipment, coprocessor ? 0x0022 : 0x0020);
  BdaWrite16(bda::kMemoryKib, kConventionalTopBytes / 1024);
  BdaWrite16(bda::kKeyboardBufferStart, bda::kKeyboardBuffer);
  BdaWrite16(bda::kKeyboardBufferEnd, bda::kKeyboardBuffer + 32);
  BdaWrite16(bda::kKeyboardHead, bda::kKeyboardBuffer);
  BdaWrite16(bda::kKeyboardTail, bda::kKeyboardBuffer);
  BdaWrite8(bda::kKeyboardFlags3, 0x10);  // a 101/102-key keyboard is installed
  BdaWrite8(bda::kVideoMode, 0x03);
  BdaWrite16(bda::kColumns, 80);
  BdaWrite16(bda::kPageBytes, 4096);
  BdaWrite16(bda::kCursorShape, 0x0607);
  BdaWrite16(bda::kCrtcPort, 0x3D4);
  BdaWrite8(bda::kRowsMinusOne, 24);
  BdaWrite16(bda::kCharacterHeight, 16);
  BdaWrite8(bda::kHardDiskCount, machine.settings().ide_disk_installed ? 1 : 0);
  BdaWrite32(bda::kTickCount, TicksSinceMidnight());
}

}  // namespace pc
