// The BIOS data area, CMOS and the IDE disk's IDENTIFY answer.
#include "platform/board/bios.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/board/ide.h"
#include "platform/machine/cpu.h"
#include "platform/machine/ports.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

// Each test builds its own machine, or calls IdentifyData directly, and checks what a program
// would see: words in the BIOS data area, CMOS registers and the primary IDE channel. Port
// accesses go to the machine just built, so it must exist first. CMOS and IDE both work by
// selection, an index or drive being written before the data or status is read, so the order of
// the port calls matters.
uint8_t CmosByte(uint8_t index) {
  // Index and data are two separate accesses; an interrupt handler that used port 0x70 between
  // them would change which register is read.
  DisableInterrupts();
  PortOut8(0x70, index);
  const uint8_t value = PortIn8(0x71);
  EnableInterrupts();
  return value;
}

TEST(Bios, DataAreaAfterPowerOn) {
  pc::Machine machine(SteppedHeadless());
  EXPECT_EQ(pc::BdaRead16(pc::bda::kMemoryKib), 640);
  EXPECT_EQ(pc::BdaRead8(pc::bda::kHardDiskCount), 1);
  // Offsets 0x1E to 0x3E span 32 bytes, room for 16 two-byte keys.
  EXPECT_EQ(pc::BdaRead16(pc::bda::kKeyboardBufferStart), 0x1E);
  EXPECT_EQ(pc::BdaRead16(pc::bda::kKeyboardBufferEnd), 0x3E);
  EXPECT_LT(pc::BdaRead32(pc::bda::kTickCount), pc::kTicksPerDay);
  EXPECT_NE(GetVector(0x08), nullptr);
  // The timer handler at 08h calls 1Ch on each tick, so that vector needs a handler even when no
  // program has hooked it.
  EXPECT_NE(GetVector(0x1C), nullptr);
}

TEST(Cmos, MemorySizesAsTheInformationPageReadsThem) {
  struct Case {
    uint32_t xms_bytes;
    uint16_t extended_kib;
  };
  // 16 MiB is 16384 KiB. 64 MiB would be 65536, one more than the 16-bit register pair holds, so
  // 65535 is reported.
  const Case cases[] = {{16u << 20, 16384}, {64u << 20, 65535}, {0, 0}};
  for (const Case& c : cases) {
    pc::MachineSettings settings = SteppedHeadless();
    settings.xms_total_bytes = c.xms_bytes;
    pc::Machine machine(settings);
    EXPECT_EQ(CmosByte(0x15) | CmosByte(0x16) << 8, 640);
    EXPECT_EQ(CmosByte(0x17) | CmosByte(0x18) << 8, c.extended_kib);
    EXPECT_EQ(CmosByte(0x30) | CmosByte(0x31) << 8, c.extended_kib);
  }
}

TEST(Cmos, ClockIsBcdAndRamKeepsWrites) {
  pc::Machine machine(SteppedHeadless());
  for (uint8_t index : {0x00, 0x02, 0x04, 0x07, 0x08, 0x09}) {
    const uint8_t value = CmosByte(index);
    // In BCD each half of the byte is one decimal digit, so 59 seconds reads 0x59 and neither half
    // may pass 9.
    EXPECT_LE(value & 0x0F, 9) << int(index);
    EXPECT_LE(value >> 4, 9) << int(index);
  }
  EXPECT_EQ(CmosByte(0x0D), 0x80);
  PortOut8(0x70, 0x40);
  PortOut8(0x71, 0x5A);
  EXPECT_EQ(CmosByte(0x40), 0x5A);
  EXPECT_EQ(CmosByte(0xC0), 0x5A);  // bit 7 of the index only masks NMI
}

// ATA strings hold the first character of each pair in the word's high byte: "Ex" is 0x4578.
std::string AtaText(const std::array<uint16_t, 256>& words, int first, int count) {
  std::string text;
  for (int index = first; index < first + count; ++index) {
    text += static_cast<char>(words[index] >> 8);
    text += static_cast<char>(words[index] & 0xFF);
  }
  return text;
}

TEST(Ide, IdentifyDataDescribesTheDisk) {
  struct Case {
    uint64_t sectors;
    uint16_t cylinders;
  };
  // Cylinders are sectors / (16 heads x 63 sectors): 1000000 / 1008 gives 992. The huge disk is
  // capped at 16383, and 100 sectors, which would give 0, are raised to 1.
  const Case cases[] = {{1'000'000, 992}, {uint64_t(500) << 31, 16383}, {100, 1}};
  for (const Case& c : cases) {
    const auto words = pc::IdentifyData({"Example Disk", "FW1", "S123", c.sectors});
    EXPECT_EQ(words[1], c.cylinders);
    EXPECT_EQ(words[3], 16);
    EXPECT_EQ(words[6], 63);
    // 20 words hold 40 characters, so the 12 of the name are padded with 28 spaces.
    EXPECT_EQ(AtaText(words, 27, 20), "Example Disk" + std::string(28, ' '));
    EXPECT_EQ(AtaText(words, 23, 4), "FW1     ");
  }
}

TEST(Ide, IdentifyThroughThePorts) {
  pc::Machine machine(SteppedHeadless());
  PortOut8(0x1F6, 0xA0);
  PortOut8(0x1F7, 0xEC);
  // Ready, seek complete and data request; the index mark comes and goes.
  uint8_t status = 0;
  bool saw_index = false;
  for (int poll = 0; poll < 20 && !saw_index; ++poll) {
    status = PortIn8(0x1F7);
    // Bit 1, the index mark, is masked out because it varies with time; 0x58 is 0x40, 0x10 and
    // 0x08 together. Polling takes no data, so the data request stays up.
    EXPECT_EQ(status & ~0x02, 0x58);
    saw_index = status == 0x5A;
    machine.AdvanceBy(1'000'000);
  }
  EXPECT_TRUE(saw_index);
  std::array<uint16_t, 256> words{};
  // Each read takes the next word, so all 256 must be read before the data request drops.
  for (uint16_t& word : words) word = PortIn16(0x1F0);
  EXPECT_EQ(words[0], 0x0040);
  EXPECT_NE(words[1], 0);
  EXPECT_EQ(words[3], 16);
  EXPECT_NE(AtaText(words, 27, 20).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(PortIn8(0x1F7) & 0x08, 0);  // all words read
  // No slave: nothing answers.
  PortOut8(0x1F6, 0xB0);
  PortOut8(0x1F7, 0xEC);
  EXPECT_EQ(PortIn8(0x1F7), 0x00);
  // Other commands are aborted.
  PortOut8(0x1F6, 0xA0);
  PortOut8(0x1F7, 0x20);
  // Status bit 0 says that the error register at 0x1F1 holds the reason; 0x04 there means aborted.
  EXPECT_EQ(PortIn8(0x1F7) & 0x01, 0x01);
  EXPECT_EQ(PortIn8(0x1F1), 0x04);
}

TEST(Ide, WithoutADiskTheChannelFloatsAndTheBiosCountsNone) {
  pc::MachineSettings settings = SteppedHeadless();
  settings.ide_disk_installed = false;
  pc::Machine machine(settings);
  EXPECT_EQ(pc::BdaRead8(pc::bda::kHardDiskCount), 0);
  PortOut8(0x70, 0x12);
  EXPECT_EQ(PortIn8(0x71), 0x00);
  PortOut8(0x1F6, 0xA0);
  PortOut8(0x1F7, 0xEC);
  // With no drive on the channel the bus reads as all ones, unlike the 0x00 for a missing slave
  // beside a present master.
  EXPECT_EQ(PortIn8(0x1F7), 0xFF);
  EXPECT_EQ(PortIn16(0x1F0), 0xFFFF);
}

}  // namespace
