#pragma once
// The primary IDE controller of the AT board (1F0h-1F7h, 3F6h) with the host
// disk behind drive C:.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine/ports.h"

namespace pc {

class Machine;

// What the IDE disk says about itself.
struct DiskIdentity {
  std::string model;     // up to 40 characters
  std::string firmware;  // up to 8
  std::string serial;    // up to 20
  uint64_t sectors = 0;  // 512-byte sectors
};

// The host disk behind a host folder: model, firmware and size from
// /sys/block, or from statvfs with a generic model when /sys has nothing.
DiskIdentity HostDiskIdentity(const std::string& host_path);

// The 256 words of an IDENTIFY DEVICE answer for a disk. CHS geometry in the
// classic translation: 16 heads, 63 sectors per track, at most 16383 cylinders.
std::array<uint16_t, 256> IdentifyData(const DiskIdentity& disk);

// The primary IDE channel with one disk (master) and no slave. It answers
// IDENTIFY DEVICE (ECh); other commands end with "aborted".
class IdeController : public PortDevice {
 public:
  IdeController(Machine& machine, const DiskIdentity& disk);
  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;
  uint16_t ReadPort16(uint16_t port) override;

 private:
  uint8_t Status() const;
  uint16_t NextDataWord();

  Machine& machine_;
  std::array<uint16_t, 256> identify_{};
  std::array<uint8_t, 8> task_file_{};  // 1F1h-1F6h as written (index by port - 1F0h)
  size_t data_position_ = 0;            // words read of the current answer
  bool data_ready_ = false;             // DRQ
  bool error_ = false;
  uint8_t error_register_ = 0;
  bool slave_selected_ = false;
  PortRange ports_;
  PortRange control_ports_;
};

}  // namespace pc
