// The modelled processor: identification answers, invalid opcodes, the
// coprocessor, the division flaw and the time of timed instructions.
#include "platform/machine/cpu_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "tests/machine_fixture.h"

namespace {

using pc::CpuModel;
using pc::FpuModel;

// Builds a machine from the text of a CPU setting, then checks what the processor and coprocessor
// functions answer while that machine exists. Each test constructs its machine first, since those
// functions take no machine argument. Tests of missing instructions also hook vector 6 and count
// the calls in a shared counter, which they clear before running anything. Timing is checked in
// two ways, by the machine clock and by a PIT channel read through the ports.
pc::MachineSettings WithCpu(const char* setting) {
  pc::MachineSettings settings = machine_test::SteppedHeadless();
  EXPECT_TRUE(pc::ParseCpuSetting(setting, settings.cpu)) << setting;
  return settings;
}

// Outlives the tests, because the handler takes no argument through which it could reach a local.
// Whoever installs the handler must zero this before running instructions.
int invalid_opcodes = 0;
void CountInvalidOpcode() { ++invalid_opcodes; }

TEST(CpuModel, SettingsParse) {
  struct Case {
    const char* text;
    CpuModel model;
    FpuModel fpu;
    uint16_t mhz;
    bool fdiv;
  };
  // Parts left out are filled in from the model: "486" brings its coprocessor, "486sx" and "386"
  // do not. The clock may be skipped while the coprocessor is named, so "286,387" still runs at 12
  // MHz.
  const Case cases[] = {
      {"pentium", CpuModel::kPentium, FpuModel::k80387, 100, false},
      {"Pentium,60,fdiv", CpuModel::kPentium, FpuModel::k80387, 60, true},
      {"486,65", CpuModel::k80486, FpuModel::k80387, 65, false},
      {"80486sx,33", CpuModel::k80486, FpuModel::kNone, 33, false},
      {"486dx,33", CpuModel::k80486, FpuModel::k80387, 33, false},
      {"80286,12,287", CpuModel::k80286, FpuModel::k80287, 12, false},
      {"286,387", CpuModel::k80286, FpuModel::k80387, 12, false},
      {"386", CpuModel::k80386, FpuModel::kNone, 33, false},
      {"8088,8087", CpuModel::k8088, FpuModel::k8087, 5, false},
      {"v30", CpuModel::kV30, FpuModel::kNone, 10, false},
      {"unknown,20,unknown", CpuModel::kUnknown, FpuModel::kUnknown, 20, false},
  };
  for (const Case& c : cases) {
    pc::CpuSettings settings;
    ASSERT_TRUE(pc::ParseCpuSetting(c.text, settings)) << c.text;
    EXPECT_EQ(settings.model, c.model) << c.text;
    EXPECT_EQ(settings.fpu, c.fpu) << c.text;
    EXPECT_EQ(settings.clock_mhz, c.mhz) << c.text;
    EXPECT_EQ(settings.fdiv_flaw, c.fdiv) << c.text;
  }
  for (const char* bad : {"", "586", "486,0", "486,287", "pentium,none", "8086,387", "486,fdiv",
                          "386,33,x", "286,,12"}) {
    pc::CpuSettings settings;
    // A marker that no row above yields as a clock, so a parser that stores the clock before it
    // rejects a later part is caught.
    settings.clock_mhz = 77;
    EXPECT_FALSE(pc::ParseCpuSetting(bad, settings)) << bad;
    EXPECT_EQ(settings.clock_mhz, 77) << bad;
  }
}

TEST(CpuModel, IdentificationAnswersAsEachChip) {
  struct Case {
    const char* setting;
    bool repeat_broken;  // with interrupts enabled
    // Chips that mask the shift count to five bits turn 32 into 0 and leave 0xFF; the older ones
    // shift all the bits out.
    uint8_t shifted;     // 0xFF << 32
    // Up to the 80186, PUSH SP stores the already decremented value, so the value popped differs
    // from the 0x1000 put in.
    bool pushes_new_sp;
    uint16_t queued;
    // Bits 12 to 15 of the flags read as ones up to the 80186 and as zeros on a 286 in real mode.
    // From the 386 on, bits 12 to 14 can be set while bit 15 stays clear, which gives 0x7000.
    uint16_t flags_high_after_clear;
    uint16_t flags_high_after_set;
    bool alignment_check;
  };
  const Case cases[] = {
      {"8088", true, 0x00, true, 4, 0xF000, 0xF000, false},
      {"8086", true, 0x00, true, 6, 0xF000, 0xF000, false},
      {"v20", false, 0x00, true, 4, 0xF000, 0xF000, false},
      {"v30", false, 0x00, true, 6, 0xF000, 0xF000, false},
      {"80188", false, 0xFF, true, 4, 0xF000, 0xF000, false},
      {"80186", false, 0xFF, true, 6, 0xF000, 0xF000, false},
      {"286", false, 0xFF, false, 6, 0x0000, 0x0000, false},
      {"386", false, 0xFF, false, 7, 0x0000, 0x7000, false},
      {"486", false, 0xFF, false, 7, 0x0000, 0x7000, true},
      {"pentium", false, 0xFF, false, 7, 0x0000, 0x7000, true},
      {"unknown", false, 0xFF, false, 6, 0xF000, 0xF000, false},
  };
  for (const Case& c : cases) {
    pc::Machine machine(WithCpu(c.setting));
    // The result is nonzero when the repeat stopped early. The count is the largest a word holds,
    // which gives an interrupt time to arrive.
    EXPECT_EQ(CpuRepLodsbWithOverride(65535) != 0, c.repeat_broken) << c.setting;
    EXPECT_EQ(CpuShiftLeft8(0xFF, 32), c.shifted) << c.setting;
    EXPECT_EQ(CpuPushPopStackPointer(0x1000) != 0x1000, c.pushes_new_sp) << c.setting;
    EXPECT_EQ(CpuPrefetchQueueTest(), c.queued) << c.setting;
    EXPECT_EQ(CpuFlagsRoundTrip(0x0002) & 0xF000, c.flags_high_after_clear) << c.setting;
    EXPECT_EQ(CpuFlagsRoundTrip(0xF002) & 0xF000, c.flags_high_after_set) << c.setting;
    // Only the 386, 486 and Pentium rows get here, as EFLAGS needs a 32-bit processor. Bit 18
    // (0x40000) is the alignment check flag, which a 386 does not keep.
    if (c.flags_high_after_set == 0x7000) {
      EXPECT_EQ((CpuEflagsRoundTrip(0x40002) & 0x40000) != 0, c.alignment_check) << c.setting;
    }
  }
}

TEST(CpuModel, RepeatRunsWholeWithInterruptsOff) {
  pc::Machine machine(WithCpu("8088"));
  // Holds interrupts off to the end of the test. With them on, the same count on the same chip
  // breaks off early.
  InterruptsOff off;
  const pc::MachineTime start = machine.clock().Now();
  EXPECT_EQ(CpuRepLodsbWithOverride(65535), 0);
  // 65535 bytes at 13 clocks and 5 MHz.
  EXPECT_EQ(machine.clock().Now() - start, 170'391'000u);
}

TEST(CpuModel, MissingInstructionsRaiseInvalidOpcodeFromThe80186On) {
  struct Case {
    const char* setting;
    int faults;  // of SMSW, MOV EAX,CR0, XADD, CMPXCHG8B
  };
  // The four instructions arrived with the 286, 386, 486 and Pentium in turn, so each newer chip
  // faults once less. The 8086 has no invalid opcode exception and therefore counts 0, though it
  // lacks them all.
  const Case cases[] = {{"8086", 0}, {"80186", 4}, {"286", 3},
                        {"386", 2},  {"486", 1},   {"pentium", 0}};
  for (const Case& c : cases) {
    pc::Machine machine(WithCpu(c.setting));
    SetVector(6, CountInvalidOpcode);
    invalid_opcodes = 0;
    for (const pc::CpuInstruction instruction :
         {pc::CpuInstruction::kSmsw, pc::CpuInstruction::kMovEaxCr0, pc::CpuInstruction::kXadd,
          pc::CpuInstruction::kCmpxchg8b}) {
      CpuExecute(instruction);
    }
    EXPECT_EQ(invalid_opcodes, c.faults) << c.setting;
  }
}

TEST(CpuModel, MachineStatusWordShowsVirtual8086ModeUnderWindows) {
  pc::MachineSettings settings = WithCpu("486");
  {
    // The inner block ends this machine before the next one is built.
    pc::Machine machine(settings);
    EXPECT_EQ(CpuStoreMachineStatusWord() & 1, 0);
  }
  settings.windows_version = 0x030B;
  pc::Machine machine(settings);
  // Bit 0 is protection enable. Virtual 8086 mode runs under protected mode, and SMSW lets a
  // program see that.
  EXPECT_EQ(CpuStoreMachineStatusWord() & 1, 1);
}

TEST(CpuModel, CoprocessorControlWordAndInfinity) {
  struct Case {
    const char* setting;
    uint16_t control_word;
    bool projective;
  };
  // Without a coprocessor nothing is stored, so the 0x5A5A passed in comes back. The 8087 and 287
  // start with projective infinity, where plus and minus infinity compare equal; the 387 and later
  // have only the affine kind.
  const Case cases[] = {{"386,none", 0x5A5A, false}, {"8086,8087", 0x03FF, true},
                        {"286,287", 0x037F, true},   {"386,387", 0x037F, false},
                        {"pentium", 0x037F, false},  {"386,unknown", 0x0360, false}};
  for (const Case& c : cases) {
    pc::Machine machine(WithCpu(c.setting));
    EXPECT_EQ(FpuStoreControlWordAfterInit(0x5A5A), c.control_word) << c.setting;
    EXPECT_EQ(FpuInfinitiesCompareEqual(), c.projective) << c.setting;
  }
}

TEST(CpuModel, FlawedPentiumMisdividesTheTextbookCase) {
  const double x = 4195835.0;
  const double y = 3145727.0;
  {
    pc::Machine machine(WithCpu("pentium,60,fdiv"));
    // The flawed quotient is too small from the fifth significant digit on, so multiplying back
    // leaves 256 instead of 0.
    EXPECT_NEAR(x - FpuDivide(x, y) * y, 256.0, 1.0);
    EXPECT_EQ(FpuDivide(10.0, 4.0), 2.5);  // a divisor far from the faulty entries
  }
  pc::Machine machine(WithCpu("pentium,60"));
  // Same model and clock without the flaw, so the difference above comes from the flaw alone.
  EXPECT_EQ(x - FpuDivide(x, y) * y, 0.0);
}

// PIT channel 2 in mode 4 from 65536, as a clock measurement programs it,
// around 20 timed instructions.
uint16_t TicksFor(pc::CpuTimedInstruction instruction) {
  InterruptsOff off;
  // 0xB8 is binary 10 11 100 0: channel 2, low byte then high byte, mode 4, binary counting.
  PortOut8(0x43, 0xB8);
  // Bit 0 of port 61h is the gate of channel 2, which must be high for it to count. The other bits
  // are written back as read.
  PortOut8(0x61, static_cast<uint8_t>(PortIn8(0x61) | 0x01));
  // Two zero bytes load a count of 0, which the PIT takes as 65536.
  PortOut8(0x42, 0);
  PortOut8(0x42, 0);
  CpuRunTimed(instruction, 20);
  const uint8_t low = PortIn8(0x42);
  const uint8_t high = PortIn8(0x42);
  // The channel counts down, so a reading of 65522 means 14 ticks have passed.
  return static_cast<uint16_t>(0x10000 - (low | high << 8));
}

TEST(CpuModel, TimedInstructionsAdvancePitChannel2ByTheirTimeAtTheClock) {
  struct Case {
    const char* setting;
    pc::CpuTimedInstruction instruction;
    // The 716 of the 8088 row is about 600 microseconds, or 3000 clocks at 5 MHz: some 150 clocks
    // for each division.
    uint16_t ticks;
  };
  // 20 instructions of c clocks at f MHz last 20 c / f microseconds, and the
  // PIT counts 1.193182 ticks a microsecond: 20 * 38.23 / 65 * 1.193182 = 14.03.
  const Case cases[] = {
      {"486,65", pc::CpuTimedInstruction::kBsfBit31, 14},
      {"486,33", pc::CpuTimedInstruction::kBsfBit31, 27},
      {"pentium,100", pc::CpuTimedInstruction::kBsfBit31, 9},
      {"386,33", pc::CpuTimedInstruction::kBsfBit31, 67},
      {"286,12", pc::CpuTimedInstruction::kIdiv16, 45},
      {"8088,5", pc::CpuTimedInstruction::kIdiv16, 716},
  };
  for (const Case& c : cases) {
    pc::Machine machine(WithCpu(c.setting));
    EXPECT_EQ(TicksFor(c.instruction), c.ticks) << c.setting;
  }
}

TEST(CpuModel, TimedBsfOnA286IsAnInvalidOpcode) {
  pc::Machine machine(WithCpu("286"));
  SetVector(6, CountInvalidOpcode);
  invalid_opcodes = 0;
  const pc::MachineTime start = machine.clock().Now();
  CpuRunTimed(pc::CpuTimedInstruction::kBsfBit31, 20);
  // BSF came with the 386. Twenty were asked for, but the run ends at the first fault and takes no
  // machine time.
  EXPECT_EQ(invalid_opcodes, 1);
  EXPECT_EQ(machine.clock().Now(), start);
}

TEST(CpuModel, CoprocessorShowsInTheEquipmentWord) {
  {
    pc::Machine machine(WithCpu("486sx"));
    // Bit 1 of the equipment word at 40:10h reports a coprocessor, which the "486sx" setting
    // leaves out.
    EXPECT_EQ(machine_test::Bda16(0x10) & 0x02, 0);
  }
  pc::Machine machine(WithCpu("486"));
  EXPECT_EQ(machine_test::Bda16(0x10) & 0x02, 0x02);
}

}  // namespace
