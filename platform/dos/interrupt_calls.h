#pragma once
// Register-level calls of BIOS and DOS interrupts, for the probes programs
// send to find resident products (disk caches and the like) with function
// numbers no named service covers. The machine's BIOS and DOS answer as an
// AT BIOS and MS-DOS do when none of those products is installed: a probe
// comes back without its product's signature.
#include <cstdint>

struct InterruptRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  bool carry = false;
};

// Interrupt 13h, the disk BIOS. DOS drives here are host folders, so the
// disk BIOS has no function to offer: every call ends with AH = 01h (bad
// command) and carry set.
void CallDiskBios(InterruptRegisters& registers);

// Interrupt 16h, the keyboard BIOS, with function numbers above its own
// (00h-12h, whose named services are in keyboard.h): the registers come
// back as they went in, as from a BIOS that does not know the function.
void CallKeyboardBios(InterruptRegisters& registers);

// Interrupt 21h for the functions without a named service in dos.h: 2Bh
// (set date: CX year, DH month, DL day) answers AL = 00h for a valid date,
// which the machine's calendar does not keep as it follows the host, and
// FFh otherwise. Every other function ends with AX = 0001h (invalid
// function) and carry set; use the named services for those.
void CallDos(InterruptRegisters& registers);

// Interrupt 25h, absolute disk read (AL drive, 0 = A:). The drives have no
// sectors to read: carry set, AX = 0201h for a drive that does not exist and
// 8002h (not ready) for one that does.
void CallAbsoluteDiskRead(InterruptRegisters& registers);
