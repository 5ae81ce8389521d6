// The 8254 timer on the machine clock, the BIOS tick and interrupt 1Ch.
#include <gtest/gtest.h>

#include "platform/board/bios.h"
#include "platform/board/pic.h"
#include "platform/board/pit.h"
#include "platform/machine/clock.h"
#include "platform/machine/cpu.h"
#include "platform/machine/devices.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;
constexpr pc::MachineTime kSecond = pc::kNanosecondsPerSecond;

// A program's timer handler that chains to the BIOS one, as the player's does.
int timer_interrupts = 0;
InterruptHandler previous_timer = nullptr;
void CountingTimer() {
  ++timer_interrupts;
  CallInterruptHandler(previous_timer);
}

int user_ticks = 0;
InterruptHandler previous_user_tick = nullptr;
void CountingUserTick() {
  ++user_ticks;
  CallInterruptHandler(previous_user_tick);
}

void ProgramChannel0(uint8_t mode, uint16_t divisor) {
  PortOut8(0x43, static_cast<uint8_t>(0x30 | (mode << 1)));
  PortOut8(0x40, static_cast<uint8_t>(divisor));
  PortOut8(0x40, static_cast<uint8_t>(divisor >> 8));
}

struct RateCase {
  uint8_t mode;
  uint16_t divisor;
  int seconds;
  int expected_interrupts;  // 1193182 / divisor per second
};

TEST(Timer, Channel0InterruptRates) {
  const RateCase cases[] = {
      {3, 1193, 100, 100015},  // 1000.15 Hz
      {2, 1193, 10, 10001},
      {3, 0, 100, 1820},     // divisor 0 counts 65536: 18.2 Hz
      {2, 11932, 50, 4999},  // 99.998 Hz
  };
  for (const RateCase& c : cases) {
    pc::Machine machine(SteppedHeadless());
    timer_interrupts = 0;
    previous_timer = GetVector(0x08);
    SetVector(0x08, CountingTimer);
    pc::BdaWrite32(pc::bda::kTickCount, 0);
    ProgramChannel0(c.mode, c.divisor);
    machine.AdvanceBy(c.seconds * kSecond);
    EXPECT_EQ(timer_interrupts, c.expected_interrupts)
        << "mode " << int(c.mode) << " divisor " << c.divisor;
    // Each one chained to the BIOS handler, which counted it and ended it.
    EXPECT_EQ(pc::BdaRead32(pc::bda::kTickCount), uint32_t(c.expected_interrupts));
    EXPECT_EQ(machine.pic().MasterInService(), 0);
  }
}

TEST(Timer, BiosTickCountsAndCallsVector1C) {
  pc::Machine machine(SteppedHeadless());
  user_ticks = 0;
  previous_user_tick = GetVector(0x1C);
  SetVector(0x1C, CountingUserTick);
  pc::BdaWrite32(pc::bda::kTickCount, 1000);
  machine.AdvanceBy(10 * kSecond);
  // 18.2065 Hz from power-on.
  EXPECT_EQ(pc::BdaRead32(pc::bda::kTickCount), 1000u + 182u);
  EXPECT_EQ(user_ticks, 182);
  // Every tick was ended at the controller.
  EXPECT_EQ(machine.pic().MasterInService(), 0);
}

TEST(Timer, TickCountRollsOverAtMidnight) {
  pc::Machine machine(SteppedHeadless());
  pc::BdaWrite32(pc::bda::kTickCount, pc::kTicksPerDay - 2);
  pc::BdaWrite8(pc::bda::kMidnight, 0);
  machine.AdvanceBy(kSecond / 5);  // three ticks
  EXPECT_EQ(pc::BdaRead32(pc::bda::kTickCount), 1u);
  EXPECT_EQ(pc::BdaRead8(pc::bda::kMidnight), 1);
}

TEST(Timer, InterruptsOffHoldDeliveryUntilEnabled) {
  pc::Machine machine(SteppedHeadless());
  timer_interrupts = 0;
  previous_timer = GetVector(0x08);
  SetVector(0x08, CountingTimer);
  ProgramChannel0(3, 1193);
  DisableInterrupts();
  machine.AdvanceBy(10 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(timer_interrupts, 0);
  // The edges of the held-off period collapse into one request, as on the 8259.
  EnableInterrupts();
  EXPECT_EQ(timer_interrupts, 1);
  machine.AdvanceBy(5 * pc::kNanosecondsPerMillisecond);
  EXPECT_EQ(timer_interrupts, 6);
}

uint16_t LatchChannel(uint8_t channel) {
  PortOut8(0x43, static_cast<uint8_t>(channel << 6));
  const uint8_t low = PortIn8(static_cast<uint16_t>(0x40 + channel));
  const uint8_t high = PortIn8(static_cast<uint16_t>(0x40 + channel));
  return static_cast<uint16_t>(low | high << 8);
}

TEST(Timer, LatchedCountsRunDown) {
  pc::Machine machine(SteppedHeadless());
  ProgramChannel0(2, 1193);
  machine.AdvanceBy(500'000);  // 596.6 input clocks
  EXPECT_EQ(LatchChannel(0), 1193 - 596);
  // A latched count stays until it is read, whatever time passes.
  PortOut8(0x43, 0x00);
  machine.AdvanceBy(100'000);
  EXPECT_EQ(PortIn8(0x40), static_cast<uint8_t>(1193 - 596));
  EXPECT_EQ(PortIn8(0x40), static_cast<uint8_t>((1193 - 596) >> 8));
  // Square wave mode counts down by two through each half period.
  ProgramChannel0(3, 1000);
  machine.AdvanceBy(100'000);  // 119.3 clocks into the first half
  EXPECT_EQ(LatchChannel(0), 1000 - 2 * 119);
}

TEST(Timer, Channel2CountsOnlyWithTheGateOn) {
  pc::Machine machine(SteppedHeadless());
  // As a processor-speed measurement programs it: mode 4, count 0.
  PortOut8(0x61, PortIn8(0x61) & 0xFC);
  PortOut8(0x43, 0xB8);
  PortOut8(0x42, 0);
  PortOut8(0x42, 0);
  machine.AdvanceBy(1'000'000);
  EXPECT_EQ(LatchChannel(2), 0);  // gate off: still at 65536
  PortOut8(0x61, PortIn8(0x61) | 0x01);
  machine.AdvanceBy(1'000'000);  // 1193 clocks
  EXPECT_EQ(65536 - LatchChannel(2), 1193);
  // Mode 3 with the gate on drives the speaker line, readable at port 61h bit 5.
  PortOut8(0x43, 0xB6);
  PortOut8(0x42, 0x00);
  PortOut8(0x42, 0x10);  // 4096 clocks a period
  EXPECT_EQ(PortIn8(0x61) & 0x20, 0x20);
  machine.AdvanceBy(2'000'000);  // 2386 clocks: second half, output low
  EXPECT_EQ(PortIn8(0x61) & 0x20, 0x00);
}

TEST(Timer, ReadBackGivesStatusAndCount) {
  pc::Machine machine(SteppedHeadless());
  ProgramChannel0(2, 5000);
  machine.AdvanceBy(1'000'000);                      // 1193 clocks
  PortOut8(0x43, 0xC2);                              // read-back: count and status of channel 0
  EXPECT_EQ(PortIn8(0x40), 0x80 | 0x30 | (2 << 1));  // output high, low/high access, mode 2
  EXPECT_EQ(PortIn8(0x40), static_cast<uint8_t>(5000 - 1193));
  EXPECT_EQ(PortIn8(0x40), static_cast<uint8_t>((5000 - 1193) >> 8));
}

}  // namespace
