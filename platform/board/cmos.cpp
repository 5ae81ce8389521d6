#include "platform/board/cmos.h"

#include <algorithm>
#include <ctime>

#include "platform/machine/machine.h"

namespace pc {

namespace {

uint8_t Bcd(int value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

// Register indices.
constexpr uint8_t kSeconds = 0x00;
constexpr uint8_t kMinutes = 0x02;
constexpr uint8_t kHours = 0x04;
constexpr uint8_t kWeekday = 0x06;
constexpr uint8_t kDay = 0x07;
constexpr uint8_t kMonth = 0x08;
constexpr uint8_t kYear = 0x09;
constexpr uint8_t kStatusA = 0x0A;
constexpr uint8_t kStatusB = 0x0B;
constexpr uint8_t kStatusC = 0x0C;
constexpr uint8_t kStatusD = 0x0D;
constexpr uint8_t kDiskette = 0x10;
constexpr uint8_t kHardDisk = 0x12;
constexpr uint8_t kEquipment = 0x14;
constexpr uint8_t kBaseLow = 0x15;
constexpr uint8_t kBaseHigh = 0x16;
constexpr uint8_t kExtendedLow = 0x17;
constexpr uint8_t kExtendedHigh = 0x18;
constexpr uint8_t kDisk0Type = 0x19;
constexpr uint8_t kChecksumHigh = 0x2E;
constexpr uint8_t kChecksumLow = 0x2F;
constexpr uint8_t kExtendedCopyLow = 0x30;
constexpr uint8_t kExtendedCopyHigh = 0x31;
constexpr uint8_t kCentury = 0x32;

}  // namespace

CmosRam::CmosRam(Machine& machine) : ports_(0x70, 0x71, *this) {
  ram_[kStatusA] = 0x26;  // 32.768 kHz time base, 1024 Hz periodic rate
  ram_[kStatusB] = 0x02;  // 24-hour clock, BCD
  ram_[kStatusD] = 0x80;  // battery good
  ram_[kDiskette] = 0x00;
  if (machine.settings().ide_disk_installed) {
    ram_[kHardDisk] = 0xF0;  // disk 0 is a user type, given in 19h
    ram_[kDisk0Type] = 47;
  }
  // Colour adapter, no diskette, and the coprocessor when there is one.
  ram_[kEquipment] = machine.settings().cpu.fpu != FpuModel::kNone ? 0x06 : 0x04;
  const uint16_t base_kib = kConventionalTopBytes / 1024;
  // Extended memory is what the XMS driver manages; the CMOS word holds at
  // most 65535 KiB, as BIOSes of the time did.
  const uint32_t extended_kib =
      std::min<uint32_t>(machine.settings().xms_total_bytes / 1024, 0xFFFF);
  ram_[kBaseLow] = static_cast<uint8_t>(base_kib);
  ram_[kBaseHigh] = static_cast<uint8_t>(base_kib >> 8);
  ram_[kExtendedLow] = ram_[kExtendedCopyLow] = static_cast<uint8_t>(extended_kib);
  ram_[kExtendedHigh] = ram_[kExtendedCopyHigh] = static_cast<uint8_t>(extended_kib >> 8);
  UpdateChecksum();
}

// The standard checksum covers bytes 10h-2Dh.
void CmosRam::UpdateChecksum() {
  uint16_t sum = 0;
  for (int index = 0x10; index <= 0x2D; ++index) sum = static_cast<uint16_t>(sum + ram_[index]);
  ram_[kChecksumHigh] = static_cast<uint8_t>(sum >> 8);
  ram_[kChecksumLow] = static_cast<uint8_t>(sum);
}

uint8_t CmosRam::Read(uint8_t index) const {
  index &= 0x7F;
  if (index <= kYear || index == kCentury) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    switch (index) {
      case kSeconds: return Bcd(local.tm_sec);
      case kMinutes: return Bcd(local.tm_min);
      case kHours: return Bcd(local.tm_hour);
      case kWeekday: return Bcd(local.tm_wday + 1);
      case kDay: return Bcd(local.tm_mday);
      case kMonth: return Bcd(local.tm_mon + 1);
      case kYear: return Bcd(local.tm_year % 100);
      case kCentury: return Bcd((local.tm_year + 1900) / 100);
      default: return ram_[index];  // the alarm registers
    }
  }
  return ram_[index];
}

uint8_t CmosRam::ReadPort8(uint16_t port) {
  if (port == 0x70) return 0xFF;  // the index register cannot be read
  const uint8_t value = Read(index_);
  if (index_ == kStatusC) ram_[kStatusC] = 0;  // reading C acknowledges its flags
  return value;
}

void CmosRam::WritePort8(uint16_t port, uint8_t value) {
  if (port == 0x70) {
    index_ = value & 0x7F;
    return;
  }
  // The clock follows the host; status C and D are read-only.
  if (index_ <= kYear || index_ == kCentury || index_ == kStatusC || index_ == kStatusD) return;
  ram_[index_] = value;
  if (index_ >= 0x10 && index_ <= 0x2D) UpdateChecksum();
}

}  // namespace pc
