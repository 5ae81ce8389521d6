#pragma once
// What kind of drive a drive letter is, and its name for the file selector.
#include <cstdint>
#include <string>

enum class DriveType : uint8_t {
  kUnknown = 0,
  kHardDisk = 1,
  kFloppy = 2,
  kNetwork = 3,
  kCdRom = 4,
  kDoubleSpace = 5,
  kSubstituted = 6,
  kRamDisk = 8,
  kPortableHardDisk = 9,
};

// drive: 1 = A:, 0 = the current drive.
DriveType GetDriveType(uint8_t drive);
// "Hard Disk", "Floppy Disk" (or "Shadow Floppy Disk" for a letter the BIOS
// has no floppy drive for), "Network Drive", "CD-ROM", ... "Unknown".
std::string DriveTypeName(uint8_t drive);
// A second letter for the same physical floppy drive: B: as a floppy drive
// on a PC whose BIOS reports one.
bool IsPhantomFloppy(uint8_t drive);
