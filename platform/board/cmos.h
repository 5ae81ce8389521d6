#pragma once
// The CMOS RAM of the AT board and its real-time clock (ports 70h/71h).
#include <array>
#include <cstdint>

#include "platform/machine/ports.h"

namespace pc {

class Machine;

// CMOS RAM (MC146818): 128 bytes behind the index port 70h (bit 7 masks NMI)
// and the data port 71h. Bytes 00h-09h are the clock, read from the host's
// local time; the rest holds the configuration a BIOS set-up would leave.
class CmosRam : public PortDevice {
 public:
  explicit CmosRam(Machine& machine);
  uint8_t ReadPort8(uint16_t port) override;
  void WritePort8(uint16_t port, uint8_t value) override;

  uint8_t Read(uint8_t index) const;

 private:
  void UpdateChecksum();

  std::array<uint8_t, 128> ram_{};
  uint8_t index_ = 0;
  PortRange ports_;
};

}  // namespace pc
