// The batch add: what it loads and logs, a second run, the log's fallback to
// TEMP, the progress bar and a key that stops it.
#include "selector/batch_add.h"

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/input/keyboard.h"
#include "tests/selector/selector_fixture.h"

namespace {

using namespace std::string_literals;

std::vector<std::string>& calls = GraphicsCalls();

class BatchAddTest : public SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    calls.clear();
    InstallSelectorGraphics(RecordingGraphics());
  }
  BatchAddResult RunBatch(std::string_view directory) {
    BatchAddResult result;
    harness().Run([&] {
      result = BatchAdd(directory);
      return 0;
    });
    return result;
  }
};

TEST_F(BatchAddTest, ASecondRunFindsEveryModuleKnown) {
  WriteFile("SONGS/ONE.MOD", SmallMod("One"));
  WriteFile("SONGS/TWO.MOD", SmallMod("Two"));
  WriteText("SONGS/README.TXT", "not a module");
  const BatchAddResult first = RunBatch("C:\\SONGS\\");
  EXPECT_EQ(first.total, 2);
  EXPECT_EQ(first.done, 2);
  EXPECT_EQ(first.log_path, "C:\\PROG\\LOAD.TXT");
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"),
            "Loading ONE.MOD...Done.\r\nLoading TWO.MOD...Done.\r\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"title 6", "bar 1/2", "bar 2/2", "text"}));
  EXPECT_EQ(RecordCount(), 2u);

  calls.clear();
  const BatchAddResult second = RunBatch("C:\\SONGS\\");
  EXPECT_EQ(second.done, 2);
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"),
            "Loading ONE.MOD...Done.\r\nLoading TWO.MOD...Done.\r\n\r\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"title 6", "bar 1/2", "bar 2/2", "text"}));
  EXPECT_EQ(RecordCount(), 2u);
  ReadRecord(2);
  EXPECT_EQ(RecordBuffer.title, "Two");
}

TEST_F(BatchAddTest, AFileThatDoesNotLoadIsLoggedAndNotAdded) {
  WriteText("SONGS/BAD.MOD", "broken");
  WriteFile("SONGS/GOOD.S3M", module_writer::WriteS3m(module_writer::S3mSong()));
  MakeFolder("SONGS/DIR.MOD");
  const BatchAddResult result = RunBatch("C:\\SONGS\\");
  EXPECT_EQ(result.total, 2);
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"),
            "Loading BAD.MOD...Failed.\r\nLoading GOOD.S3M...Done.\r\n");
  EXPECT_EQ(RecordCount(), 1u);
  EXPECT_TRUE(FindRecord("GOOD.S3M"));
}

TEST_F(BatchAddTest, AFolderWithoutModulesOnlyStartsTheLogsRun) {
  WriteText("PROG/LOAD.TXT", "earlier\r\n");
  MakeFolder("EMPTY");
  const BatchAddResult result = RunBatch("C:\\EMPTY\\");
  EXPECT_EQ(result.total, 0);
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"), "earlier\r\n\r\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"title 6", "text"}));
}

TEST_F(BatchAddTest, AReadOnlyProgramFolderSendsTheLogToTemp) {
  WriteFile("SONGS/ONE.MOD", SmallMod("One"));
  WriteText("PROG/ORBANDEL.DAT", "");
  WriteText("PROG/ORBANDEL.IDX", "");
  std::filesystem::permissions(Host("PROG"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  StartDatabase();
  const BatchAddResult result = RunBatch("C:\\SONGS\\");
  EXPECT_EQ(result.log_path, "C:\\LOAD.TXT");  // TEMP is the root of C: on this machine
  EXPECT_EQ(ReadHostFile("LOAD.TXT"), "Loading ONE.MOD...Done.\r\n");
  EXPECT_FALSE(std::filesystem::exists(Host("PROG/LOAD.TXT")));
  EXPECT_EQ(RecordCount(), 1u);
}

TEST_F(BatchAddTest, AKeyStopsItAfterTheCurrentFileAndIsDropped) {
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) WriteFile("SONGS/"s + name, SmallMod(name));
  // Each add plays its module for 100 ms: a key at 150 ms ends the second one.
  harness().TypeKeyAt(150 * pc::kNanosecondsPerMillisecond, pc::HostKey::kX);
  const BatchAddResult result = RunBatch("C:\\SONGS\\");
  EXPECT_EQ(result.total, 3);
  EXPECT_EQ(result.done, 2);
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"), "Loading A.MOD...Done.\r\nLoading B.MOD...Done.\r\n");
  EXPECT_EQ(calls.back(), "text");
  bool waiting = true;
  harness().Run([&] {
    waiting = KeyAvailable();
    return 0;
  });
  EXPECT_FALSE(waiting);
}

TEST(BatchFiles, OnlyTheThreeExtensionsAsTheDirectoryGivesThem) {
  EXPECT_TRUE(IsBatchModuleFile(kDosAttrArchive, "A.MOD"));
  EXPECT_TRUE(IsBatchModuleFile(kDosAttrReadOnly | kDosAttrHidden, "A.XM"));
  EXPECT_TRUE(IsBatchModuleFile(0, "A.S3M"));
  EXPECT_FALSE(IsBatchModuleFile(0, "A.mod"));
  EXPECT_FALSE(IsBatchModuleFile(0, "A.MODX"));
  EXPECT_FALSE(IsBatchModuleFile(0, "MOD"));
  EXPECT_FALSE(IsBatchModuleFile(kDosAttrDirectory, "A.MOD"));
}

}  // namespace
