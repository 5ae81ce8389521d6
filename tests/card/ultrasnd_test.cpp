// ULTRASND as the card unit reads it, and the names the card variables choose.
#include <gtest/gtest.h>

#include <string>

#include "card/gus.h"
#include "platform/machine/machine.h"
#include "tests/card/card_fixture.h"

namespace {

// The port's digits are taken as hexadecimal, yet only 0 to 9 count as digits: 220 gives 0x220,
// while 2A0 stops at the A, leaves port 0x002 and fails. A failing row still shows what was read
// before the fault, with the defaults in the other fields.
TEST(Ultrasnd, ParsingTable) {
  struct Case {
    const char* text;
    bool complete;
    GusConfig fields;  // as far as they were read; the defaults after
  };
  const Case cases[] = {
      {"220,1,1,11,5", true, {0x220, 1, 1, 11, 5}},
      {"$220, 1, 1, 11, 5", true, {0x220, 1, 1, 11, 5}},
      {"240,5,5,11,7", true, {0x240, 5, 5, 11, 7}},
      {" ,$260,7,6,15,12,junk", true, {0x260, 7, 6, 15, 12}},
      {"9999,1,1,99,5", true, {0x9999, 1, 1, 99, 5}},
      {"220,00000000005,1,11,5", true, {0x220, 0, 1, 11, 5}},  // only ten digits count
      {"220,1,1,11", false, {0x220, 1, 1, 11, 5}},
      {"2A0", false, {0x002, 1, 1, 11, 5}},
      {"2A0,1,1,11,5", false, {0x002, 1, 1, 11, 5}},
      {"220,1,x,11,5", false, {0x220, 1, 1, 11, 5}},
      {"220,70000,1,11,5", false, {0x220, 1, 1, 11, 5}},
      {"220;1;1;11;5", false, {0x220, 1, 1, 11, 5}},
      {"GUS", false, {0x220, 1, 1, 11, 5}},
      {"", false, {0x220, 1, 1, 11, 5}},
      {"$", false, {0x220, 1, 1, 11, 5}},
      {"220,", false, {0x220, 1, 1, 11, 5}},
  };
  for (const Case& c : cases) {
    GusConfig config;
    // No row expects 0x1234, so a port of 0x220 after the empty text shows that the parser itself
    // puts the default there.
    config.port = 0x1234;
    EXPECT_EQ(ParseUltrasnd(c.text, config), c.complete) << c.text;
    EXPECT_EQ(config.port, c.fields.port) << c.text;
    EXPECT_EQ(config.play_dma, c.fields.play_dma) << c.text;
    EXPECT_EQ(config.record_dma, c.fields.record_dma) << c.text;
    EXPECT_EQ(config.gf1_irq, c.fields.gf1_irq) << c.text;
    EXPECT_EQ(config.midi_irq, c.fields.midi_irq) << c.text;
  }
}

TEST(Ultrasnd, ReadFromTheEnvironmentAtStartUp) {
  {
    pc::Machine machine(card_test::CardMachine("240,5,3,7,9"));
    GusReadConfiguration();
    EXPECT_TRUE(GusConfigurationRead());
    EXPECT_EQ(GusConfiguration().port, 0x240);
    EXPECT_EQ(GusConfiguration().record_dma, 3);
    EXPECT_EQ(GusConfiguration().midi_irq, 9);
  }
  // This string repeats port 240 and play DMA 5 from the first machine, so 0x220 and 1 below show
  // that a failed reading brings back the defaults, not the earlier configuration.
  pc::Machine machine(card_test::CardMachine("240,5"));
  GusReadConfiguration();
  EXPECT_FALSE(GusConfigurationRead());
  EXPECT_EQ(GusConfiguration().port, 0x220) << "a partial reading is not kept";
  EXPECT_EQ(GusConfiguration().play_dma, 1);
}

// INTERWAVE takes precedence: the last row sets both variables and expects the same names as
// INTERWAVE alone. ULTRA16 changes the card name but neither the chip nor the tool.
TEST(CardNames, FollowInterwaveAndUltra16) {
  struct Case {
    const char* interwave;
    const char* ultra16;
    const char* card;
    const char* chip;
    const char* tool;
  };
  const Case cases[] = {
      {"", "", "Gravis UltraSound", "GF1", "ULTRINIT"},
      {"", "C:\\ULTRA16", "GUS Max", "GF1", "ULTRINIT"},
      {"C:\\IW", "", "GUS Plug&Play", "InterWave", "IWINIT"},
      {"C:\\IW", "C:\\ULTRA16", "GUS Plug&Play", "InterWave", "IWINIT"},
  };
  for (const Case& c : cases) {
    pc::MachineSettings settings = card_test::CardMachine();
    settings.environment["INTERWAVE"] = c.interwave;
    settings.environment["ULTRA16"] = c.ultra16;
    pc::Machine machine(settings);
    EXPECT_EQ(GusCardName(), c.card);
    EXPECT_EQ(GusChipName(), c.chip);
    EXPECT_EQ(GusSetupToolName(), c.tool);
  }
  // The last row's machine is gone by now, so the width is expected without one.
  EXPECT_EQ(GusSampleWidth(), 16);
}

}  // namespace
