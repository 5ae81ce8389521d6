/*
 * Builds 16-bit port accesses from byte accesses and ties a device's port range to an object's
 * lifetime on the current machine.
 */
#include "platform/machine/ports.h"

#include "platform/machine/machine.h"

namespace pc {

uint16_t PortDevice::ReadPort16(uint16_t port) {
  const uint8_t low = ReadPort8(port);
  const uint8_t high = ReadPort8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(low | (high << 8));
}

void PortDevice::WritePort16(uint16_t port, uint16_t value) {
  WritePort8(port, static_cast<uint8_t>(value));
  WritePort8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

PortRange::PortRange(uint16_t first, uint16_t last, PortDevice& device)
    : first_(first), last_(last) {
  Machine::Current().AttachPorts(first, last, device);
}

PortRange::~PortRange() {
  // The machine may be gone before the range is; then there is nothing left to detach from.
  if (Machine::Exists()) Machine::Current().DetachPorts(first_, last_);
}

}  // namespace pc
