// Processor identification by the behaviour each generation changed, the
// coprocessor by its control word after FNINIT, the clock by timing 20
// instructions with PIT channel 2, and the Pentium by the instructions it
// is the first to have.
#include "survey/cpu.h"

#include <array>
#include <cmath>

#include "platform/dos/dos.h"
#include "platform/machine/cpu.h"
#include "platform/machine/cpu_model.h"
#include "platform/machine/ports.h"
#include "shell/cmdline.h"
#include "support/scrambled.h"
#include "support/textout.h"
#include "survey/windows.h"

namespace {

enum class Chip { k8088, k8086, kV20, kV30, k80188, k80186, k80286, k80386, k80486, kUnknown };
enum class Fpu { kNone, k8087, k80287, k80387Type, kUnknown };

constexpr auto kTitle = Scramble("Orbandel Player - processor check");

ProcessorInfo detected;

// Chips with a 4-byte prefetch queue ran at most four of the overwritten
// instructions, those with a 6-byte queue six.
Chip ByQueue(Chip four_byte_queue, Chip six_byte_queue) {
  const uint16_t ran = CpuPrefetchQueueTest();
  if (ran <= 4) return four_byte_queue;
  if (ran == 6) return six_byte_queue;
  return Chip::kUnknown;
}

bool PushesDecrementedStackPointer() {
  constexpr uint16_t kStackPointer = 0xFFFE;
  return CpuPushPopStackPointer(kStackPointer) != kStackPointer;
}

Chip IdentifyChip(bool& protected_mode) {
  // An interrupt breaks a repeat with a segment override on the Intel 8086
  // and 8088, which then lose the rest of it.
  uint16_t remaining = 0;
  {
    const bool were_enabled = InterruptsEnabled();
    EnableInterrupts();
    remaining = CpuRepLodsbWithOverride(65535);
    if (!were_enabled) DisableInterrupts();
  }
  if (remaining != 0) return ByQueue(Chip::k8088, Chip::k8086);
  // The NEC chips do not mask the shift count.
  if (CpuShiftLeft8(0xFF, 32) == 0) return ByQueue(Chip::kV20, Chip::kV30);
  if (PushesDecrementedStackPointer()) return ByQueue(Chip::k80188, Chip::k80186);

  protected_mode = (CpuStoreMachineStatusWord() & 0x0001) != 0;
  constexpr uint16_t kHighFlags = 0xF000;
  if ((CpuFlagsRoundTrip(0x0002) & kHighFlags) == kHighFlags) return Chip::kUnknown;
  if ((CpuFlagsRoundTrip(0x0002 | kHighFlags) & kHighFlags) == 0) return Chip::k80286;

  // The alignment-check flag came with the 486.
  constexpr uint32_t kAlignmentCheck = 0x40000;
  const uint32_t eflags = CpuEflagsRoundTrip(0x0002);
  const uint32_t toggled = CpuEflagsRoundTrip(eflags ^ kAlignmentCheck);
  return ((eflags ^ toggled) & kAlignmentCheck) != 0 ? Chip::k80486 : Chip::k80386;
}

Fpu IdentifyFpu() {
  const uint16_t control_word = FpuStoreControlWordAfterInit(0x0000);
  if (control_word >> 8 != 0x03) return Fpu::kNone;
  if (control_word == 0x03FF) return Fpu::k8087;
  if (control_word == 0x037F) return FpuInfinitiesCompareEqual() ? Fpu::k80287 : Fpu::k80387Type;
  return Fpu::kUnknown;
}

std::string FpuName(Fpu fpu, Chip chip) {
  switch (fpu) {
    case Fpu::kNone: return "None";
    case Fpu::k8087: return "8087";
    case Fpu::k80287: return "80287";
    case Fpu::k80387Type:
      if (chip == Chip::k80486) return "80487";
      if (chip == Chip::k80286) return "80287XL";
      return "80387";
    case Fpu::kUnknown: return "Unknown";
  }
  return "Unknown";
}

struct ChipRow {
  const char* name;
  uint8_t processor_class;
};
constexpr std::array<ChipRow, 10> kChips = {{
    {"8088", k8086Class},
    {"8086", k8086Class},
    {"V20", k8086Class},
    {"V30", k8086Class},
    {"80188", k80186Class},
    {"80186", k80186Class},
    {"80286", k80286Class},
    {"80386", k80386Class},
    {"80486", k80486Class},
    {"Unknown", kUnknownClass},
}};

// PIT channel 2 counts down from 65536 in mode 4 while 20 instructions run:
// IDIV on the classes before the 386, BSF from the 386 on.
uint32_t TimedTicks(uint8_t processor_class) {
  InterruptsOff off;
  PortOut8(0x43, 0xB8);
  PortOut8(0x61, static_cast<uint8_t>(PortIn8(0x61) | 0x01));
  PortOut8(0x42, 0x00);
  PortOut8(0x42, 0x00);
  CpuRunTimed(processor_class <= k80286Class ? pc::CpuTimedInstruction::kIdiv16
                                             : pc::CpuTimedInstruction::kBsfBit31,
              20);
  const uint8_t low = PortIn8(0x42);
  const uint8_t high = PortIn8(0x42);
  return 65536u - static_cast<uint32_t>(low | high << 8);
}

// The invalid-opcode handler of the Pentium test: the faulting instruction
// is skipped and noted.
bool invalid_opcode = false;
void NoteInvalidOpcode() { invalid_opcode = true; }

// How far the instructions new with each generation run without a fault:
// 0 for the 8086 family, 5 for a Pentium.
int InstructionLevel() {
  if (PushesDecrementedStackPointer()) return 0;
  const InterruptHandler saved = GetVector(6);
  SetVector(6, NoteInvalidOpcode);
  invalid_opcode = false;
  int level = 1;
  for (const pc::CpuInstruction instruction :
       {pc::CpuInstruction::kSmsw, pc::CpuInstruction::kMovEaxCr0, pc::CpuInstruction::kXadd,
        pc::CpuInstruction::kCmpxchg8b}) {
    CpuExecute(instruction);
    if (invalid_opcode) break;
    ++level;
  }
  SetVector(6, saved);
  return level;
}

// The early Pentium's FDIV loses accuracy on this pair.
bool DividesWrongly() {
  const double x = 4195835.0;
  const double y = 3145727.0;
  return x - FpuDivide(x, y) * y != 0.0;
}

}  // namespace

uint16_t ClockFromTicks(uint8_t processor_class, uint32_t ticks) {
  if (ticks == 0) return 0;
  uint32_t cycles = 42;
  switch (processor_class) {
    case k8086Class:
    case k80186Class: cycles = 165; break;
    case k80286Class: cycles = 25; break;
    case k80386Class: cycles = 103; break;
    default: break;
  }
  const auto r = static_cast<uint64_t>(std::lround(cycles * 18.20648193));
  const uint64_t v = r * 119318 / ticks;
  return static_cast<uint16_t>(v / 100000);
}

uint16_t NominalClock(uint16_t mhz) {
  struct Band {
    uint16_t low, high, nominal;
  };
  constexpr Band kBands[] = {{23, 27, 25},    {31, 35, 33},    {38, 42, 40},    {46, 54, 50},
                             {62, 70, 66},    {76, 84, 80},    {85, 94, 90},    {95, 105, 100},
                             {110, 124, 120}, {125, 137, 133}, {138, 155, 150}, {156, 175, 166},
                             {176, 186, 180}, {187, 210, 200}};
  for (const Band& band : kBands) {
    if (mhz >= band.low && mhz <= band.high) return band.nominal;
  }
  return mhz;
}

std::string Name486(bool coprocessor, uint16_t mhz) {
  if (!coprocessor) return "80486SX";
  if (mhz >= 80) return "80486DX/4";
  if (mhz < 45) return "80486DX";
  return "80486DX/2";
}

void DetectProcessor() {
  ProcessorInfo info;
  const Chip chip = IdentifyChip(info.protected_mode);
  const ChipRow& row = kChips[static_cast<size_t>(chip)];
  info.name = row.name;
  info.processor_class = row.processor_class;
  const Fpu fpu = IdentifyFpu();
  info.coprocessor = FpuName(fpu, chip);
  if (chip == Chip::k80486) {
    const bool coprocessor = fpu != Fpu::kNone;
    if (coprocessor)
      info.clock_mhz = NominalClock(ClockFromTicks(k80486Class, TimedTicks(k80486Class)));
    info.name = Name486(coprocessor, info.clock_mhz);
  }
  if (WindowsVersionStrict() == 0 && InstructionLevel() == 5) {
    info.name = DividesWrongly() ? "Pentium (old)" : "Pentium";
    info.processor_class = kPentiumClass;
    info.coprocessor = "Built-In";
  }
  detected = info;
}

const ProcessorInfo& Processor() { return detected; }

void CheckProcessor() {
  if (detected.processor_class >= k80386Class || WordPresent("386")) return;
  ClearScreen();
  for (const std::string& line : {
           Unscramble(kTitle),
           std::string(),
           "Sorry, but you have only a " + detected.name +
               " CPU, and this program requires a 386 CPU",
           std::string(
               "due to the 32-bit instructions. If you want to start the program anyway, use"),
           std::string("the /386 parameter, but the 386 instructions will lock the computer up."),
           std::string("Use at your own risk!"),
       }) {
    DosWriteText(line + "\r\n");
  }
  DosExit(0);
}
