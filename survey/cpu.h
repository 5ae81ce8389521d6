#pragma once
// Processor and coprocessor detection: which chip, its class, the clock of
// 486-class chips with a coprocessor, and the early Pentium's division flaw.
// The player needs a 386 or later.
#include <cstdint>
#include <string>

enum ProcessorClass : uint8_t {
  k8086Class = 1,
  k80186Class = 2,
  k80286Class = 3,
  k80386Class = 4,
  k80486Class = 5,
  kPentiumClass = 6,
  kUnknownClass = 255,
};

struct ProcessorInfo {
  std::string name;  // "80386", "80486DX/2", "Pentium", ...
  uint8_t processor_class = kUnknownClass;
  uint16_t clock_mhz = 0;       // measured for 486-class chips with a coprocessor, else 0
  std::string coprocessor;      // "None", "80387", "Built-In", ...
  bool protected_mode = false;  // the machine status word's bit 0 (286 and later)
};

// Start-up: detects the processor once; Processor() answers from then on.
// Under Windows the Pentium test is left out, so a Pentium shows as a 486.
void DetectProcessor();
const ProcessorInfo& Processor();

// What the detection does with what it measured, apart from the probes.
// PIT ticks of 20 timed instructions on a processor of that class to MHz.
uint16_t ClockFromTicks(uint8_t processor_class, uint32_t ticks);
// The nominal clock of the band a measured value falls into (62..70 is 66,
// ...); values outside every band stay as they are.
uint16_t NominalClock(uint16_t mhz);
// A 486's name from its coprocessor and nominal clock.
std::string Name486(bool coprocessor, uint16_t mhz);

// The main sequence's processor check: a processor below the 386 ends the
// program (exit code 0) with a message, unless the command-line word 386 is
// given.
void CheckProcessor();
