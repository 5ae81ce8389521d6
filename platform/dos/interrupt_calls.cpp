#include "platform/dos/interrupt_calls.h"

#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"

namespace {

constexpr bool ValidDate(uint16_t year, uint8_t month, uint8_t day) {
  constexpr uint8_t kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0;
  if (month == 2 && !leap) return day <= 28;
  return day <= kDays[month - 1];
}

}  // namespace

void CallDiskBios(InterruptRegisters& registers) {
  pc::DosYield();
  registers.ax = static_cast<uint16_t>(0x0100 | (registers.ax & 0xFF));
  registers.carry = true;
}

void CallKeyboardBios(InterruptRegisters& /*registers*/) { pc::DosYield(); }

void CallDos(InterruptRegisters& registers) {
  pc::DosYield();
  if (registers.ax >> 8 == 0x2B) {
    const bool valid = ValidDate(registers.cx, static_cast<uint8_t>(registers.dx >> 8),
                                 static_cast<uint8_t>(registers.dx));
    registers.ax = static_cast<uint16_t>(0x2B00 | (valid ? 0x00 : 0xFF));
    return;
  }
  registers.ax = 0x0001;
  registers.carry = true;
}

void CallAbsoluteDiskRead(InterruptRegisters& registers) {
  pc::DosYield();
  const uint8_t drive = static_cast<uint8_t>(registers.ax);
  registers.ax = pc::DosServices::Current().DriveExists(drive) ? 0x8002 : 0x0201;
  registers.carry = true;
}
