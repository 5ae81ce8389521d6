// The 8259 pair: masks, priorities, end of interrupt, the cascade, OCW3 reads.
#include "platform/board/pic.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

// Handlers record their order; those that end the interrupt do so as the
// program's do, with a non-specific EOI.
std::string trace;
void Irq3NoEoi() { trace += "3"; }
void Irq5NoEoi() { trace += "5"; }
void Irq3Eoi() {
  trace += "3";
  PortOut8(0x20, 0x20);
}
void Irq5Eoi() {
  trace += "5";
  PortOut8(0x20, 0x20);
}
void Irq11Eoi() {
  trace += "B";
  PortOut8(0xA0, 0x20);
  PortOut8(0x20, 0x20);
}

// Raises an IRQ line the way an edge-triggered device does.
void Pulse(pc::Machine& machine, uint8_t line) {
  machine.pic().RaiseIrq(line);
  machine.pic().LowerIrq(line);
  machine.ServiceInterrupts();
}

TEST(InterruptControllers, BiosSetUp) {
  pc::Machine machine(SteppedHeadless());
  // Timer, keyboard and cascade open; everything else masked.
  EXPECT_EQ(PortIn8(0x21), 0xF8);
  EXPECT_EQ(PortIn8(0xA1), 0xFF);
  EXPECT_EQ(machine.pic().MasterMask(), 0xF8);
}

TEST(InterruptControllers, MaskedRequestWaitsUntilUnmasked) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x0D, Irq5Eoi);
  Pulse(machine, 5);
  EXPECT_EQ(trace, "");
  // The request stays in IRR (read through OCW3) while masked.
  PortOut8(0x20, 0x0A);
  EXPECT_EQ(PortIn8(0x20) & 0x20, 0x20);
  PortOut8(0x21, PortIn8(0x21) & ~0x20);
  EXPECT_EQ(trace, "5");
  EXPECT_EQ(PortIn8(0x20) & 0x20, 0x00);
}

TEST(InterruptControllers, WithoutEoiLowerPrioritiesWait) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x0B, Irq3NoEoi);
  SetVector(0x0D, Irq5NoEoi);
  PortOut8(0x21, 0xD0);  // IRQ 0-3 and 5 open
  Pulse(machine, 3);
  EXPECT_EQ(trace, "3");
  // IRQ 3 is still in service: IRQ 5 (lower priority) and IRQ 3 again wait.
  Pulse(machine, 5);
  Pulse(machine, 3);
  EXPECT_EQ(trace, "3");
  PortOut8(0x20, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(PortIn8(0x20), 0x08);
  // A specific EOI for 3 lets the waiting IRQ 3 through first, then 5.
  PortOut8(0x20, 0x63);
  EXPECT_EQ(trace, "33");
  PortOut8(0x20, 0x63);
  EXPECT_EQ(trace, "335");
  PortOut8(0x20, 0x20);
  EXPECT_EQ(PortIn8(0x20), 0x00);
}

TEST(InterruptControllers, HigherPriorityNestsInsideLower) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x0D, Irq5NoEoi);
  SetVector(0x0B, Irq3Eoi);
  PortOut8(0x21, 0xD0);
  Pulse(machine, 5);
  Pulse(machine, 3);  // higher priority: delivered although 5 is in service
  EXPECT_EQ(trace, "53");
  EXPECT_EQ(machine.pic().MasterInService(), 0x20);
  PortOut8(0x20, 0x20);
  EXPECT_EQ(machine.pic().MasterInService(), 0x00);
}

TEST(InterruptControllers, SlaveRequestsComeThroughTheCascade) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x73, Irq11Eoi);
  Pulse(machine, 11);
  EXPECT_EQ(trace, "");  // masked at the slave
  PortOut8(0xA1, 0xF7);
  EXPECT_EQ(trace, "B");
  EXPECT_EQ(machine.pic().SlaveInService(), 0x00);
  EXPECT_EQ(machine.pic().MasterInService(), 0x00);
  // With IRQ 2 masked at the master the slave cannot reach the processor.
  PortOut8(0x21, 0xFC);
  Pulse(machine, 11);
  EXPECT_EQ(trace, "B");
  PortOut8(0x21, 0xF8);
  EXPECT_EQ(trace, "BB");
}

void Irq2SpecificEoi() {
  trace += "2";
  PortOut8(0x20, 0x62);
}

// A card on the bus's IRQ 2 arrives as IRQ 9; the BIOS hands it to vector 0Ah.
TEST(InterruptControllers, Irq9ReachesTheIrq2Vector) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x0A, Irq2SpecificEoi);
  PortOut8(0xA1, 0xFD);
  Pulse(machine, 9);
  EXPECT_EQ(trace, "2");
  EXPECT_EQ(machine.pic().MasterInService(), 0x00);
  EXPECT_EQ(machine.pic().SlaveInService(), 0x00);
  // A device wired to the master's IRQ 2 itself gets vector 0Ah directly.
  PortOut8(0xA1, 0xFF);
  Pulse(machine, 2);
  EXPECT_EQ(trace, "22");
  EXPECT_EQ(machine.pic().MasterInService(), 0x00);
}

TEST(InterruptControllers, InterruptsOffHoldDeliveryUntilEnabled) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x0D, Irq5Eoi);
  PortOut8(0x21, 0xD8);
  DisableInterrupts();
  Pulse(machine, 5);
  EXPECT_EQ(trace, "");
  EnableInterrupts();
  EXPECT_EQ(trace, "5");
}

// Rotation moves the lowest priority to the line just served (EOI with
// rotate) or to the line given (set priority); the poll command (OCW3 bit 2)
// answers with the line it acknowledges, or 0 while nothing may come through.
TEST(InterruptControllers, RotatedPrioritiesDecideWhichLineComesFirst) {
  pc::Machine machine(SteppedHeadless());
  DisableInterrupts();
  PortOut8(0x21, 0xB5);  // IRQ 1, 3 and 6 open
  auto poll = [] {
    PortOut8(0x20, 0x0C);
    return PortIn8(0x20);
  };
  auto pulse = [&](uint8_t line) {
    machine.pic().RaiseIrq(line);
    machine.pic().LowerIrq(line);
  };
  pulse(3);
  pulse(6);
  EXPECT_EQ(poll(), 0x83);  // fixed priorities: 3 before 6
  EXPECT_EQ(poll(), 0x00);  // 6 waits below 3 in service
  PortOut8(0x20, 0xA0);     // rotate on non-specific EOI: 3 becomes the lowest
  pulse(3);
  EXPECT_EQ(poll(), 0x86);  // 4, 5, 6 ... 3
  PortOut8(0x20, 0xE6);     // rotate on specific EOI of 6: 7, 0, 1 ... 6
  pulse(1);
  EXPECT_EQ(poll(), 0x81);
  PortOut8(0x20, 0x20);
  PortOut8(0x20, 0xC2);  // set priority: 2 lowest, 3 highest
  pulse(1);
  EXPECT_EQ(poll(), 0x83);
  pulse(6);
  EXPECT_EQ(poll(), 0x00);  // 6 and 1 wait below 3 in service
  PortOut8(0x20, 0x20);
  EXPECT_EQ(poll(), 0x86);
  EXPECT_EQ(poll(), 0x00);
  EXPECT_EQ(machine.pic().MasterInService(), 0x40);
}

TEST(InterruptControllers, ReprogrammedVectorBase) {
  pc::Machine machine(SteppedHeadless());
  trace.clear();
  SetVector(0x55, Irq5Eoi);
  // ICW1-ICW4 as a program moving the master to vectors 50h-57h would write.
  const uint8_t writes[][2] = {
      {0x20, 0x11}, {0x21, 0x50}, {0x21, 0x04}, {0x21, 0x01}, {0x21, 0xDF}};
  for (const auto& write : writes) PortOut8(write[0], write[1]);
  Pulse(machine, 5);
  EXPECT_EQ(trace, "5");
}

}  // namespace
