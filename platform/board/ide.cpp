#include "platform/board/ide.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

namespace {

std::string ReadSysText(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!file || !std::getline(file, text)) return {};
  // Keep printable ASCII only and trim the padding sysfs leaves.
  std::string clean;
  for (char c : text) {
    if (c >= 0x20 && c < 0x7F) clean += c;
  }
  const auto first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = clean.find_last_not_of(' ');
  return clean.substr(first, last - first + 1);
}

// Words of an ATA string: two characters per word, the first in the high
// byte, padded with spaces.
void PutAtaString(std::array<uint16_t, 256>& words, int first_word, int word_count,
                  const std::string& text) {
  for (int index = 0; index < word_count; ++index) {
    const size_t at = size_t(index) * 2;
    const uint8_t high = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
    const uint8_t low = at + 1 < text.size() ? static_cast<uint8_t>(text[at + 1]) : ' ';
    words[first_word + index] = static_cast<uint16_t>(high << 8 | low);
  }
}

// The sysfs folder of the whole disk a file system lives on, or "".
std::string SysBlockDirectory(const std::string& host_path) {
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0 || major(info.st_dev) == 0) return {};
  std::string directory = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                          std::to_string(minor(info.st_dev));
  struct stat partition {};
  // A partition has a "partition" file; its disk is the parent folder.
  if (stat((directory + "/partition").c_str(), &partition) == 0) directory += "/..";
  struct stat size {};
  if (stat((directory + "/size").c_str(), &size) != 0) return {};
  return directory;
}

// A file system without a block device of its own (an overlay, a container's
// root) still lives on some disk: the first real one the host has.
std::string FirstHostDisk() {
  DIR* folder = opendir("/sys/block");
  if (folder == nullptr) return {};
  std::string found;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    bool virtual_device = false;
    for (const char* prefix : {"loop", "ram", "zram", "nbd", "sr", "fd", "dm-", "md"}) {
      if (name.rfind(prefix, 0) == 0) virtual_device = true;
    }
    struct stat device {};
    const std::string directory = "/sys/block/" + name;
    if (virtual_device || stat((directory + "/device").c_str(), &device) != 0) continue;
    if (found.empty() || name < found.substr(11)) found = directory;
  }
  closedir(folder);
  return found;
}

// Status register bits.
constexpr uint8_t kBusy = 0x80;
constexpr uint8_t kReady = 0x40;
constexpr uint8_t kSeekComplete = 0x10;
constexpr uint8_t kDataRequest = 0x08;
constexpr uint8_t kIndex = 0x02;
constexpr uint8_t kError = 0x01;
constexpr uint8_t kAborted = 0x04;

// The index mark passes the head once a revolution (5400 rpm) and shows in
// the status for a quarter of it.
constexpr MachineTime kRevolution = 11'111'111;
constexpr MachineTime kIndexPulse = kRevolution / 4;

}  // namespace

DiskIdentity HostDiskIdentity(const std::string& host_path) {
  DiskIdentity disk;
  std::string directory = SysBlockDirectory(host_path);
  if (directory.empty()) directory = FirstHostDisk();
  if (!directory.empty()) {
    disk.model = ReadSysText(directory + "/device/model");
    disk.firmware = ReadSysText(directory + "/device/rev");
    if (disk.firmware.empty()) disk.firmware = ReadSysText(directory + "/device/firmware_rev");
    disk.serial = ReadSysText(directory + "/device/serial");
    const std::string sectors = ReadSysText(directory + "/size");
    disk.sectors = std::strtoull(sectors.c_str(), nullptr, 10);
  }
  if (disk.sectors == 0) {
    struct statvfs volume {};
    if (statvfs(host_path.c_str(), &volume) == 0) {
      disk.sectors = uint64_t(volume.f_blocks) * volume.f_frsize / 512;
    }
  }
  if (disk.sectors == 0) disk.sectors = uint64_t(16383) * 16 * 63;
  if (disk.model.empty()) disk.model = "Orbandel Virtual Disk";
  if (disk.firmware.empty()) disk.firmware = "1.0";
  if (disk.serial.empty()) disk.serial = "OVD0000001";
  disk.model.resize(std::min<size_t>(disk.model.size(), 40));
  disk.firmware.resize(std::min<size_t>(disk.firmware.size(), 8));
  disk.serial.resize(std::min<size_t>(disk.serial.size(), 20));
  return disk;
}

std::array<uint16_t, 256> IdentifyData(const DiskIdentity& disk) {
  std::array<uint16_t, 256> words{};
  constexpr uint64_t kHeads = 16;
  constexpr uint64_t kSectorsPerTrack = 63;
  const uint64_t cylinders =
      std::clamp<uint64_t>(disk.sectors / (kHeads * kSectorsPerTrack), 1, 16383);
  const uint32_t lba_sectors = static_cast<uint32_t>(std::min<uint64_t>(disk.sectors, 0x0FFFFFFF));
  const uint32_t chs_sectors = static_cast<uint32_t>(cylinders * kHeads * kSectorsPerTrack);
  words[0] = 0x0040;  // fixed disk
  words[1] = static_cast<uint16_t>(cylinders);
  words[3] = kHeads;
  words[6] = kSectorsPerTrack;
  PutAtaString(words, 10, 10, disk.serial);
  PutAtaString(words, 23, 4, disk.firmware);
  PutAtaString(words, 27, 20, disk.model);
  words[47] = 0x8010;  // READ/WRITE MULTIPLE up to 16 sectors
  words[49] = 0x0200;  // LBA supported
  words[53] = 0x0001;  // words 54-58 are valid
  words[54] = words[1];
  words[55] = words[3];
  words[56] = words[6];
  words[57] = static_cast<uint16_t>(chs_sectors);
  words[58] = static_cast<uint16_t>(chs_sectors >> 16);
  words[60] = static_cast<uint16_t>(lba_sectors);
  words[61] = static_cast<uint16_t>(lba_sectors >> 16);
  return words;
}

IdeController::IdeController(Machine& machine, const DiskIdentity& disk)
    : machine_(machine),
      identify_(IdentifyData(disk)),
      ports_(0x1F0, 0x1F7, *this),
      control_ports_(0x3F6, 0x3F6, *this) {}

uint8_t IdeController::Status() const {
  if (slave_selected_) return 0x00;  // nobody answers for an absent slave
  uint8_t status = kReady | kSeekComplete;
  if (data_ready_) status |= kDataRequest;
  if (error_) status |= kError;
  if (machine_.clock().Now() % kRevolution < kIndexPulse) status |= kIndex;
  return static_cast<uint8_t>(status & ~kBusy);
}

uint16_t IdeController::NextDataWord() {
  if (!data_ready_ || slave_selected_) return 0xFFFF;
  const uint16_t word = identify_[data_position_++];
  if (data_position_ >= identify_.size()) data_ready_ = false;
  return word;
}

uint16_t IdeController::ReadPort16(uint16_t port) {
  if (port == 0x1F0) return NextDataWord();
  return PortDevice::ReadPort16(port);
}

uint8_t IdeController::ReadPort8(uint16_t port) {
  switch (port) {
    case 0x1F0:
      return static_cast<uint8_t>(NextDataWord());  // 8-bit reads take the low byte of each word
    case 0x1F1: return slave_selected_ ? 0 : error_register_;
    case 0x1F7:
    case 0x3F6: return Status();
    default: return task_file_[port - 0x1F0];
  }
}

void IdeController::WritePort8(uint16_t port, uint8_t value) {
  if (port == 0x3F6) {
    if (value & 0x04) {  // software reset
      data_ready_ = false;
      error_ = false;
      error_register_ = 0x01;  // diagnostic code: no error
    }
    return;
  }
  if (port == 0x1F0) return;
  if (port != 0x1F7) {
    task_file_[port - 0x1F0] = value;
    if (port == 0x1F6) slave_selected_ = (value & 0x10) != 0;
    return;
  }
  if (slave_selected_) return;
  data_ready_ = false;
  error_ = false;
  error_register_ = 0;
  data_position_ = 0;
  switch (value) {
    case 0xEC:  // IDENTIFY DEVICE: the answer is ready at once
      data_ready_ = true;
      break;
    case 0x91:  // INITIALIZE DEVICE PARAMETERS
    case 0x10:  // RECALIBRATE
    case 0xEF:  // SET FEATURES
      break;
    default:
      error_ = true;
      error_register_ = kAborted;
      break;
  }
}

}  // namespace pc
