#pragma once
// Multiplex interrupt 2Fh of the virtual PC. Windows reports its version only
// when the machine's settings make it the host; no disk cache, compressed
// drive or CD-ROM extension is installed, and the XMS driver answers. The
// host-title call reaches the front end, which shows the text as its window
// or terminal title.
#include <cstdint>
#include <string_view>

// The registers of one interrupt 2Fh call, in and out. Probes for products
// that are not installed come back unchanged, as on a PC where nobody answers.
struct MultiplexRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t es = 0;
};
void CallMultiplex(MultiplexRegisters& registers);

// AX=160Ah: the Windows version in BX (major high, minor low); 0 = not running.
uint16_t MultiplexWindowsVersion();
// AX=168Eh DX=0: sets the title of the window that hosts the program
// (CP437 text, cut to 127 characters).
void MultiplexSetTitle(std::string_view title);
// AX=1684h: entry point of a virtual device as a far address (segment high); 0 = none.
uint32_t MultiplexVirtualDeviceEntry(uint16_t device_id);
// AX=1500h BX=0: number of CD-ROM drives under MSCDEX (0 = not installed).
uint16_t MultiplexCdromDriveCount();
// AX=4A10h BX=0: SmartDrive answers with BABEh in AX; false = not installed.
bool MultiplexSmartDriveInstalled();
// AX=4300h: AL=80h when an XMS driver is installed.
bool MultiplexXmsInstalled();
// AX=4310h: the XMS driver's entry point (ES:BX) as a far address; 0 = none.
uint32_t MultiplexXmsEntryPoint();
