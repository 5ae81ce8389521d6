/*
 * Tells what kind of drive a letter stands for by asking DOS, the multiplex interrupt and the BIOS
 * data area in turn. DriveType turns 0 into the current drive, lets ProbeDriveType run its ordered
 * tests, and tries the free space when those give no answer. Drives count from 1 = A: here, but
 * from 0 in the multiplex calls.
 */
#include "selector/system_probes.h"

#include "platform/board/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/multiplex.h"

namespace {

constexpr uint16_t kSubstitutedBit = 0x8000;
constexpr uint16_t kRemoteBit = 0x1000;
constexpr uint16_t kEquipmentWord = 0x10;

bool MscdexDrive(uint8_t drive) {
  if (MultiplexCdromDriveCount() == 0) return false;
  MultiplexRegisters check;
  check.ax = 0x150B;
  check.cx = static_cast<uint16_t>(drive - 1);
  CallMultiplex(check);
  // Both are needed: the signature in bx shows that MSCDEX answered, and ax says whether the drive
  // is one of its own.
  return check.bx == 0xADAD && check.ax != 0;
}

bool DoubleSpaceDrive(uint8_t drive) {
  MultiplexRegisters map;
  map.ax = 0x4A11;
  map.bx = 1;
  map.dx = static_cast<uint16_t>(drive - 1);
  CallMultiplex(map);
  const uint8_t host = static_cast<uint8_t>(map.bx & 0xFF);
  return map.ax == 0 && host != (drive - 1) && (host & 0x80) != 0 && drive == (map.dx & 0xFF) + 1;
}

uint8_t FloppyCount() {
  const uint16_t equipment = pc::BdaRead16(kEquipmentWord);
  // Bit 0 says there are floppies and bits 6 and 7 hold their number less one: 0x41 gives 2.
  return (equipment & 1) != 0 ? static_cast<uint8_t>(((equipment >> 6) & 3) + 1) : 0;
}

// The first match wins, so the order matters: a CD-ROM or compressed drive that also has the
// remote bit is not reported as a network drive.
uint8_t ProbeDriveType(uint8_t drive) {
  if (MscdexDrive(drive)) return kDriveCdRom;
  uint16_t attributes = 0;
  const bool has_attributes = DosGetDriveAttributes(drive, attributes) == kDosOk;
  if (has_attributes && (attributes & kSubstitutedBit) != 0) return kDriveSubstituted;
  if (DoubleSpaceDrive(drive)) return kDriveDoubleSpace;
  if (has_attributes && (attributes & kRemoteBit) != 0) return kDriveNetwork;
  bool removable = false;
  if (DosIsRemovable(drive, removable) != kDosOk) return kDriveUnknown;
  if (removable) return kDriveFloppy;
  return DosGetDeviceParameters(drive) == kDosOk ? kDriveHardDisk : kDriveRamDisk;
}

}  // namespace

uint8_t DriveType(uint8_t drive) {
  // DosGetCurrentDrive counts from 0, so C: comes back as 2 and becomes 3.
  if (drive == 0) drive = static_cast<uint8_t>(DosGetCurrentDrive() + 1);
  const uint8_t type = ProbeDriveType(drive);
  if (type != kDriveUnknown) return type;
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
  return DosGetFreeSpace(drive, free_bytes, total_bytes) == kDosOk ? kDrivePortable : kDriveUnknown;
}

bool IsPhantomFloppy(uint8_t drive) {
  // DriveType comes last, so its DOS calls are made only for B: on a machine with one floppy.
  return drive == 2 && FloppyCount() == 1 && DriveType(drive) == kDriveFloppy;
}
