// Windows detection, the host title, long names and the disk-cache probes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/multiplex.h"
#include "platform/machine/cpu.h"
#include "platform/machine/front_end.h"
#include "platform/testing/harness.h"
#include "survey/cache.h"
#include "survey/windows.h"
#include "tests/survey/survey_fixture.h"

namespace {

using survey_test::SurveyMachine;

// Runs the Windows detection, host title, long name and disk-cache code against a virtual PC and
// checks what each reports. A test fills in machine settings, builds a harness from them, calls
// the detection routine and then reads the stored result through its accessor. Version decoding
// and version text are plain functions, tested without a machine. Results and hooks live outside
// the harness, so a test detects again after building a new machine and takes out the hook it
// installed.
TEST(WindowsDetection, NamesFromVersions) {
  struct Case {
    uint16_t version;
    bool running;
    WindowsKind kind;
    const char* name;
  };
  // The high byte is the major version and the low byte the minor in binary, so 0x030A reads as
  // 3.10. Major 4 gives one name whatever the minor: 0x045A is still "Windows 95".
  const Case cases[] = {
      {0x0000, false, WindowsKind::kNone, ""},
      {0x0300, true, WindowsKind::kWindows3, "Windows 3.0"},
      {0x030A, true, WindowsKind::kWindows3, "Windows 3.10"},
      {0x030B, true, WindowsKind::kWindows3, "Windows 3.11"},
      {0x0400, true, WindowsKind::kWindows95, "Windows 95"},
      {0x045A, true, WindowsKind::kWindows95, "Windows 95"},
      {0x0600, true, WindowsKind::kLater, "Future Windows Version"},
  };
  for (const Case& c : cases) {
    const WindowsInfo info = WindowsFromVersion(c.version);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.running, c.running) << c.version;
    EXPECT_EQ(info.kind, c.kind) << c.version;
    EXPECT_EQ(info.name, c.name) << c.version;
  }
}

TEST(WindowsDetection, OnTheVirtualPc) {
  {
    // The inner scope destroys this harness before the second one is built below.
    pc::Harness harness(SurveyMachine());
    DetectWindows();
    EXPECT_FALSE(Windows().running);
    EXPECT_EQ(WindowsVersionStrict(), 0);
  }
  pc::MachineSettings settings = SurveyMachine();
  settings.windows_version = 0x030B;
  pc::Harness harness(settings);
  DetectWindows();
  EXPECT_EQ(Windows().name, "Windows 3.11");
  EXPECT_EQ(WindowsVersion(), 0x030B);
  EXPECT_EQ(WindowsVersionStrict(), 0x030B);
}

std::string last_title;

TEST(HostTitle, ReachesTheHostCutAndEndsAtNul) {
  pc::Harness harness(SurveyMachine());
  pc::InstallHostSetTitle([](std::string_view title) { last_title = std::string(title); });
  SetHostTitle("Orbandel Player");
  EXPECT_EQ(last_title, "Orbandel Player");
  // The explicit length of 9 (4 + NUL + 4) keeps the NUL and "tail" in the string; without it the
  // constructor would stop at the NUL and the cut would go untested.
  SetHostTitle(std::string("Song\0tail", 9));
  EXPECT_EQ(last_title, "Song");
  SetHostTitle(std::string(300, 'x'));
  EXPECT_EQ(last_title, std::string(127, 'x'));
  pc::InstallHostSetTitle(nullptr);
}

TEST(LongNames, TheHostNameWithoutItsDirectory) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "orbandel_survey_long_names";
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // drive is searched.
  std::ofstream(folder / "A long module name.mod") << "x";
  pc::MachineSettings settings = SurveyMachine();
  settings.drives['D'] = folder.string();
  pc::Harness harness(settings);
  DosFindData found;
  ASSERT_EQ(DosFindFirst("D:\\*.MOD", 0, found), kDosOk);
  // The name comes from the DOS search, so the test doesn't depend on how the short name is
  // formed.
  EXPECT_EQ(LongName("D:\\" + found.name), "A long module name.mod");
  EXPECT_EQ(LongName("D:\\NOSUCH.MOD"), "");
  std::filesystem::remove_all(folder);
}

TEST(DiskCache, NoneAnswersOnPlainDos) {
  pc::Harness harness(SurveyMachine());
  const DiskCache cache = ProbeDiskCache();
  EXPECT_EQ(cache.type, DiskCacheType::kNone);
  EXPECT_EQ(cache.name, "None");
}

TEST(DiskCache, AWindows95HostIsItsOwnCache) {
  for (const auto& [version, type, name] :
       {std::tuple{uint16_t{0x0400}, DiskCacheType::kWindows95, "Windows 95 Cache"},
        std::tuple{uint16_t{0x030B}, DiskCacheType::kNone, "None"}}) {
    pc::MachineSettings settings = SurveyMachine();
    settings.windows_version = version;
    pc::Harness harness(settings);
    // DetectWindows isn't called first; the cache result must follow from the machine's version
    // alone.
    DetectDiskCache();
    EXPECT_EQ(DetectedDiskCache().type, type) << version;
    EXPECT_EQ(DetectedDiskCache().name, name) << version;
  }
}

TEST(DiskCache, VersionText) {
  // The minor number is padded to two digits, so 1 becomes "01", while 123 keeps all three.
  EXPECT_EQ(CacheVersionText(5, 1), " 5.01");
  EXPECT_EQ(CacheVersionText(4, 10), " 4.10");
  EXPECT_EQ(CacheVersionText(7, 123), " 7.123");
}

int ticks_seen = 0;
void CountingTick() { ++ticks_seen; }
void BreakHandler() {}

TEST(DiskCache, FlushPutsTheVectorsBack) {
  pc::Harness harness(SurveyMachine());
  // Both handlers go in before detection, so the checks after the flush compare against known
  // addresses.
  SetVector(0x1C, CountingTick);
  SetVector(0x1B, BreakHandler);
  DetectDiskCache();
  FlushDiskCache();
  EXPECT_EQ(GetVector(0x1C), CountingTick);
  EXPECT_EQ(GetVector(0x1B), BreakHandler);
}

}  // namespace
