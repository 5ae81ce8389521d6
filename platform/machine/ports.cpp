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
  if (Machine::Exists()) Machine::Current().DetachPorts(first_, last_);
}

}  // namespace pc

// After every access the processor takes any interrupt the access raised (a
// real CPU would, at the next instruction boundary), then the clock may run.
uint8_t PortIn8(uint16_t port) {
  pc::Machine& machine = pc::Machine::Current();
  pc::PortDevice* device = machine.DeviceAt(port);
  const uint8_t value = device ? device->ReadPort8(port) : 0xFF;
  machine.ServiceInterrupts();
  machine.ForegroundYield();
  return value;
}

uint16_t PortIn16(uint16_t port) {
  pc::Machine& machine = pc::Machine::Current();
  pc::PortDevice* device = machine.DeviceAt(port);
  const uint16_t value = device ? device->ReadPort16(port) : 0xFFFF;
  machine.ServiceInterrupts();
  machine.ForegroundYield();
  return value;
}

void PortOut8(uint16_t port, uint8_t value) {
  pc::Machine& machine = pc::Machine::Current();
  if (pc::PortDevice* device = machine.DeviceAt(port)) device->WritePort8(port, value);
  machine.ServiceInterrupts();
  machine.ForegroundYield();
}

void PortOut16(uint16_t port, uint16_t value) {
  pc::Machine& machine = pc::Machine::Current();
  if (pc::PortDevice* device = machine.DeviceAt(port)) device->WritePort16(port, value);
  machine.ServiceInterrupts();
  machine.ForegroundYield();
}
