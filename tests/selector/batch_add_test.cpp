// The batch add: what it loads and logs, a second run, the log's fallback to
// TEMP, the progress bar and a key that stops it.
#include "selector/batch_add.h"

#include <gtest/gtest.h>

#include "graphics/title.h"
#include "platform/dos/dos.h"
#include "platform/input/keyboard.h"
#include "tests/selector/selector_fixture.h"

namespace {

using namespace std::string_literals;

class BatchAddTest : public SelectorTest {
 protected:
  // The title screen with a strip, drawn afresh, as the batch add should show it.
  ScreenPixels TitleWithStrip(uint8_t strip_item) {
    harness().Run([&] {
      TitleScreen(true, strip_item);
      return 0;
    });
    return CaptureScreen(harness());
  }
  // Back on the selector's 50-row text screen.
  bool OnTextScreen() const { return harness_->Frame().width != 640 && harness_->TextRows() == 50; }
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
  // Each new module plays for 100 ms: the screen halfway through each.
  const pc::MachineTime start = harness().machine().clock().Now();
  std::vector<ScreenPixels> during;
  {
    ScreensAt screens(
        harness(),
        {start + 50 * pc::kNanosecondsPerMillisecond, start + 150 * pc::kNanosecondsPerMillisecond},
        {"batch-add-first-module", "batch-add-second-module"});
    const BatchAddResult first = RunBatch("C:\\SONGS\\");
    EXPECT_EQ(first.total, 2);
    EXPECT_EQ(first.done, 2);
    EXPECT_EQ(first.log_path, "C:\\PROG\\LOAD.TXT");
    during = screens.screens;
  }
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"),
            "Loading ONE.MOD...Done.\r\nLoading TWO.MOD...Done.\r\n");
  EXPECT_EQ(RecordCount(), 2u);
  EXPECT_TRUE(OnTextScreen());
  EXPECT_EQ(TitleProgressShown(), 100.0);
  // The title with the batch strip and an empty bar, then the bar at 1 of 2.
  ASSERT_FALSE(during[0].empty());
  ASSERT_FALSE(during[1].empty());
  EXPECT_EQ(during[0], TitleWithStrip(kTitleStripBatchAdd));
  EXPECT_NE(during[0], TitleWithStrip(kTitleStripReading));
  EXPECT_EQ(InvertedStripColumns(during[0], during[1]), 320);

  // Known modules still count, and the bar fills again (from the 0 of the
  // title screens drawn above) without playing anything.
  const BatchAddResult second = RunBatch("C:\\SONGS\\");
  EXPECT_EQ(second.done, 2);
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"),
            "Loading ONE.MOD...Done.\r\nLoading TWO.MOD...Done.\r\n\r\n");
  EXPECT_EQ(TitleProgressShown(), 100.0);
  EXPECT_TRUE(OnTextScreen());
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
  // A full bar from before: the title screen starts it again at 0.
  harness().Run([] {
    TitleScreen(true, kTitleStripReading);
    TitleProgress(1, 1);
    return 0;
  });
  const BatchAddResult result = RunBatch("C:\\EMPTY\\");
  EXPECT_EQ(result.total, 0);
  EXPECT_EQ(ReadHostFile("PROG/LOAD.TXT"), "earlier\r\n\r\n");
  EXPECT_EQ(TitleProgressShown(), 0.0);
  EXPECT_TRUE(OnTextScreen());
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
  EXPECT_TRUE(OnTextScreen());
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
