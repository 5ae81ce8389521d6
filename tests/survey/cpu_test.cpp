// Processor and coprocessor detection through the machine's processor
// setting, the clock arithmetic and bands, and the processor check.
#include "survey/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/harness.h"
#include "shell/cmdline.h"
#include "tests/survey/survey_fixture.h"

namespace {

using survey_test::SurveyMachine;

// Runs detection on a fresh machine for each row, since the processor is fixed when the harness is
// built, and reads the stored result through Processor() afterwards.
TEST(ProcessorDetection, TableThroughTheProcessorSetting) {
  struct Case {
    const char* setting;
    uint16_t windows;
    const char* name;
    uint8_t processor_class;
    // Stays 0 up to the 80486SX; from the 80486DX on it is the nominal clock, which is why the
    // setting 65 is expected as 66.
    uint16_t clock_mhz;
    const char* coprocessor;
  };
  const Case cases[] = {
      {"8088", 0, "8088", 1, 0, "None"},
      {"8086,8087", 0, "8086", 1, 0, "8087"},
      {"v20", 0, "V20", 1, 0, "None"},
      {"v30,8087", 0, "V30", 1, 0, "8087"},
      {"80188", 0, "80188", 2, 0, "None"},
      {"80186", 0, "80186", 2, 0, "None"},
      {"286", 0, "80286", 3, 0, "None"},
      {"286,287", 0, "80286", 3, 0, "80287"},
      {"286,387", 0, "80286", 3, 0, "80287XL"},
      {"386,33", 0, "80386", 4, 0, "None"},
      {"386,40,387", 0, "80386", 4, 0, "80387"},
      {"386,25,287", 0, "80386", 4, 0, "80287"},
      {"486sx,33", 0, "80486SX", 5, 0, "None"},
      {"486,33", 0, "80486DX", 5, 33, "80487"},
      {"486,65", 0, "80486DX/2", 5, 66, "80487"},
      {"486,50", 0, "80486DX/2", 5, 50, "80487"},
      {"486,100", 0, "80486DX/4", 5, 100, "80487"},
      {"pentium,100", 0, "Pentium", 6, 100, "Built-In"},
      {"pentium,60,fdiv", 0, "Pentium (old)", 6, 60, "Built-In"},
      {"pentium,90", 0x030B, "80486DX/4", 5, 90, "80487"},  // no Pentium test under Windows
      {"unknown", 0, "Unknown", 255, 0, "None"},
      {"386,unknown", 0, "80386", 4, 0, "Unknown"},
  };
  for (const Case& c : cases) {
    pc::MachineSettings settings = SurveyMachine(c.setting);
    settings.windows_version = c.windows;
    pc::Harness harness(settings);
    harness.Run([] {
      DetectProcessor();
      return 0;
    });
    const ProcessorInfo& info = Processor();
    EXPECT_EQ(info.name, c.name) << c.setting;
    EXPECT_EQ(info.processor_class, c.processor_class) << c.setting;
    EXPECT_EQ(info.clock_mhz, c.clock_mhz) << c.setting;
    EXPECT_EQ(info.coprocessor, c.coprocessor) << c.setting;
    // Protected mode is expected when Windows runs on class 3 or higher; with windows at 0 it must
    // be false whatever the chip.
    EXPECT_EQ(info.protected_mode, c.windows != 0 && c.processor_class >= 3) << c.setting;
  }
}

TEST(ProcessorDetection, ClockFromTicks) {
  // R = round(C * 18.20648193), MHz = R * 119318 div T div 100000.
  struct Case {
    uint8_t processor_class;
    uint32_t ticks;
    uint16_t mhz;
  };
  // C depends on the class. R = 765 fits the class 5 rows: 765 * 119318 = 91278270, div 14 is
  // 6519876, div 100000 is 65. With 65536 ticks the first quotient is 1392, which ends as 0. Zero
  // ticks must give 0 and not reach the division.
  const Case cases[] = {
      {5, 14, 65}, {5, 13, 70}, {5, 9, 101}, {5, 27, 33}, {5, 65536, 0},
      {4, 67, 33}, {3, 45, 12}, {1, 716, 5}, {2, 716, 5}, {5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockFromTicks(c.processor_class, c.ticks), c.mhz)
        << int{c.processor_class} << " " << c.ticks;
  }
}

TEST(ProcessorDetection, ClockBands) {
  // The pairs sit on both edges of the bands: 23 to 27 becomes 25, 62 to 70 becomes 66, 187 to 210
  // becomes 200. Values in the gaps, such as 44, 61, 75 and 109, come back as measured. From 76 to
  // 105 and from 110 to 210 the bands touch, so there one wrong edge moves a clock into its
  // neighbour.
  const std::pair<uint16_t, uint16_t> cases[] = {
      {0, 0},     {22, 22},   {23, 25},   {27, 25},   {28, 28},   {31, 33},   {35, 33},
      {36, 36},   {38, 40},   {42, 40},   {44, 44},   {45, 45},   {46, 50},   {54, 50},
      {61, 61},   {62, 66},   {65, 66},   {70, 66},   {75, 75},   {76, 80},   {84, 80},
      {85, 90},   {94, 90},   {95, 100},  {105, 100}, {109, 109}, {110, 120}, {124, 120},
      {125, 133}, {137, 133}, {138, 150}, {155, 150}, {156, 166}, {175, 166}, {176, 180},
      {186, 180}, {187, 200}, {210, 200}, {211, 211},
  };
  for (const auto& [measured, nominal] : cases) {
    EXPECT_EQ(NominalClock(measured), nominal) << measured;
  }
}

// The name changes at 45 and at 80 MHz, each tested with the value just below. This agrees with
// the detection table, where 33, 50 and 100 MHz give DX, DX/2 and DX/4.
TEST(ProcessorDetection, Names486) {
  EXPECT_EQ(Name486(false, 0), "80486SX");
  EXPECT_EQ(Name486(true, 44), "80486DX");
  EXPECT_EQ(Name486(true, 45), "80486DX/2");
  EXPECT_EQ(Name486(true, 79), "80486DX/2");
  EXPECT_EQ(Name486(true, 80), "80486DX/4");
}

TEST(ProcessorCheck, An80286IsRefusedUnlessTheWord386IsGiven) {
  pc::Harness harness(SurveyMachine("286,12"));
  // CheckProcessor ends the program here, so the return value 1 is not reached and the result is
  // an exit with code 0.
  const pc::Harness::Result refused = harness.Run([] {
    FillCommandWords({"/nodma"});
    DetectProcessor();
    CheckProcessor();
    return 1;
  });
  EXPECT_EQ(refused.end, pc::Harness::End::kExited);
  EXPECT_EQ(refused.exit_code, 0);
  const char* expected[] = {
      "Orbandel Player - processor check",
      "",
      "Sorry, but you have only a 80286 CPU, and this program requires a 386 CPU",
      "due to the 32-bit instructions. If you want to start the program anyway, use",
      "the /386 parameter, but the 386 instructions will lock the computer up.",
      "Use at your own risk!",
      "",
  };
  // The message starts at the top row of the screen, so row numbers and array indexes agree.
  for (int row = 0; row < 7; ++row) EXPECT_EQ(harness.TextRow(row), expected[row]) << row;
  // The picture is an extra for people: without the environment variable the test runs the same
  // checks and writes no file.
  if (const char* folder = std::getenv("ORBANDEL_SCREENSHOTS")) {
    harness.SaveScreenshot(std::string(folder) + "/survey-processor-check.png");
  }

  // Detection is not repeated: the check works on the 80286 found in the first run. The word is
  // given with a dash here, although the message shows a slash, so both forms of the switch must
  // be accepted.
  const pc::Harness::Result allowed = harness.Run([] {
    FillCommandWords({"-386"});
    CheckProcessor();
    return 1;
  });
  EXPECT_EQ(allowed.end, pc::Harness::End::kReturned);
}

// Class 4 meets the requirement, and an unrecognised chip, class 255, gets the benefit of the
// doubt instead of being refused.
TEST(ProcessorCheck, A386AndAnUnknownChipGoOn) {
  for (const char* setting : {"386", "unknown"}) {
    pc::Harness harness(SurveyMachine(setting));
    const pc::Harness::Result result = harness.Run([] {
      // Empties the command words, since a 386 word left from an earlier run would let the check
      // pass for the wrong reason.
      FillCommandWords({});
      DetectProcessor();
      CheckProcessor();
      return 1;
    });
    EXPECT_EQ(result.end, pc::Harness::End::kReturned) << setting;
  }
}

}  // namespace
