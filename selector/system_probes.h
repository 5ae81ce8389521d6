#pragma once
// The DOS-environment probes the selectors use: drive types and their names,
// long directory names, the host window title and the disk-cache flush.
// The drive-type name, the long names, the host title and the cache flush
// are the system survey's (survey/), declared here as the selectors call them.
#include <cstdint>
#include <string>
#include <string_view>

// The program's title, also the host window title while no module plays.
inline constexpr std::string_view ProgramTitle = "Orbandel Player";

// Drive type codes.
enum DriveTypeCode : uint8_t {
  kDriveUnknown = 0,
  kDriveHardDisk = 1,
  kDriveFloppy = 2,
  kDriveNetwork = 3,
  kDriveCdRom = 4,
  kDriveDoubleSpace = 5,
  kDriveSubstituted = 6,
  kDriveRamDisk = 8,
  kDrivePortable = 9,
};

// drive: 1 = A:, 0 = the current drive.
uint8_t DriveType(uint8_t drive);
std::string DriveTypeName(uint8_t drive);
// A second letter for the same physical floppy drive (B: on a PC with one floppy).
bool IsPhantomFloppy(uint8_t drive);

// The last component of the long name of a short path, "" when there is none.
std::string LongName(std::string_view short_path);
// The title of the window that hosts the program (cut to 128 characters).
void SetHostTitle(std::string_view title);
// Makes the disk cache write its buffers.
void FlushDiskCache();
