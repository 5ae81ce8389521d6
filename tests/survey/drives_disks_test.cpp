// Drive types and the IDE IDENTIFY reading on the virtual PC.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/board/bios.h"
#include "platform/board/ide.h"
#include "platform/input/keyboard.h"
#include "platform/testing/harness.h"
#include "survey/disks.h"
#include "survey/drives.h"
#include "tests/survey/survey_fixture.h"

namespace {

using survey_test::SurveyMachine;

// Drive numbers count from 1 for A:, so 3 is C:, 4 is D: and 17 is Q:, which has no folder here. 0
// stands for the current drive.
TEST(DriveTypes, HostFoldersAreHardDisksAndMissingLettersUnknown) {
  pc::MachineSettings settings = SurveyMachine();
  // An existing host folder is enough to make the letter a drive of the virtual PC.
  settings.drives['D'] = std::filesystem::temp_directory_path().string();
  pc::Harness harness(settings);
  EXPECT_EQ(GetDriveType(3), DriveType::kHardDisk);
  EXPECT_EQ(GetDriveType(4), DriveType::kHardDisk);
  EXPECT_EQ(GetDriveType(0), DriveType::kHardDisk) << "the current drive, C:";
  EXPECT_EQ(DriveTypeName(3), "Hard Disk");
  EXPECT_EQ(GetDriveType(17), DriveType::kUnknown);
  EXPECT_EQ(DriveTypeName(17), "Unknown");
}

// Four words from 27 on give two spaces, "Orb ", then the bytes 0x00 and 0xFF. Spaces on both
// sides and the two non-text bytes must go, leaving "Orb"; the second call reads a single word.
TEST(Identify, TextIsHighByteThenLowByteTrimmed) {
  std::array<uint16_t, 256> words{};
  words[27] = 0x2020;
  words[28] = 0x4F72;  // "Or"
  words[29] = 0x6220;  // "b "
  words[30] = 0x00FF;
  EXPECT_EQ(IdentifyText(words, 27, 4), "Orb");
  EXPECT_EQ(IdentifyText(words, 28, 1), "Or");
}

// What the machine's disk says about itself, read back independently.
std::string Trimmed(std::string text) {
  // Strips trailing spaces alone; a text of nothing but spaces becomes empty.
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

TEST(Identify, TheMachinesDisk) {
  pc::Harness harness(SurveyMachine());
  // The expected values are built straight from the host's disk identity, while IdentifyDisk has
  // to read them through the virtual PC; word 1 holds the cylinders.
  const pc::DiskIdentity host = pc::HostDiskIdentity("/");
  const std::array<uint16_t, 256> words = pc::IdentifyData(host);
  EXPECT_EQ(BiosHardDiskCount(), 1);
  const IdentifiedDisk disk = IdentifyDisk(1);
  EXPECT_EQ(disk.cylinders, words[1]);
  EXPECT_EQ(disk.heads, 16);
  EXPECT_EQ(disk.sectors_per_track, 63);
  EXPECT_EQ(disk.model, Trimmed(host.model));
  EXPECT_EQ(disk.firmware, Trimmed(host.firmware));
}

// The second disk does not exist, so its words read as 0xFFFF. That value shows up in the
// cylinders, while the model text trims down to nothing.
TEST(Identify, ADiskThatNeverAnswersIsReadAfterTheWait) {
  pc::Harness harness(SurveyMachine());
  const pc::MachineTime start = harness.machine().clock().Now();
  const IdentifiedDisk absent = IdentifyDisk(2);
  const pc::MachineTime waited = harness.machine().clock().Now() - start;
  EXPECT_EQ(absent.cylinders, 0xFFFF);
  EXPECT_EQ(absent.model, "");
  // 50000 polls, the keyboard asked every 256th, each ask an idle millisecond.
  EXPECT_GE(waited, 150 * pc::kNanosecondsPerMillisecond);
  EXPECT_LT(waited, 250 * pc::kNanosecondsPerMillisecond);
}

// The wait must look at the keyboard without taking the key, or the keystroke would be lost to the
// code that runs next.
TEST(Identify, AWaitingKeyCutsTheWaitShortAndStays) {
  pc::Harness harness(SurveyMachine());
  pc::KeyboardTypeKeystroke(0x1C0D);
  const pc::MachineTime start = harness.machine().clock().Now();
  IdentifyDisk(2);
  EXPECT_LT(harness.machine().clock().Now() - start, 2 * pc::kNanosecondsPerMillisecond);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 0x1C0D);
}

TEST(Identify, NoIdeDiskNoCount) {
  pc::MachineSettings settings = SurveyMachine();
  settings.ide_disk_installed = false;
  pc::Harness harness(settings);
  EXPECT_EQ(BiosHardDiskCount(), 0);
}

}  // namespace
