/*
 * Turns segmented and physical addresses into host pointers by asking the current machine to
 * resolve them.
 */
#include "platform/machine/memory.h"

#include "platform/machine/machine.h"

uint8_t* FarPtr(uint16_t segment, uint16_t offset) {
  return pc::Machine::Current().ResolvePhysical(pc::LinearAddress(segment, offset));
}

uint8_t* PhysicalPtr(uint32_t address) { return pc::Machine::Current().ResolvePhysical(address); }
