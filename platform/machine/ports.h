#pragma once
// The I/O port bus. Devices attach to a port range; an access to a port that
// no device claims reads as FFh (an empty ISA bus) and writes go nowhere.
// Every port access is a yield point of the foreground.
#include <cstdint>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t ReadPort8(uint16_t port) = 0;
  virtual void WritePort8(uint16_t port, uint8_t value) = 0;
  // 16-bit accesses default to two byte accesses, low byte first at port, high at port + 1.
  virtual uint16_t ReadPort16(uint16_t port);
  virtual void WritePort16(uint16_t port, uint16_t value);
};

// Attaches a device to ports first..last for its own lifetime (RAII).
class PortRange {
 public:
  PortRange(uint16_t first, uint16_t last, PortDevice& device);
  ~PortRange();
  PortRange(const PortRange&) = delete;
  PortRange& operator=(const PortRange&) = delete;

 private:
  uint16_t first_ = 0;
  uint16_t last_ = 0;
};

}  // namespace pc

// Inline, so that each place that accesses a port has its own call to the
// device, which the processor then predicts: a handler's handful of
// accesses each go to the same device every time. They act on the running
// machine, so they are defined with it, in machine.h (included below, as it
// needs PortDevice from here).
inline uint8_t PortIn8(uint16_t port);
inline uint16_t PortIn16(uint16_t port);
inline void PortOut8(uint16_t port, uint8_t value);
inline void PortOut16(uint16_t port, uint16_t value);

#include "platform/machine/machine.h"
