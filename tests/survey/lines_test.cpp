// The survey screen's lines on the virtual PC.
#include "survey/lines.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/gus.h"
#include "config/settings.h"
#include "platform/board/bios.h"
#include "platform/board/ide.h"
#include "platform/testing/harness.h"
#include "shell/cmdline.h"
#include "survey/cache.h"
#include "survey/cpu.h"
#include "survey/windows.h"
#include "tests/survey/survey_fixture.h"

namespace {

using survey_test::SurveyMachine;

// A program file dated 5 March 1997, noon.
class SurveyLinesTest : public ::testing::Test {
 protected:
  // Sets up the file whose date the Compilation Date line shows, and resets the global settings
  // and command words that an earlier test may have changed.
  void SetUp() override {
    // One file per test process: ctest runs the cases of this suite side by side.
    program_ = std::filesystem::temp_directory_path() /
               ("orbandel_survey_program_" + std::to_string(getpid()) + ".exe");
    // The stream is a temporary, closed at the end of this statement. The write has to be over
    // before utime sets the date, or it would put the current time back.
    std::ofstream(program_) << "MZ";
    std::tm noon{};
    // Years count from 1900 and months from 0, and -1 lets mktime work out daylight saving, so
    // noon holds in the host's own time zone.
    noon.tm_year = 97;
    noon.tm_mon = 2;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const utimbuf times{std::mktime(&noon), std::mktime(&noon)};
    utime(program_.c_str(), &times);
    settings.hard_disk_check = true;
    FillCommandWords({});
  }
  void TearDown() override { std::filesystem::remove(program_); }

  pc::MachineSettings Machine() {
    pc::MachineSettings machine = SurveyMachine();
    machine.program_path = program_.string();
    return machine;
  }

  // The start-up detections the survey relies on, then its lines.
  static std::vector<SurveyLine> Lines(pc::Harness& harness, const StatisticsRecord& totals) {
    // SurveyLines reads what the four detection calls stored, so they must come first and on the
    // same machine. The totals are the number of starts, the modules played and the seconds.
    std::vector<SurveyLine> lines;
    harness.Run([&] {
      DetectWindows();
      DetectDiskCache();
      DetectProcessor();
      GusReadConfiguration();
      lines = SurveyLines(totals);
      return 0;
    });
    return lines;
  }

  static std::vector<std::string> Labels(const std::vector<SurveyLine>& lines) {
    std::vector<std::string> labels;
    for (const SurveyLine& line : lines) labels.push_back(line.label);
    return labels;
  }

  std::filesystem::path program_;
};

TEST_F(SurveyLinesTest, EveryLineOnAFirstStart) {
  pc::Harness harness(Machine());
  const pc::DiskIdentity disk = pc::HostDiskIdentity("/");
  const std::array<uint16_t, 256> words = pc::IdentifyData(disk);
  // Sectors divided by 2048 are megabytes: 16383 cylinders give 16514064 sectors and 8063 MB. The
  // widening to 32 bits comes before the multiplication.
  const uint32_t megabytes = uint32_t{words[1]} * 16 * 63 / 2048;
  const std::vector<SurveyLine> lines = Lines(harness, {1, 0, 0});
  ASSERT_EQ(lines.size(), 10u);
  const std::vector<std::string> labels = {
      "Video Card",     "CPU Type",  "Soundcard Found", "Output Chip",      "Free XMS/Conv",
      "Harddisk Cache", "HDD Sizes", "Harddisk 1",      "Compilation Date", "Running Times"};
  EXPECT_EQ(Labels(lines), labels);
  EXPECT_EQ(lines[0].value, "Orbandel Virtual SVGA (2048k)");
  EXPECT_EQ(lines[1].value, "Pentium 100MHz, FPU is Built-In");
  EXPECT_EQ(lines[2].value, "Gravis UltraSound at 220h IRQ11 DMA1");
  EXPECT_EQ(lines[3].value, "44KHz, 16bits, Stereo, GF1");
  EXPECT_EQ(lines[4].value, "65,535k / 575k");  // XMS 2 counts at most 65535 KiB
  EXPECT_EQ(lines[5].value, "No cache has been installed");
  std::string grouped = std::to_string(megabytes);
  // Commas go in from the right, so an insertion does not move the places still to come: "8063"
  // gets one at 1 and becomes "8,063". The index is signed, so a number of up to three digits
  // skips the loop.
  for (int at = static_cast<int>(grouped.size()) - 3; at > 0; at -= 3) grouped.insert(at, ",");
  EXPECT_EQ(lines[6].value, grouped + " Megabytes");
  // The model depends on the host, so its trimmed text is compared as a prefix, and of the part
  // after it just the closing bracket is checked.
  EXPECT_EQ(lines[7].value.substr(0, disk.model.find_last_not_of(' ') + 1),
            disk.model.substr(0, disk.model.find_last_not_of(' ') + 1));
  EXPECT_EQ(lines[7].value.back(), ')');
  EXPECT_EQ(lines[8].value, "March 5 1997, Wednesday");
  EXPECT_EQ(lines[9].value, "1 (0 modules, 00:00)");
}

// The setting and the command word each switch the disk lines off on their own; the second half
// shows that /nohdcheck wins over a setting that is on.
TEST_F(SurveyLinesTest, WithoutTheDiskCheckTheDateMovesUp) {
  const std::vector<std::string> without_disks = {
      "Video Card",    "CPU Type",       "Soundcard Found",  "Output Chip",
      "Free XMS/Conv", "Harddisk Cache", "Compilation Date", "Running Times"};
  {
    settings.hard_disk_check = false;
    pc::Harness harness(Machine());
    EXPECT_EQ(Labels(Lines(harness, {1, 0, 0})), without_disks);
  }
  settings.hard_disk_check = true;
  FillCommandWords({"/nohdcheck"});
  pc::Harness harness(Machine());
  EXPECT_EQ(Labels(Lines(harness, {1, 0, 0})), without_disks);
}

TEST_F(SurveyLinesTest, NoHardDisks) {
  pc::MachineSettings machine = Machine();
  machine.ide_disk_installed = false;
  pc::Harness harness(machine);
  // One module takes the singular, and 3601 seconds show an hours part, 01:00:01; below an hour it
  // is left out, as with 00:00 on a first start.
  const std::vector<SurveyLine> lines = Lines(harness, {3, 1, 3601});
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[6].label, "HDD Sizes");
  EXPECT_EQ(lines[6].value, "No harddisks found");
  EXPECT_EQ(lines[7].label, "Compilation Date");
  EXPECT_EQ(lines[8].value, "3 (1 module, 01:00:01)");
}

TEST_F(SurveyLinesTest, ADiskThatDoesNotAnswerStillGetsItsLine) {
  pc::Harness harness(Machine());
  std::vector<SurveyLine> lines;
  harness.Run([&] {
    // Raises the count in the BIOS data area to 2 while one disk is there, so the survey asks a
    // disk that stays silent. Its line must remain, with the model and the bracketed text empty.
    pc::BdaWrite8(pc::bda::kHardDiskCount, 2);
    lines = HardDiskLines();
    return 0;
  });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].label, "Harddisk 2");
  EXPECT_EQ(lines[2].value, " ()");
}

TEST_F(SurveyLinesTest, OtherCardsAndAFoundCard) {
  pc::MachineSettings machine = Machine();
  // The fields used are the port first, the DMA second and the IRQ fourth, as the default
  // "220,1,1,11,5" shows with IRQ11 and DMA1. ULTRA16 being set turns the name into GUS Max.
  machine.environment["ULTRASND"] = "240,5,5,7,7";
  machine.environment["ULTRA16"] = "C:\\ULTRA16";
  machine.cpu = {pc::CpuModel::k80486, pc::FpuModel::k80387, 65, false};
  {
    pc::Harness harness(machine);
    const std::vector<SurveyLine> lines = Lines(harness, {2, 2, 61});
    EXPECT_EQ(lines[1].value, "80486DX/2 66MHz, FPU is 80487");
    EXPECT_EQ(lines[2].value, "GUS Max at 240h IRQ7 DMA5");
    EXPECT_EQ(lines.back().value, "2 (2 modules, 01:01)");
  }
  // Found by the search of the word gus: there is no ULTRASND to show.
  machine.environment["ULTRASND"] = "";
  // Emptied as well, so that the card goes back to its plain name.
  machine.environment["ULTRA16"] = "";
  machine.card_port = 0x260;
  pc::Harness harness(machine);
  std::vector<SurveyLine> lines;
  // Runs the card steps alone, in the order configuration, start-up check, text. The value must
  // show 260h, the port where the card was placed, which no variable mentions.
  harness.Run([&] {
    FillCommandWords({"/gus"});
    GusReadConfiguration();
    GusStartupCheck("");
    lines = {{"Soundcard Found", SoundcardValue()}};
    return 0;
  });
  EXPECT_EQ(lines[0].value, "Gravis UltraSound at 260h IRQ11 DMA1");
}

}  // namespace
