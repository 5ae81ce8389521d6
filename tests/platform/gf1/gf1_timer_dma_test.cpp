// The card's timers interrupting through the 8259s on machine time, and DRAM
// DMA through the 8237.
#include <string>

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "tests/platform/gf1/gf1_fixture.h"

namespace gf1test {
namespace {

// What the card's interrupt handler saw. Handlers are plain functions, as in
// the vector table of a real PC.
struct HandlerLog {
  int interrupts = 0;
  bool acknowledge = true;
  uint8_t timer_control = 0;
  bool read_position = false;
  std::vector<uint32_t> positions_at_interrupt;  // voice 0's
  std::vector<uint8_t> statuses;
};
HandlerLog handler_log;

// Acknowledges a timer as drivers do: its enable off, then on again.
void CardInterrupt() {
  ++handler_log.interrupts;
  if (handler_log.read_position) {
    SelectVoice(0);
    handler_log.positions_at_interrupt.push_back(ReadPosition());
  }
  const uint8_t status = PortIn8(kIrqStatus);
  handler_log.statuses.push_back(status);
  if (handler_log.acknowledge) {
    for (uint8_t bit : {uint8_t{0x04}, uint8_t{0x08}}) {
      if (!(status & bit)) continue;
      Write8(0x45, static_cast<uint8_t>(handler_log.timer_control & ~bit));
      Write8(0x45, handler_log.timer_control);
    }
  }
  PortOut8(0xA0, 0x20);
  PortOut8(0x20, 0x20);
}

class Gf1Timers : public Gf1Fixture {
 protected:
  Gf1Timers() {
    handler_log = HandlerLog{};
    InitialiseInterruptControllers();
    SetVector(0x73, CardInterrupt);  // IRQ 11
    PortOut8(0x21, 0xFB);
    PortOut8(0xA1, 0xF7);
    StartCard(14);
  }

  void StartTimers(uint8_t count_register, uint8_t count, uint8_t timer_control, uint8_t start) {
    handler_log.timer_control = timer_control;
    Write8(count_register, count);
    Write8(0x45, timer_control);
    PortOut8(kAdlibIndex, 0x04);
    PortOut8(kAdlibData, start);
  }
};

struct RateCase {
  const char* name;
  uint8_t count_register;
  uint8_t count;
  uint8_t timer_control;
  uint8_t start;
  int per_second;
};

class Gf1TimerRates : public Gf1Timers, public ::testing::WithParamInterface<RateCase> {};

// Period (256 - count) ticks of 80 us (timer 1) or 320 us (timer 2).
TEST_P(Gf1TimerRates, InterruptsPerSecondOfMachineTime) {
  const RateCase& entry = GetParam();
  StartTimers(entry.count_register, entry.count, entry.timer_control, entry.start);
  machine_.AdvanceBy(pc::kNanosecondsPerSecond + 40'000);
  EXPECT_EQ(handler_log.interrupts, entry.per_second);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Gf1TimerRates,
    ::testing::Values(RateCase{"Timer1Count0xF6", 0x46, 0xF6, 0x04, 0x01, 1250},
                      RateCase{"Timer1Count0xFF", 0x46, 0xFF, 0x04, 0x01, 12500},
                      RateCase{"Timer1Count0x00", 0x46, 0x00, 0x04, 0x01, 48},
                      RateCase{"Timer2Count0xF6", 0x47, 0xF6, 0x08, 0x02, 312}),
    [](const auto& info) { return std::string(info.param.name); });

// The handler sees the card as it stands at its interrupt's time, between
// exactly the frames that time falls between: a voice moving one sample a
// frame has moved by the frames before it, and the output holds them all
// once the advance is over.
TEST_F(Gf1Timers, InterruptLandsAtItsSamplePosition) {
  SetUpVoice(0, {.start_20_9 = At(0x1000),
                 .end_20_9 = At(0x9000),
                 .position_20_9 = At(0x1000),
                 .control = 0x08});
  sink_.samples.clear();
  handler_log.read_position = true;
  StartTimers(0x46, 0xF6, 0x04, 0x01);
  machine_.AdvanceBy(4'100'000);
  ASSERT_EQ(handler_log.positions_at_interrupt.size(), 5u);
  for (size_t index = 0; index < 5; ++index) {
    // Expiry k at k * 800 us; 617400 / 14 frames a second.
    const auto frames = static_cast<uint32_t>((index + 1) * 0.0008 * kSlotsPerSecond / 14);
    EXPECT_EQ(handler_log.positions_at_interrupt[index], At(0x1000 + frames))
        << "expiry " << index + 1;
  }
  EXPECT_EQ(sink_.frames(), static_cast<size_t>(0.0041 * kSlotsPerSecond / 14));
}

// A voice that reaches its end with its IRQ enabled between two timer
// interrupts shows in the status the second handler reads.
TEST_F(Gf1Timers, VoiceIrqShowsToTheFirstHandlerAfterIt) {
  // 100 frames to the end: 2.27 ms at 44100 Hz, between expiries 2 and 3.
  SetUpVoice(0, {.start_20_9 = At(0x1000),
                 .end_20_9 = At(0x1000 + 100),
                 .position_20_9 = At(0x1000),
                 .control = 0x20});
  StartTimers(0x46, 0xF6, 0x04, 0x01);
  machine_.AdvanceBy(2'500'000);
  EXPECT_EQ(handler_log.statuses, (std::vector<uint8_t>{0x04, 0x04, 0x24}));
}

struct FlagCase {
  const char* name;
  uint8_t count_register;
  uint8_t timer_control;
  uint8_t start;
  uint8_t adlib_status;
  bool interrupts;
};

class Gf1TimerFlags : public Gf1Timers, public ::testing::WithParamInterface<FlagCase> {};

// The base + 8 flag (masked at base + 9) and the IRQ (enabled in 0x45) are independent.
TEST_P(Gf1TimerFlags, ExpiryFlagAndInterruptByMaskAndEnable) {
  const FlagCase& entry = GetParam();
  StartTimers(entry.count_register, 0xFF, entry.timer_control, entry.start);
  machine_.AdvanceBy(1'000'000);
  EXPECT_EQ(PortIn8(kAdlibIndex), entry.adlib_status);
  EXPECT_EQ(handler_log.interrupts > 0, entry.interrupts);
  if (!entry.interrupts) {
    EXPECT_EQ(PortIn8(kIrqStatus) & 0x0C, 0);
  }
  // Reset flags (bit 7) clears the flags only.
  PortOut8(kAdlibData, 0x80);
  EXPECT_EQ(PortIn8(kAdlibIndex), 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Gf1TimerFlags,
    ::testing::Values(FlagCase{"Timer1FlagAndIrq", 0x46, 0x04, 0x01, 0xC0, true},
                      FlagCase{"Timer1MaskedStillInterrupts", 0x46, 0x04, 0x41, 0x00, true},
                      FlagCase{"Timer1IrqDisabledOnlyFlags", 0x46, 0x00, 0x01, 0xC0, false},
                      FlagCase{"Timer2FlagAndIrq", 0x47, 0x08, 0x02, 0xA0, true},
                      FlagCase{"Timer2EnableDoesNotServeTimer1", 0x46, 0x08, 0x01, 0xC0, false},
                      FlagCase{"StoppedTimerNothing", 0x46, 0x04, 0x00, 0x00, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The card holds its line high until the timer is acknowledged, so no new
// edge reaches the 8259 before that.
TEST_F(Gf1Timers, NoFurtherInterruptUntilAcknowledged) {
  handler_log.acknowledge = false;
  StartTimers(0x46, 0xF6, 0x04, 0x01);
  machine_.AdvanceBy(8'000'000);
  EXPECT_EQ(handler_log.interrupts, 1);
  EXPECT_EQ(PortIn8(kIrqStatus) & 0x04, 0x04);
  Write8(0x45, 0x00);
  EXPECT_EQ(PortIn8(kIrqStatus) & 0x04, 0x00);
  Write8(0x45, 0x04);
  machine_.AdvanceBy(800'000);
  EXPECT_EQ(handler_log.interrupts, 2);
}

TEST_F(Gf1Timers, ResetStopsTheTimers) {
  StartTimers(0x46, 0xF6, 0x04, 0x01);
  machine_.AdvanceBy(4'000'000);
  ASSERT_EQ(handler_log.interrupts, 5);
  Write8(0x4C, 0x00);
  machine_.AdvanceBy(4'000'000);
  EXPECT_EQ(handler_log.interrupts, 5);
  EXPECT_EQ(PortIn8(kAdlibIndex), 0x00);
  EXPECT_EQ(PortIn8(kIrqStatus), 0x00);
}

class Gf1Dma : public Gf1Fixture {
 protected:
  Gf1Dma() { StartCard(14); }

  // Single mode; memory to device (upload) or device to memory.
  static void ProgramByteChannel1(uint32_t physical, uint32_t bytes, bool to_memory,
                                  bool unmask = true) {
    PortOut8(0x0A, 0x05);
    PortOut8(0x0C, 0x00);
    PortOut8(0x0B, to_memory ? 0x45 : 0x49);
    PortOut8(0x02, static_cast<uint8_t>(physical));
    PortOut8(0x02, static_cast<uint8_t>(physical >> 8));
    PortOut8(0x83, static_cast<uint8_t>(physical >> 16));
    PortOut8(0x03, static_cast<uint8_t>(bytes - 1));
    PortOut8(0x03, static_cast<uint8_t>((bytes - 1) >> 8));
    if (unmask) PortOut8(0x0A, 0x01);
  }
  static void ProgramWordChannel5(uint32_t physical, uint32_t words) {
    PortOut8(0xD4, 0x05);
    PortOut8(0xD8, 0x00);
    PortOut8(0xD6, 0x49);
    PortOut8(0xC4, static_cast<uint8_t>(physical >> 1));
    PortOut8(0xC4, static_cast<uint8_t>(physical >> 9));
    PortOut8(0x8B, static_cast<uint8_t>((physical >> 16) & 0xFE));
    PortOut8(0xC6, static_cast<uint8_t>(words - 1));
    PortOut8(0xC6, static_cast<uint8_t>((words - 1) >> 8));
    PortOut8(0xD4, 0x01);
  }
  // Polls the 8237 status for terminal count as the engine does; the number
  // of polls it took, or -1.
  static int PollsUntilTerminalCount(uint16_t status_port, uint8_t bit) {
    for (int polls = 1; polls <= 100; ++polls) {
      if (PortIn8(status_port) & bit) return polls;
    }
    return -1;
  }
};

TEST_F(Gf1Dma, Uploads65536BytesWithTheMsbInverted) {
  uint8_t* host = PhysicalPtr(0x90000);
  for (uint32_t index = 0; index < 0x10000; ++index)
    host[index] = static_cast<uint8_t>(index * 7 + (index >> 8));
  ProgramByteChannel1(0x90000, 0x10000, false);
  Write16(0x42, 0x20000 >> 4);
  Write8(0x41, 0xA1);  // enable, IRQ at terminal count, invert MSB

  EXPECT_GT(PollsUntilTerminalCount(0x08, 0x02), 0);
  EXPECT_EQ(PortIn8(kIrqStatus) & 0x80, 0x80);
  EXPECT_EQ(Read8(0x41), 0xE0) << "terminal count read in bit 6, enable cleared";
  EXPECT_EQ(Read8(0x41), 0xA0) << "the read acknowledged it";
  EXPECT_EQ(PortIn8(kIrqStatus) & 0x80, 0x00);

  int wrong = 0;
  for (uint32_t index = 0; index < 0x10000; ++index) {
    if (Peek(0x20000 + index) != static_cast<uint8_t>(host[index] ^ 0x80)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Peek(0x1FFFF), 0x00);
  EXPECT_EQ(Peek(0x30000), 0x00);
}

// A 16-bit channel moves words to the translated start address; 16-bit data
// has only the high byte of each word inverted.
TEST_F(Gf1Dma, WordChannelUsesTranslatedAddressAndInvertsHighBytes) {
  PortOut8(kMixControl, 0x0B);
  PortOut8(kLatch, 0x03);  // DMA select 1: channel 5
  PortOut8(kMixControl, 0x09);
  uint8_t* host = PhysicalPtr(0x80000);
  for (uint32_t index = 0; index < 2048; ++index)
    host[index] = static_cast<uint8_t>(index * 13 + 5);
  ProgramWordChannel5(0x80000, 1024);
  Write16(0x42, static_cast<uint16_t>(Translated(0x40100) >> 4));
  Write8(0x41, 0xC5);  // enable, 16-bit channel, 16-bit data, invert; no IRQ

  EXPECT_GT(PollsUntilTerminalCount(0xD0, 0x02), 0);
  EXPECT_EQ(PortIn8(kIrqStatus) & 0x80, 0x00) << "no IRQ without bit 5";
  EXPECT_EQ(Read8(0x41) & 0x41, 0x40) << "the flag is still kept";
  int wrong = 0;
  for (uint32_t index = 0; index < 2048; ++index) {
    const uint8_t expected = static_cast<uint8_t>(host[index] ^ (index & 1 ? 0x80 : 0x00));
    if (Peek(0x40100 + index) != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Peek(Translated(0x40100)), 0x00);
}

// Uploads of lengths that do not end on a word of eight bytes, over a 4 KiB
// chunk and within one: every byte lands with its own flip and nothing past
// the end is written.
TEST_F(Gf1Dma, UploadsAnyLengthWithEachBytesFlip) {
  struct Case {
    uint32_t bytes;
    uint8_t control;
    uint8_t even_flip;
    uint8_t odd_flip;
  };
  const Case cases[] = {
      {1, 0x81, 0x80, 0x80},    {7, 0x81, 0x80, 0x80},    {13, 0xC1, 0x00, 0x80},
      {4099, 0xC1, 0x00, 0x80}, {4101, 0x81, 0x80, 0x80}, {9, 0x01, 0x00, 0x00},
  };
  uint8_t* host = PhysicalPtr(0x90000);
  for (uint32_t index = 0; index < 0x2000; ++index)
    host[index] = static_cast<uint8_t>(index * 29 + 3);
  uint32_t card_address = 0x10000;
  for (const Case& c : cases) {
    ProgramByteChannel1(0x90000, c.bytes, false);
    Write16(0x42, static_cast<uint16_t>(card_address >> 4));
    Write8(0x41, c.control);
    ASSERT_GT(PollsUntilTerminalCount(0x08, 0x02), 0) << c.bytes;
    int wrong = 0;
    for (uint32_t index = 0; index < c.bytes; ++index) {
      const uint8_t flip = index & 1 ? c.odd_flip : c.even_flip;
      if (Peek(card_address + index) != static_cast<uint8_t>(host[index] ^ flip)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << c.bytes << " bytes, control " << int{c.control};
    EXPECT_EQ(Peek(card_address + c.bytes), 0x00) << c.bytes;
    card_address += 0x4000;
  }
}

TEST_F(Gf1Dma, WaitsForAMaskedChannel) {
  uint8_t* host = PhysicalPtr(0x90000);
  for (uint32_t index = 0; index < 64; ++index) host[index] = static_cast<uint8_t>(index + 1);
  ProgramByteChannel1(0x90000, 64, false, false);
  Write16(0x42, 0x100);
  Write8(0x41, 0x21);
  EXPECT_EQ(Peek(0x1000), 0x00);
  EXPECT_EQ(Read8(0x41) & 0x41, 0x01) << "still waiting";
  PortOut8(0x0A, 0x01);
  machine_.AdvanceBy(1'000'000);
  EXPECT_EQ(Read8(0x41) & 0x41, 0x40);
  EXPECT_EQ(Peek(0x1000), 0x01);
  EXPECT_EQ(Peek(0x103F), 0x40);
}

TEST_F(Gf1Dma, DownloadsDramToHostMemory) {
  for (uint32_t index = 0; index < 32; ++index)
    Poke(0x5000 + index, static_cast<uint8_t>(0xF0 - index));
  ProgramByteChannel1(0x70000, 32, true);
  Write16(0x42, 0x5000 >> 4);
  Write8(0x41, 0x03);
  EXPECT_GT(PollsUntilTerminalCount(0x08, 0x02), 0);
  const uint8_t* host = PhysicalPtr(0x70000);
  for (uint32_t index = 0; index < 32; ++index) EXPECT_EQ(host[index], 0xF0 - index) << index;
  EXPECT_EQ(host[32], 0x00);
}

}  // namespace
}  // namespace gf1test
