// Drive types from the CD-ROM extensions, DOS IOCTL and the DoubleSpace
// drive map, in that order: a substituted CD-ROM letter is a CD-ROM.
#include "survey/drives.h"

#include "platform/board/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/multiplex.h"

namespace {

constexpr uint16_t kSubstitutedBit = 0x8000;
constexpr uint16_t kRemoteBit = 0x1000;

bool IsCdRom(uint8_t drive) {
  MultiplexRegisters installed{.ax = 0x1500, .bx = 0};
  CallMultiplex(installed);
  if (installed.bx == 0) return false;
  MultiplexRegisters check{.ax = 0x150B, .cx = static_cast<uint16_t>(drive - 1)};
  CallMultiplex(check);
  return check.bx == 0xADAD && check.ax != 0;
}

bool IsDoubleSpace(uint8_t drive) {
  MultiplexRegisters map{.ax = 0x4A11, .bx = 0x0001, .dx = static_cast<uint16_t>(drive - 1)};
  CallMultiplex(map);
  const uint8_t bl = static_cast<uint8_t>(map.bx);
  const uint8_t dl = static_cast<uint8_t>(map.dx);
  return map.ax == 0 && bl != dl && (bl & 0x80) != 0 && drive == dl + 1;
}

DriveType ClassifyDrive(uint8_t drive) {
  if (IsCdRom(drive)) return DriveType::kCdRom;
  uint16_t attributes = 0;
  const bool has_attributes = DosGetDriveAttributes(drive, attributes) == kDosOk;
  if (has_attributes && (attributes & kSubstitutedBit)) return DriveType::kSubstituted;
  if (IsDoubleSpace(drive)) return DriveType::kDoubleSpace;
  if (has_attributes && (attributes & kRemoteBit)) return DriveType::kNetwork;
  bool removable = false;
  if (DosIsRemovable(drive, removable) != kDosOk) return DriveType::kUnknown;
  if (removable) return DriveType::kFloppy;
  return DosGetDeviceParameters(drive) == kDosOk ? DriveType::kHardDisk : DriveType::kRamDisk;
}

// Drive 0 stands for the current drive; the CD-ROM and DoubleSpace calls
// need its number.
uint8_t ResolvedDrive(uint8_t drive) {
  return drive == 0 ? static_cast<uint8_t>(DosGetCurrentDrive() + 1) : drive;
}

// The floppy drives the BIOS equipment word reports: bit 0, count - 1 in bits 6-7.
bool BiosHasFloppy(uint8_t drive) {
  const uint16_t equipment = pc::BdaRead16(pc::bda::kEquipment);
  if (!(equipment & 0x01)) return false;
  return drive >= 1 && drive <= ((equipment >> 6) & 0x03) + 1;
}

}  // namespace

DriveType GetDriveType(uint8_t drive) {
  drive = ResolvedDrive(drive);
  const DriveType type = ClassifyDrive(drive);
  if (type != DriveType::kUnknown) return type;
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
  return DosGetFreeSpace(drive, free_bytes, total_bytes) == kDosOk ? DriveType::kPortableHardDisk
                                                                   : DriveType::kUnknown;
}

std::string DriveTypeName(uint8_t drive) {
  drive = ResolvedDrive(drive);
  switch (GetDriveType(drive)) {
    case DriveType::kHardDisk: return "Hard Disk";
    case DriveType::kFloppy: return BiosHasFloppy(drive) ? "Floppy Disk" : "Shadow Floppy Disk";
    case DriveType::kNetwork: return "Network Drive";
    case DriveType::kCdRom: return "CD-ROM";
    case DriveType::kDoubleSpace: return "DoubleSpaced drive";
    case DriveType::kSubstituted: return "Substed drive";
    case DriveType::kRamDisk: return "RAM-Disk";
    case DriveType::kPortableHardDisk: return "Portable Hard Disk";
    default: return "Unknown";
  }
}

bool IsPhantomFloppy(uint8_t drive) {
  drive = ResolvedDrive(drive);
  return drive == 2 && BiosHasFloppy(1) && !BiosHasFloppy(2) &&
         GetDriveType(drive) == DriveType::kFloppy;
}
