#pragma once
// The processor and coprocessor the virtual PC models: which chip it is, its
// clock, and the early Pentium's division flaw. The machine runs no
// instructions, so the instruction sequences a DOS program uses to tell
// processors apart are services here that answer as the modelled chip
// would, and the instructions a clock measurement times advance the machine
// clock by the time they take at the configured clock.
#include <cstdint>
#include <string_view>

namespace pc {

enum class CpuModel : uint8_t {
  k8088,
  k8086,
  kV20,
  kV30,
  k80188,
  k80186,
  k80286,
  k80386,
  k80486,
  kPentium,
  // A chip none of the usual tests knows: it passes for a 286 or later, but
  // its FLAGS bits 12-15 stay set as only the 8086 family's do.
  kUnknown,
};

// The 80387 type also stands for the 80287XL, the 486's and the Pentium's
// built-in unit; "unknown" answers FNSTCW with a control word of no known chip.
enum class FpuModel : uint8_t { kNone, k8087, k80287, k80387, kUnknown };

struct CpuSettings {
  CpuModel model = CpuModel::kPentium;
  FpuModel fpu = FpuModel::k80387;
  uint16_t clock_mhz = 100;
  bool fdiv_flaw = false;  // Pentium only: the early chips' FDIV table fault
};

// "model[,MHz][,coprocessor][,fdiv]" as ORBANDEL_MACHINE_CPU takes it, for
// example "486,65", "486sx,33", "286,12,287", "pentium,60,fdiv". Models: 8088,
// 8086, v20, v30, 80188, 80186, 286, 386, 486 (486dx), 486sx, pentium,
// unknown; coprocessors: none, 8087, 287, 387, unknown. Missing parts take
// the model's usual clock and coprocessor. False (settings unchanged) for a
// text that does not parse or a coprocessor the model cannot carry.
bool ParseCpuSetting(std::string_view text, CpuSettings& settings);

// Instructions that do not exist on every processor.
enum class CpuInstruction : uint8_t {
  kSmsw,       // 286
  kMovEaxCr0,  // 386
  kXadd,       // 486
  kCmpxchg8b,  // Pentium
  kBsf,        // 386
};

// Instructions that clock measurements time.
enum class CpuTimedInstruction : uint8_t {
  kBsfBit31,  // BSF ECX,EAX with EAX = 80000000h
  kIdiv16,    // IDIV by a 16-bit register
};

}  // namespace pc

// --- processor identification -----------------------------------------------------

// REP LODSB with a segment override over count bytes (the machine clock
// advances by its time). Returns what is left in CX: 0, unless interrupts
// were enabled and the chip is an Intel 8086 or 8088, which loses the rest of
// a repeat with an override when an interrupt breaks into it.
uint16_t CpuRepLodsbWithOverride(uint16_t count);
// SHL of an 8-bit value by count (CL): the 80186 and later mask the count to
// five bits, the 8086 family does not.
uint8_t CpuShiftLeft8(uint8_t value, uint8_t count);
// PUSH SP then POP into another register, with SP = stack_pointer: the 8086
// family pushes the decremented SP, the 286 and later the SP before the push.
uint16_t CpuPushPopStackPointer(uint16_t stack_pointer);
// The prefetch queue test: how many of seven INC DX instructions, overwritten
// by a REP STOSB while they may already be queued, still ran.
uint16_t CpuPrefetchQueueTest();
// SMSW (286 and later): bit 0 set in protected or virtual-8086 mode.
uint16_t CpuStoreMachineStatusWord();
// PUSH value, POPF, PUSHF, POP: FLAGS as they read back.
uint16_t CpuFlagsRoundTrip(uint16_t value);
// The same with EFLAGS (386 and later).
uint32_t CpuEflagsRoundTrip(uint32_t value);
// Runs one instruction; where the chip lacks it and has the invalid-opcode
// trap (80186 and later), interrupt 6 is raised through the vector table.
void CpuExecute(pc::CpuInstruction instruction);
// Runs count of the instruction back to back; the machine clock advances by
// the time they take at the modelled clock. An instruction the chip lacks
// raises interrupt 6 once instead.
void CpuRunTimed(pc::CpuTimedInstruction instruction, uint16_t count);

// --- coprocessor --------------------------------------------------------------------

// FNINIT, then FNSTCW into a word holding previous: the word afterwards
// (unchanged without a coprocessor).
uint16_t FpuStoreControlWordAfterInit(uint16_t previous);
// After FNINIT: whether +1/0 and -1/0 compare equal (projective infinity, as
// the 8087 and 80287 start; the 80387 type starts affine).
bool FpuInfinitiesCompareEqual();
// FDIV as the modelled coprocessor divides.
double FpuDivide(double dividend, double divisor);
