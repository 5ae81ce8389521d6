// The channel meters, worked out from the meter clock, against a model that
// counts them down one interrupt at a time as the meters are described: a
// period timer that runs to 96 and starts again, a level that falls one step
// whenever the timer reaches a multiple of 16, and a trigger mark that the
// end of a period clears.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "engine/song.h"

namespace engine {
namespace {

struct CountedMeter {
  uint8_t level = 0;
  uint8_t timer = 0;
  uint8_t triggered = 0;

  void Interrupt() {
    const uint8_t next = static_cast<uint8_t>(timer + 1);
    if (next % 16 == 0 && level > 0) --level;
    timer = next >= 96 ? 0 : next;
    if (next >= 96) triggered = 0;
  }
};

TEST(Meters, WorkedOutFromTheClockTheyMatchOneCountedAtEveryInterrupt) {
  std::mt19937 random(1234);
  for (int run = 0; run < 200; ++run) {
    ChannelState channel;
    CountedMeter counted;
    uint32_t clock = 0;
    for (int step = 0; step < 400; ++step) {
      switch (random() % 8) {
        case 0:
          StartMeterPeriod(channel, clock);
          counted.timer = 0;
          counted.triggered = 1;
          break;
        case 1: {
          const auto level = static_cast<uint8_t>(random() % 65);
          SetMeterLevel(channel, level, clock);
          counted.level = level;
          break;
        }
        case 2:
          channel.triggered = 0;
          counted.triggered = 0;
          break;
        default: {
          // A run of interrupts, sometimes longer than a period.
          const uint32_t interrupts = random() % 3 == 0 ? random() % 300 : random() % 20;
          for (uint32_t i = 0; i < interrupts; ++i) counted.Interrupt();
          clock += interrupts;
          break;
        }
      }
      ASSERT_EQ(MeterLevel(channel, clock), counted.level) << "run " << run << " step " << step;
      ASSERT_EQ(MeterTriggered(channel, clock), counted.triggered)
          << "run " << run << " step " << step;
    }
  }
}

TEST(Meters, ALevelFallsEverySixteenInterruptsOfItsPeriod) {
  ChannelState channel;
  StartMeterPeriod(channel, 1000);
  SetMeterLevel(channel, 3, 1005);
  const struct {
    uint32_t clock;
    uint8_t level;
    uint8_t triggered;
  } kCases[] = {
      {1005, 3, 1}, {1015, 3, 1}, {1016, 2, 1}, {1031, 2, 1},
      {1032, 1, 1}, {1048, 0, 1}, {1095, 0, 1}, {1096, 0, 0},
  };
  for (const auto& expected : kCases) {
    EXPECT_EQ(MeterLevel(channel, expected.clock), expected.level) << expected.clock;
    EXPECT_EQ(MeterTriggered(channel, expected.clock), expected.triggered) << expected.clock;
  }
}

}  // namespace
}  // namespace engine
