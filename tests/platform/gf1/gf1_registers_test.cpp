// The card at register level: every register's write and read-back, the data
// port protocol, the latch protocol, the acknowledging reads and reset.
#include <string>

#include "tests/platform/gf1/gf1_fixture.h"

namespace gf1test {
namespace {

class Gf1Registers : public Gf1Fixture {};

struct RegisterCase {
  const char* name;
  uint8_t write_number;
  uint8_t read_number;
  bool sixteen_bit;
  uint16_t written;
  uint16_t read_back;
};

// Voice 31 is not serviced with 14 active voices, so nothing moves it.
constexpr RegisterCase kVoiceRegisters[] = {
    {"control", 0x00, 0x80, false, 0x7F, 0x7F},
    {"frequency bit 0 unused", 0x01, 0x81, true, 0x1235, 0x1234},
    {"start high 13 bits", 0x02, 0x82, true, 0xFFFF, 0x1FFF},
    {"start low without bits 4-0", 0x03, 0x83, true, 0xFFFF, 0xFFE0},
    {"end high 13 bits", 0x04, 0x84, true, 0xABCD, 0x0BCD},
    {"end low without bits 4-0", 0x05, 0x85, true, 0x1234, 0x1220},
    {"ramp rate", 0x06, 0x86, false, 0xC5, 0xC5},
    {"ramp start", 0x07, 0x87, false, 0x12, 0x12},
    {"ramp end", 0x08, 0x88, false, 0xE0, 0xE0},
    {"volume bits 15-4", 0x09, 0x89, true, 0xABCD, 0xABC0},
    {"position high 13 bits", 0x0A, 0x8A, true, 0xFFFF, 0x1FFF},
    {"position low with fraction", 0x0B, 0x8B, true, 0xFFFF, 0xFFFF},
    {"pan bits 3-0", 0x0C, 0x8C, false, 0xF3, 0x03},
    {"ramp control", 0x0D, 0x8D, false, 0x7F, 0x7F},
};

constexpr RegisterCase kGlobalRegisters[] = {
    {"active voices bits 4-0", 0x0E, 0x8E, false, 0xDF, 0xFF},
    {"active voices upper bits read set", 0x0E, 0x8E, false, 0x0D, 0xED},
    {"DMA control bit 6 reads the TC flag", 0x41, 0x41, false, 0x64, 0x24},
    {"DMA start", 0x42, 0x42, true, 0xBEEF, 0xBEEF},
    {"DRAM address low", 0x43, 0x43, true, 0x1234, 0x1234},
    {"DRAM address high bits 3-0", 0x44, 0x44, false, 0xFF, 0x0F},
    {"timer control", 0x45, 0x45, false, 0x0C, 0x0C},
    {"timer 1 count", 0x46, 0x46, false, 0x80, 0x80},
    {"timer 2 count", 0x47, 0x47, false, 0x90, 0x90},
    {"sampling frequency", 0x48, 0x48, false, 0x20, 0x20},
    {"sampling control not started", 0x49, 0x49, false, 0x86, 0x86},
    {"joystick trim", 0x4B, 0x4B, false, 0x10, 0x10},
};

void CheckRegister(const RegisterCase& entry) {
  SCOPED_TRACE(entry.name);
  if (entry.sixteen_bit) {
    // As one word, and as a low byte followed by the high byte that commits it.
    Write16(entry.write_number, entry.written);
    EXPECT_EQ(Read16(entry.read_number), entry.read_back);
    Write16(entry.write_number, 0);
    PortOut8(kRegisterSelect, entry.write_number);
    PortOut8(kDataLow, static_cast<uint8_t>(entry.written));
    PortOut8(kDataHigh, static_cast<uint8_t>(entry.written >> 8));
    PortOut8(kRegisterSelect, entry.read_number);
    EXPECT_EQ(PortIn8(kDataLow), entry.read_back & 0xFF);
    EXPECT_EQ(PortIn8(kDataHigh), entry.read_back >> 8);
  } else {
    // Through the high data port, and as a word write with the value in its high byte.
    Write8(entry.write_number, static_cast<uint8_t>(entry.written));
    EXPECT_EQ(Read8(entry.read_number), entry.read_back);
    Write8(entry.write_number, 0);
    Write16(entry.write_number, static_cast<uint16_t>(entry.written << 8));
    EXPECT_EQ(Read8(entry.read_number), entry.read_back);
    EXPECT_EQ(PortIn8(kDataLow), entry.read_back)
        << "8-bit registers read alike on both data ports";
  }
}

TEST_F(Gf1Registers, VoiceRegistersReadBackWhatTheyHold) {
  StartCard(14);
  SelectVoice(31);
  for (const RegisterCase& entry : kVoiceRegisters) CheckRegister(entry);
  // Each voice has its own registers.
  SelectVoice(30);
  Write16(0x01, 0x0800);
  SelectVoice(31);
  Write16(0x01, 0x0C00);
  SelectVoice(30);
  EXPECT_EQ(Read16(0x81), 0x0800);
}

TEST_F(Gf1Registers, GlobalRegistersReadBackWhatTheyHold) {
  StartCard(14);
  for (const RegisterCase& entry : kGlobalRegisters) CheckRegister(entry);
}

TEST_F(Gf1Registers, ByteToLowDataPortAloneCommitsNothing) {
  StartCard(14);
  SelectVoice(31);
  Write16(0x01, 0x1000);
  PortOut8(kRegisterSelect, 0x01);
  PortOut8(kDataLow, 0x34);
  EXPECT_EQ(Read16(0x81), 0x1000);
  // Selecting a register clears the latched low byte.
  PortOut8(kRegisterSelect, 0x01);
  PortOut8(kDataLow, 0x34);
  PortOut8(kRegisterSelect, 0x01);
  PortOut8(kDataHigh, 0x12);
  EXPECT_EQ(Read16(0x81), 0x1200);
}

TEST_F(Gf1Registers, ActiveVoicesWriteAlsoSelectsARegister) {
  StartCard(14);
  // 0x4C as the active-voices value selects register 0x4C for the next access.
  Write8(0x0E, 0x4C);
  EXPECT_EQ(PortIn8(kDataHigh), 0x07);
  EXPECT_EQ(Read8(0x8E), 0xEC);
}

TEST_F(Gf1Registers, RegisterSelectReadsTheLastByteOnTheBus) {
  StartCard(14);
  SelectVoice(31);
  Write8(0x0C, 0x05);
  EXPECT_EQ(PortIn8(kRegisterSelect), 0x05);
  PortOut8(kRegisterSelect, 0x8C);
  EXPECT_EQ(PortIn8(kRegisterSelect), 0x8C);
  EXPECT_EQ(PortIn8(kDataHigh), 0x05);
  PortOut8(kVoiceSelect, 0x1F);
  EXPECT_EQ(PortIn8(kRegisterSelect), 0x1F);
  EXPECT_EQ(PortIn8(kVoiceSelect), 0x1F);
}

TEST_F(Gf1Registers, ResetRegisterBitsFollowTheRunBit) {
  struct Step {
    uint8_t written;
    uint8_t read_back;
  };
  // Leaving reset ignores bits 1-2 of that write; entering reset clears them.
  constexpr Step kSteps[] = {{0x00, 0x00}, {0x07, 0x01}, {0x07, 0x07}, {0x03, 0x03},
                             {0x06, 0x00}, {0x05, 0x01}, {0x05, 0x05}, {0xFF, 0x07}};
  for (const Step& step : kSteps) {
    Write8(0x4C, step.written);
    EXPECT_EQ(Read8(0x4C), step.read_back) << "after writing " << int{step.written};
    PortOut8(kRegisterSelect, 0x4C);
    EXPECT_EQ(PortIn8(kDataLow), step.read_back);
  }
}

TEST_F(Gf1Registers, ResetStopsVoicesAndGlobalsButKeepsDram) {
  StartCard(20);
  Poke(0x12345, 0x5A);
  SelectVoice(3);
  Write8(0x00, 0x08);
  Write8(0x0D, 0x20);
  Write16(0x09, 0x8000);
  Write8(0x0C, 0x0F);
  Write8(0x45, 0x0C);
  Write8(0x41, 0x20);
  Write8(0x49, 0x04);

  Write8(0x4C, 0x00);
  SelectVoice(3);
  EXPECT_EQ(Read8(0x80), 0x01);
  EXPECT_EQ(Read8(0x8D), 0x01);
  EXPECT_EQ(Read16(0x89), 0x0000);
  EXPECT_EQ(Read8(0x8C), 0x07);
  EXPECT_EQ(Read8(0x8E), 0xED);
  EXPECT_EQ(Read8(0x45), 0x00);
  EXPECT_EQ(Read8(0x41), 0x00);
  EXPECT_EQ(Read8(0x49), 0x00);
  EXPECT_EQ(Read8(0x8F), 0xE0);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x00);
  EXPECT_EQ(Peek(0x12345), 0x5A);
}

// A stopped voice with its IRQ enabled that sits on its end raises a
// wavetable IRQ; a ramp that starts at its end raises a ramp IRQ.
TEST_F(Gf1Registers, IrqSourceReportsAndAcknowledgesOneVoicePerRead) {
  StartCard(14);
  SelectVoice(2);
  Write8(0x00, 0x21);
  SelectVoice(5);
  Write8(0x07, 0x00);
  Write8(0x08, 0x40);
  Write16(0x09, 0x8000);
  Write8(0x06, 0x01);
  Write8(0x0D, 0x20);
  SelectVoice(9);
  Write8(0x00, 0x21);
  Write8(0x07, 0x00);
  Write8(0x08, 0x40);
  Write16(0x09, 0x8000);
  Write8(0x06, 0x01);
  Write8(0x0D, 0x20);
  AdvanceFrames(1);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x60);

  // Bits 7 (wavetable) and 6 (ramp) are active low. Voice 2 raises again while
  // it sits on its end, so it is quietened first.
  EXPECT_EQ(Read8(0x8F), 0x60 | 2);
  SelectVoice(2);
  Write8(0x00, 0x01);
  EXPECT_EQ(Read8(0x8F), 0xA0 | 5);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x60) << "voice 9 still has both";
  EXPECT_EQ(Read8(0x8F), 0x20 | 9);
  EXPECT_EQ(Read8(0x8F), 0xE0);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x00);
}

TEST_F(Gf1Registers, VoiceIrqsShowOnlyWithMasterEnableAndForServicedVoices) {
  StartCard(14);
  SelectVoice(20);
  Write8(0x00, 0x21);
  SelectVoice(1);
  Write8(0x00, 0x21);
  Write8(0x4C, 0x03);
  AdvanceFrames(1);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x00);
  EXPECT_EQ(Read8(0x8F), 0x60 | 1) << "the source register itself is not gated";
  Write8(0x4C, 0x07);
  AdvanceFrames(1);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x20);
  SelectVoice(1);
  Write8(0x00, 0x01);  // writing the control without bit 5 clears its IRQ
  EXPECT_EQ(PortIn8(kIrqStatus), 0x00) << "voice 20 is not serviced with 14 voices";
}

// The card's own faults (machine settings), as a driver's reset sequence sees them.
uint8_t ResetReadBack() {
  Write8(0x4C, 0x00);
  Write8(0x4C, 0x01);
  Write8(0x4C, 0x07);
  return Read8(0x4C);
}

TEST(Gf1Faults, StuckCardNeverLeavesReset) {
  pc::MachineSettings settings = CardSettings();
  settings.card_fault = pc::MachineSettings::CardFault::kStuckInReset;
  pc::Machine machine(settings);
  EXPECT_EQ(ResetReadBack(), 0x00);
  Poke(0x100, 0x5A);
  EXPECT_EQ(Peek(0x100), 0x5A) << "DRAM still answers";
}

TEST(Gf1Faults, CardWithoutRestartRunsOnceOnly) {
  pc::MachineSettings settings = CardSettings();
  settings.card_fault = pc::MachineSettings::CardFault::kNoRestart;
  pc::Machine machine(settings);
  // Leaving reset without the DAC on does not count as having run.
  Write8(0x4C, 0x00);
  Write8(0x4C, 0x01);
  EXPECT_EQ(Read8(0x4C), 0x01);
  EXPECT_EQ(ResetReadBack(), 0x07);
  EXPECT_EQ(ResetReadBack(), 0x00);
  EXPECT_EQ(ResetReadBack(), 0x00);
}

TEST(Gf1Faults, BadDramByteStaysFF) {
  pc::MachineSettings settings = CardSettings();
  settings.card_bad_dram_byte = 0x12345;
  pc::Machine machine(settings);
  EXPECT_EQ(Peek(0x12345), 0xFF);
  Poke(0x12345, 0x00);
  Poke(0x12344, 0x00);
  Poke(0x12346, 0x00);
  EXPECT_EQ(Peek(0x12345), 0xFF);
  EXPECT_EQ(Peek(0x12344), 0x00);
  EXPECT_EQ(Peek(0x12346), 0x00);
}

struct DramCase {
  uint32_t installed_bytes;
  uint32_t driver_count_kib;  // the size a driver counts by aliasing and read-back
};

class Gf1Dram : public ::testing::TestWithParam<DramCase> {};

TEST_P(Gf1Dram, PeekPokeInsideAndBeyondInstalledMemory) {
  pc::Machine machine(CardSettings(GetParam().installed_bytes));
  const uint32_t installed = GetParam().installed_bytes;
  Poke(0, 0x11);
  Poke(installed - 1, 0x22);
  EXPECT_EQ(Peek(0), 0x11);
  EXPECT_EQ(Peek(installed - 1), 0x22);
  if (installed < 0x100000) {
    Poke(installed, 0x33);
    EXPECT_EQ(Peek(installed), 0x00) << "missing memory keeps nothing and reads 0";
  }
  // Register 0x44 holds address bits 19-16.
  Poke(0x30001, 0x44);
  EXPECT_EQ(Peek(0x30001), 0x44);
  EXPECT_EQ(Peek(0x00001), 0x00);

  // Counting as drivers do: stop where 0xAA does not read back or address 0 changes.
  Poke(0, 0);
  uint32_t kib = 0;
  while (kib < 1023) {
    ++kib;
    if (Peek(0) != 0) break;
    const uint8_t kept = Peek(kib * 1024);
    Poke(kib * 1024, 0xAA);
    if (Peek(kib * 1024) != 0xAA) break;
    Poke(kib * 1024, kept);
  }
  EXPECT_EQ(kib, GetParam().driver_count_kib);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Gf1Dram,
                         ::testing::Values(DramCase{256 * 1024, 256}, DramCase{512 * 1024, 512},
                                           DramCase{768 * 1024, 768}, DramCase{1024 * 1024, 1023}),
                         [](const auto& info) {
                           return std::to_string(info.param.installed_bytes / 1024) + "KiB";
                         });

// Which IRQ line a pending timer IRQ drives, after a sequence of board writes.
struct LatchCase {
  const char* name;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  int line;  // -1: none
};

class Gf1Latches : public ::testing::TestWithParam<LatchCase> {};

TEST_P(Gf1Latches, IrqLatchTakesOnlyTheWriteRightAfterMixControl) {
  pc::Machine machine(CardSettings());
  InitialiseInterruptControllers();
  Write8(0x4C, 0x01);
  Write8(0x4C, 0x07);
  for (const auto& [port, value] : GetParam().writes) PortOut8(port, value);
  // Timer 1, one tick, IRQ enabled.
  Write8(0x46, 0xFF);
  Write8(0x45, 0x04);
  PortOut8(kAdlibIndex, 0x04);
  PortOut8(kAdlibData, 0x01);
  machine.AdvanceBy(100'000);
  ASSERT_EQ(PortIn8(kIrqStatus) & 0x04, 0x04);
  const uint16_t requested = RequestedLines();
  if (GetParam().line < 0) {
    EXPECT_EQ(requested & ~0x0004, 0) << "no line";  // the cascade line is not the card's
  } else {
    EXPECT_EQ(requested & (1u << GetParam().line), 1u << GetParam().line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Gf1Latches,
    ::testing::Values(
        LatchCase{"Irq11", {{kMixControl, 0x4B}, {kLatch, 0x05}, {kMixControl, 0x0B}}, 11},
        LatchCase{"Irq5", {{kMixControl, 0x4B}, {kLatch, 0x02}, {kMixControl, 0x0B}}, 5},
        LatchCase{"Irq3", {{kMixControl, 0x4B}, {kLatch, 0x03}, {kMixControl, 0x0B}}, 3},
        LatchCase{"Irq7", {{kMixControl, 0x4B}, {kLatch, 0x04}, {kMixControl, 0x0B}}, 7},
        LatchCase{"Irq12", {{kMixControl, 0x4B}, {kLatch, 0x06}, {kMixControl, 0x0B}}, 12},
        LatchCase{"Irq15", {{kMixControl, 0x4B}, {kLatch, 0x07}, {kMixControl, 0x0B}}, 15},
        LatchCase{
            "Irq2IsIrq9OnAnAt", {{kMixControl, 0x4B}, {kLatch, 0x01}, {kMixControl, 0x0B}}, 9},
        LatchCase{
            "InterveningWriteLocksTheLatch",
            {{kMixControl, 0x4B}, {kRegisterControl, 0x00}, {kLatch, 0x05}, {kMixControl, 0x0B}},
            -1},
        LatchCase{"SecondLatchWriteIgnored",
                  {{kMixControl, 0x4B}, {kLatch, 0x05}, {kLatch, 0x02}, {kMixControl, 0x0B}},
                  11},
        LatchCase{"Bit6ClearSelectsTheDmaLatch",
                  {{kMixControl, 0x0B}, {kLatch, 0x05}, {kMixControl, 0x0B}},
                  -1},
        LatchCase{
            "LatchesDisabled", {{kMixControl, 0x4B}, {kLatch, 0x05}, {kMixControl, 0x03}}, -1},
        LatchCase{
            "JumperBankInstead",
            {{kRegisterControl, 0x06}, {kMixControl, 0x4B}, {kLatch, 0x05}, {kMixControl, 0x0B}},
            -1},
        LatchCase{"BankBackToLatches",
                  {{kRegisterControl, 0x05},
                   {kMixControl, 0x0B},
                   {kLatch, 0x00},
                   {kRegisterControl, 0x00},
                   {kMixControl, 0x4B},
                   {kLatch, 0x05},
                   {kMixControl, 0x0B}},
                  11}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gf1test
