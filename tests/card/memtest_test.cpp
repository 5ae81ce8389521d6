// The card memory test: its pattern, progress, run over the emulated card's
// DRAM and the report of a faulty byte.
#include "card/memtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "card/gus.h"
#include "platform/testing/harness.h"
#include "tests/card/card_fixture.h"

namespace {

using card_test::CardMachine;

// Only the address's low byte matters, so the pattern repeats every 256 bytes: 0x11 squared is
// 0x121, which leaves 0x21, and 0x3FF03 gives 3 * 3 = 0x09.
TEST(MemoryTest, PatternIsTheLowByteOfTheSquare) {
  const std::pair<uint32_t, uint8_t> cases[] = {{0x00, 0x00},   {0x10, 0x00},  {0x11, 0x21},
                                                {0xFF, 0x01},   {0x100, 0x00}, {0x3FF03, 0x09},
                                                {0xFFFFF, 0x01}};
  for (const auto& [address, pattern] : cases) {
    EXPECT_EQ(MemoryTestPattern(address), pattern) << address;
  }
}

// The last address is the size in KiB * 1024 - 1, as in 256 * 1024 - 1 = 262143. A size of 0 is
// treated like one KiB and gives 1023.
TEST(MemoryTest, LastAddressStaysInsideInstalledMemory) {
  EXPECT_EQ(MemoryTestLastAddress(1023), 1048575u);
  EXPECT_EQ(MemoryTestLastAddress(768), 786431u);
  EXPECT_EQ(MemoryTestLastAddress(256), 262143u);
  EXPECT_EQ(MemoryTestLastAddress(0), 1023u);
}

// One progress object takes all the steps, because each step's first column is where the one
// before it ended. The table therefore has to stay in rising order of address.
TEST(MemoryTest, ProgressTextAndNewColumns) {
  MemoryTestProgress progress(800);
  const uint32_t last = 1048575;
  struct Expected {
    uint32_t address;
    const char* text;
    uint16_t first, end;
  };
  // Percentages a / last * 100, columns rounded from percent * 8.
  const Expected steps[] = {
      {0, "0.00%\r", 0, 0},         {1024, "0.10%\r", 0, 1},
      {2048, "0.20%\r", 1, 2},      {3072, "0.29%\r", 2, 2},  // 2.34 rounds to the same column
      {524288, "50.00%\r", 2, 400}, {1047552, "99.90%\r", 400, 799},
  };
  for (const Expected& step : steps) {
    const MemoryTestProgress::Step got = progress.At(step.address, last);
    EXPECT_EQ(got.text, step.text) << step.address;
    EXPECT_EQ(got.end_column - got.first_column, step.end - step.first) << step.address;
    // For a step without new columns only the zero width is checked; where such an empty range
    // lies does not matter to the bar.
    if (step.end != step.first) {
      EXPECT_EQ(got.first_column, step.first) << step.address;
      EXPECT_EQ(got.end_column, step.end) << step.address;
    }
  }
}

// Keeps the column ranges the test asks to invert.
class RecordingBar : public MemoryTestBar {
 public:
  // As wide as the survey screen, so that one per cent is 8 columns.
  uint16_t ScreenWidth() const override { return 800; }
  void InvertColumns(uint16_t first, uint16_t end) override { ranges.emplace_back(first, end); }
  std::vector<std::pair<uint16_t, uint16_t>> ranges;
};

// What one run leaves behind: the first faulty address or nothing, the inverted ranges and the
// console text.
struct TestRun {
  std::optional<uint32_t> failed;
  RecordingBar bar;
  std::string console;
};

// Runs the memory test on a virtual PC with these settings. The card is probed at 220h first, so
// settings with another port do not suit this helper. The console is read once the program has
// ended.
TestRun RunOn(const pc::MachineSettings& settings) {
  pc::Harness harness(settings);
  TestRun run;
  harness.Run([&] {
    GusProbe(0x220);
    run.failed = RunMemoryTest(run.bar);
    return 0;
  });
  run.console = harness.ConsoleOutput();
  return run;
}

// Each range must start exactly where the last one ended. A gap would leave columns unmarked, and
// an overlap would invert columns back to the background. Both sizes are run because the end of
// the bar depends on the size.
TEST(MemoryTest, HealthyCardsPassAndTheBarGrowsWithoutGapsOrOverlaps) {
  for (const uint32_t kib : {256u, 1024u}) {
    pc::MachineSettings settings = CardMachine();
    settings.card_dram_bytes = kib * 1024;
    const TestRun run = RunOn(settings);
    EXPECT_EQ(run.failed, std::nullopt) << kib;
    ASSERT_FALSE(run.bar.ranges.empty());
    uint16_t covered = 0;
    for (const auto& [first, end] : run.bar.ranges) {
      EXPECT_EQ(first, covered) << kib;
      EXPECT_GT(end, first) << kib;
      covered = end;
    }
    // The last KiB starts just under 100 %: 1023/1024 and 255/256 of 800 columns.
    EXPECT_EQ(covered, kib == 1024 ? 799 : 797) << kib;
    EXPECT_EQ(run.console.substr(0, 6), "0.00%\r") << kib;
  }
}

// One bad byte in the middle of the memory must be reported with its exact address, not just its
// kilobyte.
TEST(MemoryTest, FaultyByteIsTheFirstFailure) {
  pc::MachineSettings settings = CardMachine();
  settings.card_bad_dram_byte = 0x12345;
  const TestRun run = RunOn(settings);
  EXPECT_EQ(run.failed, 0x12345u);
  // The percentage was shown up to the kilobyte holding it: 0x12000 / 1048575.
  EXPECT_NE(run.console.find("7.03%\r"), std::string::npos);
  // The next kilobyte, 0x12400, would show 74752 / 1048575 = 7.13%. Its absence proves that the
  // test stopped at the fault.
  EXPECT_EQ(run.console.find("7.13%\r"), std::string::npos);
}

// ShowMemoryError ends the program itself with exit code 0. The return of 1 is there to tell the
// two apart: had the call come back, the end would not be kExited and the code would be 1.
TEST(MemoryTest, ErrorReportOnScreenAndExit) {
  pc::Harness harness(CardMachine());
  const pc::Harness::Result result = harness.Run([] {
    ShowMemoryError(0x12345, "");
    return 1;
  });
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  EXPECT_EQ(result.exit_code, 0);
  // The location is given in decimal and then as eight hex digits: 74565 is 0x12345. The empty
  // Windows name selects the closing paragraph about other multitasking systems.
  const std::vector<std::string> expected = {
      "Orbandel Player - Gravis UltraSound memory test",
      "",
      "Warning! An error found in the Gravis UltraSound DRAM!",
      "Location: 74565 00012345",
      "",
      "Please check if the RAM is correctly put into the GUS's slot.",
      "If it is good, please run this test again. If it still shows an",
      "error, please consult the hardware dealer where you have bought the",
      "Gravis UltraSound and the RAM.",
      "",
      "Though Windows is not installed, if there are any multitasking operating",
      "systems (such as OS/2) installed, a driver for Gravis UltraSound may lock the",
      "Gravis DRAM and no program will be able to write/read from it under DOS shell.",
      "Please run this test from MS-DOS.",
      "",
  };
  for (size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(harness.TextRow(static_cast<int>(row)), expected[row]) << row;
  }
  EXPECT_EQ(harness.TextAttribute(2, 0), 0x07);
  // A picture is saved only when the variable names a folder; the checks do not depend on it.
  if (const char* folder = std::getenv("ORBANDEL_SCREENSHOTS")) {
    harness.SaveScreenshot(std::string(folder) + "/card-memory-error.png");
  }
}

// With a Windows name the closing paragraph changes and carries that name. The address 262144 is
// 0x40000, the first byte past 256 KiB, and shows the padding with zeros.
TEST(MemoryTest, ErrorReportUnderWindows) {
  const std::vector<std::string> lines = MemoryErrorReport(262144, "Windows 95");
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[3], "Location: 262144 00040000");
  EXPECT_EQ(lines[10], "Warning! Windows 95 is installed. If there is an UltraSound");
  EXPECT_EQ(lines[11], "driver installed under Windows, it may lock the Gravis DRAM and no");
  EXPECT_EQ(lines[12], "program will be able to write/read from it under DOS shell.");
  EXPECT_EQ(lines[13],
            "Please run this program from DOS (select Start MS-DOS at the Startup menu)");
}

}  // namespace
