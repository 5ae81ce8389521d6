// ORBANDEL.STP: counted at start, at every stopped module, across runs.
#include "shell/statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/play_loop.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell_test::Bytes;
using shell_test::kMillisecond;
using shell_test::ShellTest;

// The layout the file must have: three 32-bit numbers, low byte first, twelve bytes in all. 1000
// becomes E8 03 00 00. The cast to unsigned comes before the shift, so a negative count gives its
// plain bit pattern.
Bytes Record(int32_t started, int32_t played, int32_t seconds) {
  Bytes bytes;
  for (const int32_t value : {started, played, seconds}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(value) >> (8 * i)));
  }
  return bytes;
}

// At namespace scope because the lambda that counts has no captures.
int flushes = 0;

class Statistics : public ShellTest {
 protected:
  // The base must go first: it resets shell_links, which would wipe the flush hook set here.
  void SetUp() override {
    ShellTest::SetUp();
    statistics = StatisticsRecord{};
    flushes = 0;
    shell_links.flush_disk_cache = [] { ++flushes; };
  }
};

TEST_F(Statistics, FirstStartMakesTheFile) {
  CountStart();
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(1, 0, 0));
  EXPECT_EQ(statistics.started, 1);
  EXPECT_EQ(flushes, 1);
  CountStart();
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(2, 0, 0));
  EXPECT_EQ(flushes, 2);
}

// 3.5 seconds count as 3 whole ones, so 1000 becomes 1003, and 7 modules become 8.
TEST_F(Statistics, AStartAPlayedModuleAndAQuit) {
  WriteHostFile("ORBANDEL.STP", Record(41, 7, 1000));
  CountStart();
  StartNoteMod();
  Play(3500 * kMillisecond);
  ASSERT_EQ(GetPlayingSeconds(), 3);
  StopModuleWithStatistics();
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(42, 8, 1003));
  EXPECT_EQ(statistics.played, 8);
  EXPECT_EQ(statistics.seconds, 1003);
  EXPECT_FALSE(shell.ModulePlaying);
  EXPECT_EQ(GetChannelCount(), 0);  // the module is freed
  // One flush for the start and two more for the stop.
  EXPECT_EQ(flushes, 3);
  // Nothing more when no module plays.
  StopModuleWithStatistics();
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(42, 8, 1003));
}

// StopPlaying leaves ModulePlaying set but clears the playing time, so the stop counts one module
// and adds no seconds, although 1.5 had passed.
TEST_F(Statistics, AModuleStoppedAtTheEndOfTheListStillCounts) {
  WriteHostFile("ORBANDEL.STP", Record(1, 0, 0));
  StartNoteMod();
  Play(1500 * kMillisecond);
  StopPlaying();  // the end of the list with loop OFF
  ASSERT_TRUE(shell.ModulePlaying);
  StopModuleWithStatistics();
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(1, 1, 0));
}

// Unlike CountStart and LoadStatistics, these two only update a file that is already there.
TEST_F(Statistics, PlayedTimeAndCountNeverMakeTheFile) {
  AddPlayingTime(30);
  CountPlayed();
  EXPECT_FALSE(HostFileExists("ORBANDEL.STP"));
  EXPECT_EQ(flushes, 0);
}

TEST_F(Statistics, LoadReadsOrMakesTheFile) {
  LoadStatistics();
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(0, 0, 0));
  WriteHostFile("ORBANDEL.STP", Record(5, 6, 7));
  MakeReadOnly("ORBANDEL.STP");
  LoadStatistics();
  EXPECT_EQ(statistics.started, 5);
  EXPECT_EQ(statistics.played, 6);
  EXPECT_EQ(statistics.seconds, 7);
}

// Only a writable file of exactly 12 bytes is updated; 11 and 13 lie just on either side. The
// nines show that the record in memory stays untouched too.
TEST_F(Statistics, ReadOnlyAndWrongSizedFilesAreLeftAlone) {
  const struct {
    const char* what;
    Bytes bytes;
    bool read_only;
  } cases[] = {
      {"read-only", Record(3, 4, 5), true},
      {"empty", {}, false},
      {"short", Bytes(11, 1), false},
      {"long", Bytes(13, 1), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // The previous case may have left a read-only file, which could block the next write.
    std::filesystem::remove(HostPath("ORBANDEL.STP"));
    WriteHostFile("ORBANDEL.STP", test.bytes);
    if (test.read_only) MakeReadOnly("ORBANDEL.STP");
    statistics = {9, 9, 9};
    CountStart();
    AddPlayingTime(10);
    CountPlayed();
    EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), test.bytes);
    EXPECT_EQ(statistics.started, 9);
    EXPECT_EQ(statistics.played, 9);
    EXPECT_EQ(statistics.seconds, 9);
  }
  EXPECT_EQ(flushes, 0);
  EXPECT_TRUE(harness().ConsoleOutput().empty());
}

// INT32_MAX + 1 wraps to INT32_MIN, and INT32_MAX + 2 to INT32_MIN + 1.
TEST_F(Statistics, CountsWrapAsThirtyTwoBitNumbers) {
  WriteHostFile("ORBANDEL.STP", Record(INT32_MAX, 0, INT32_MAX));
  CountStart();
  AddPlayingTime(2);
  EXPECT_EQ(ReadHostFile("ORBANDEL.STP"), Record(INT32_MIN, 0, INT32_MIN + 1));
}

// Five bytes hold only part of the twelve, so the write fails midway; the started file must go and
// the count stay at 0.
TEST_F(Statistics, AFullDiskLeavesNoHalfMadeFile) {
  ASSERT_TRUE(shell_test::WithFullDiskAt(5, CountStart));
  EXPECT_FALSE(HostFileExists("ORBANDEL.STP"));
  EXPECT_EQ(statistics.started, 0);
}

}  // namespace
