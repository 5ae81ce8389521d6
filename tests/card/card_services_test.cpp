// The card's services on the virtual PC's emulated card: probe, open, reset,
// latches, DRAM size, voice positions and the card's interrupt handler.
#include <gtest/gtest.h>

#include "card/gus.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "tests/card/card_fixture.h"

namespace {

using card_test::CardMachine;

TEST(CardProbe, FindsTheCardOnlyAtItsPortAndKeepsTheTestedBytes) {
  pc::Machine machine(CardMachine("240,1,1,11,5", 0x240));
  EXPECT_FALSE(GusProbe(0x220));
  EXPECT_TRUE(GusProbe(0x240));
  GusPoke(0, 0x12);
  GusPoke(1, 0x34);
  EXPECT_TRUE(GusProbe(0x240));
  EXPECT_EQ(GusPeek(0), 0x12);
  EXPECT_EQ(GusPeek(1), 0x34);
  EXPECT_EQ(GusFindCard(), 0x240);
}

TEST(CardProbe, NoCardAnywhere) {
  pc::MachineSettings settings = CardMachine();
  settings.card_installed = false;
  pc::Machine machine(settings);
  EXPECT_FALSE(GusProbe(0x220));
  EXPECT_EQ(GusFindCard(), 0);
}

TEST(CardDram, SizeInKibAsCounted) {
  struct Case {
    uint32_t installed_kib;
    uint16_t counted;
  };
  for (const Case c : {Case{256, 256}, Case{512, 512}, Case{1024, 1023}}) {
    pc::MachineSettings settings = CardMachine();
    settings.card_dram_bytes = c.installed_kib * 1024;
    pc::Machine machine(settings);
    ASSERT_TRUE(GusProbe(0x220));
    GusPoke(0, 0x77);
    GusPoke(5 * 1024, 0x66);
    EXPECT_EQ(GusDramSize(), c.counted) << c.installed_kib;
    EXPECT_EQ(GusPeek(0), 0x77) << "address 0 is put back";
    EXPECT_EQ(GusPeek(5 * 1024), 0x66) << "tested bytes are put back";
  }
}

TEST(CardDram, BrokenFirstByteMeansNoMemory) {
  pc::MachineSettings settings = CardMachine();
  settings.card_bad_dram_byte = 0;
  pc::Machine machine(settings);
  GusProbe(0x220);
  EXPECT_EQ(GusDramSize(), 0);
}

TEST(CardLatches, CodesAndCombineBits) {
  struct Case {
    uint16_t play_dma, record_dma, gf1_irq, midi_irq;
    uint8_t dma, irq;
  };
  const Case cases[] = {
      {1, 1, 11, 5, 0x41, 0x15},   // same DMA twice: combined
      {5, 5, 11, 11, 0x43, 0x45},  // same IRQ twice: combined
      {1, 3, 11, 5, 0x11, 0x15},  {7, 6, 15, 12, 0x25, 0x37},
      {6, 7, 2, 3, 0x2C, 0x19},   {0, 0, 0, 0, 0x00, 0x00},  // nothing to combine
      {2, 4, 9, 10, 0x00, 0x00},  // channels and lines without a latch code
      {0, 1, 7, 0, 0x08, 0x04},
  };
  for (const Case& c : cases) {
    const GusLatchBytes bytes = GusLatchValues(c.play_dma, c.record_dma, c.gf1_irq, c.midi_irq);
    EXPECT_EQ(bytes.dma, c.dma) << c.play_dma << "," << c.record_dma;
    EXPECT_EQ(bytes.irq, c.irq) << c.gf1_irq << "," << c.midi_irq;
  }
}

TEST(CardOpen, RefusesInterruptsAndChannelsThatDoNotExist) {
  pc::Machine machine(CardMachine());
  for (const GusConfig config : {GusConfig{0x220, 1, 1, 16, 5}, GusConfig{0x220, 1, 1, 11, 99},
                                 GusConfig{0x220, 8, 1, 11, 5}, GusConfig{0x220, 1, 300, 11, 5}}) {
    EXPECT_FALSE(GusOpen(config, 14));
  }
  EXPECT_TRUE(GusOpen(GusConfig{}, 14));
  EXPECT_FALSE(GusReset(13));
  EXPECT_FALSE(GusReset(33));
  EXPECT_TRUE(GusReset(32));
}

TEST(CardOpen, ResetFailsOnACardThatStaysInReset) {
  pc::MachineSettings settings = CardMachine();
  settings.card_fault = pc::MachineSettings::CardFault::kStuckInReset;
  pc::Machine machine(settings);
  EXPECT_TRUE(GusProbe(0x220));
  EXPECT_FALSE(GusReset(14));
  EXPECT_FALSE(GusOpen(GusConfig{}, 14));
}

// Register access as a test reads the card back.
uint16_t ReadRegister16(uint8_t number) {
  PortOut8(0x323, number);
  return PortIn16(0x324);
}

TEST(CardVoices, PositionAndStopped) {
  pc::Machine machine(CardMachine());
  ASSERT_TRUE(GusOpen(GusConfig{}, 14));
  EXPECT_TRUE(GusVoiceStopped(2)) << "reset stops every voice";
  PortOut8(0x322, 2);
  PortOut8(0x323, 0x0A);
  PortOut16(0x324, 0x1234);
  PortOut8(0x323, 0x0B);
  PortOut16(0x324, 0x5678);
  // (0x1234 * 128 + 0x56) mod 65536
  EXPECT_EQ(GusVoicePosition(2), 6742);
  // The whole address: 0x1234 << 7 | 0x5678 >> 9.
  EXPECT_EQ(GusVoiceAddress(2), 0x91A2Bu);
  // The high word's top three bits are no address bits; the low word's fraction neither.
  PortOut8(0x323, 0x0A);
  PortOut16(0x324, 0xFFFF);
  PortOut8(0x323, 0x0B);
  PortOut16(0x324, 0xFFFF);
  EXPECT_EQ(GusVoiceAddress(2), 0xFFFFFu);
  PortOut8(0x323, 0x00);
  PortOut8(0x325, 0x00);
  EXPECT_FALSE(GusVoiceStopped(2));
  EXPECT_TRUE(GusVoiceStopped(3));
  EXPECT_EQ(ReadRegister16(0x8E) & 0x1F, 13) << "14 active voices";
}

// In-service register of the second interrupt controller.
uint8_t SlaveInService() {
  PortOut8(0xA0, 0x0B);
  return PortIn8(0xA0);
}

TEST(CardInterrupts, HandlerAcknowledgesTheCardAndTheControllers) {
  pc::Machine machine(CardMachine("220,1,1,11,5"));
  GusReadConfiguration();
  ASSERT_TRUE(GusOpen(GusConfiguration(), 14));
  EXPECT_NE(GetVector(0x73), nullptr);
  EXPECT_EQ(PortIn8(0xA1) & 0x08, 0) << "IRQ 11 unmasked";
  EXPECT_EQ(PortIn8(0x21) & 0x04, 0) << "the cascade unmasked";

  // Voice 5 ends with its wavetable IRQ pending: the card raises IRQ 11.
  PortOut8(0x322, 5);
  PortOut8(0x323, 0x00);
  PortOut8(0x325, 0xA1);
  EXPECT_EQ(PortIn8(0x226), 0x00) << "acknowledged by the handler";
  EXPECT_EQ(SlaveInService(), 0x00) << "the interrupt was ended";
  PortOut8(0x323, 0x80);
  EXPECT_EQ(PortIn8(0x325) & 0x80, 0x00);

  // A second one is delivered as well.
  PortOut8(0x322, 6);
  PortOut8(0x323, 0x00);
  PortOut8(0x325, 0xA1);
  EXPECT_EQ(PortIn8(0x226), 0x00);
  EXPECT_EQ(SlaveInService(), 0x00);
}

TEST(CardInterrupts, TimerInterruptIsAcknowledged) {
  pc::Machine machine(CardMachine("220,1,1,7,7"));
  GusReadConfiguration();
  ASSERT_TRUE(GusOpen(GusConfiguration(), 14));
  EXPECT_EQ(PortIn8(0x21) & 0x80, 0) << "IRQ 7 unmasked";
  // Timer 1 with its IRQ enabled, started through the timer interface.
  PortOut8(0x323, 0x46);
  PortOut8(0x325, 0xFF);
  PortOut8(0x323, 0x45);
  PortOut8(0x325, 0x04);
  PortOut8(0x228, 0x04);
  PortOut8(0x229, 0x01);
  machine.AdvanceBy(1'000'000);
  EXPECT_EQ(PortIn8(0x226), 0x00);
  PortOut8(0x20, 0x0B);
  EXPECT_EQ(PortIn8(0x20), 0x00);
}

}  // namespace
