// The module selector: known modules with their database facts, unknown
// ones with their header titles, the title screen on the first read, the
// selector kept between calls.
#include "selector/module_selector.h"

#include <gtest/gtest.h>

#include "graphics/title.h"
#include "selector/probe.h"
#include "tests/selector/selector_fixture.h"

namespace {

// Types keys at the module selector on a stepped machine and compares what it returns, lists and
// draws. Choose queues the keys before the run, so the selector finds them waiting, and Lines then
// reads the entries out of the selector that is kept between calls. Lines therefore needs an
// earlier Choose with no CloseModuleSelector in between. The test of the title screen builds its
// own TLoadFile instead, so that it can wrap the reading hooks.
class ModuleSelectorTest : public SelectorTest {
 protected:
  std::string Choose(bool create_new, std::string_view keys = "\x1b") {
    harness().TypeText(keys);
    std::string chosen;
    harness().Run([&] {
      chosen = ChooseModule(create_new);
      return 0;
    });
    return chosen;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    TLoadFile& files = *ModuleSelector();
    for (uint32_t i = 1; i <= files.count(); ++i) {
      // GetEntry loads entry i, counted from 1, into files.entry, so its text is copied out before
      // the next call replaces it.
      files.GetEntry(i);
      lines.push_back(files.entry.name + "|" + files.entry.display_line);
    }
    return lines;
  }
};

TEST_F(ModuleSelectorTest, KnownModulesShowTheirFactsAndOthersTheirHeaders) {
  ModuleRecord known = Record("KNOWN.MOD", "Known Title", "Known Author", 185);
  known.info.channels = 8;
  known.info.file_size = 40000;
  WriteDatabase({known});
  WriteFile("MUSIC/KNOWN.MOD", SmallMod("file title"));
  WriteFile("MUSIC/NEW.MOD", SmallMod("New In Header"));
  WriteText("MUSIC/OTHER.TXT", "x");
  SelectorStartDirectory = "C:\\MUSIC";
  harness().Run([] {
    TitleScreen(true, kTitleStripReading);
    return 0;
  });
  EXPECT_EQ(Choose(true), "..");
  EXPECT_EQ(ModuleSelector()->last_key(), kKeyEscape);
  // The read went through the title screen's bar, and the list is on text.
  EXPECT_EQ(TitleProgressShown(), 100.0);
  EXPECT_EQ(harness().TextRows(), 50);
  // The title is padded to 46 columns, the width that title, author and channels take in a known
  // module's line, so both sizes stand in the same columns.
  const std::string new_size =
      PadLeft(std::to_string(SmallMod("New In Header").size() / 1024), 4) + "k";
  // The record's 185 seconds show as 3:05 and its 40000 bytes as 39k, since 40000 / 1024 is 39.06.
  // The text file is filtered out.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "..|<Directory>",
                         "KNOWN.MOD|Known Title                 Known Author    8   39k  3:05",
                         "NEW.MOD|" + PadRight("New In Header", 46) + new_size,
                         "C:|Hard Disk",
                     }));
  uint8_t red = 0, green = 0, blue = 0;
  harness().Palette(58, red, green, blue);
  EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{0, 40, 40}));
  harness().Palette(59, red, green, blue);
  EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{0, 60, 60}));
  EXPECT_EQ(Attribute(4, 18), 10);  // NEW.MOD in the MOD colour
}

TEST_F(ModuleSelectorTest, TheTitleScreenShowsOnlyWhileTheFirstReadRuns) {
  WriteFile("A.MOD", SmallMod("a"));
  MakeFolder("SUB");
  // The reading hooks, each followed by a look at the screen.
  std::vector<std::string> calls;
  std::vector<ScreenPixels> screens;
  ScreenPixels reference;
  harness().TypeText("s\r\r\x1b");  // read the root, into SUB, back out
  harness().Run([&] {
    TitleScreen(true, kTitleStripReading);
    reference = CaptureScreen(harness());
    TLoadFile files("C:\\");
    files.SetFilter(ModuleFilter);
    files.SetDescriber(DescribeModule);
    InstallTitleScreenHooks(files);
    auto look = [&](const std::string& call) {
      calls.push_back(call);
      screens.push_back(CaptureScreen(harness()));
    };
    // The init capture copies the installed hook before the assignment replaces it; a reference to
    // files.before_read would make the new hook call itself. InstallTitleScreenHooks must
    // therefore run before the wrapping.
    files.before_read = [&, hook = files.before_read] {
      hook();
      look("title");
    };
    files.progress = [&, hook = files.progress](double added, double matched) {
      hook(added, matched);
      look("bar " + std::to_string(int(added)) + "/" + std::to_string(int(matched)));
    };
    files.after_read = [&, hook = files.after_read] {
      hook();
      look("text");
    };
    files.Choose(true, kModuleSelectorExitKeys);
    return 0;
  });
  // After each name of the root: A.MOD, PROG and SUB; nothing for SUB.
  EXPECT_EQ(calls, (std::vector<std::string>{"title", "bar 1/1", "bar 1/1", "bar 1/1", "text"}));
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(screens[0], reference);
  // The first report already inverts all 640 columns of the strip, so the second one leaves the
  // picture as it is.
  EXPECT_EQ(InvertedStripColumns(screens[0], screens[1]), 640);
  EXPECT_EQ(screens[2], screens[1]);
  // CaptureScreen gives no pixels outside 640x480, so an empty copy means that the text mode was
  // back when after_read returned.
  EXPECT_TRUE(screens[4].empty());
  EXPECT_EQ(harness().TextRows(), 50);
}

TEST_F(ModuleSelectorTest, TheSelectorIsKeptUntilItIsClosed) {
  WriteFile("MUSIC/A.MOD", SmallMod("a"));
  SelectorStartDirectory = "C:\\MUSIC\\";
  Choose(true);
  WriteFile("MUSIC/B.MOD", SmallMod("b"));
  // Down is queued ahead of the Escape that Choose adds, so the cursor moves from ".." to A.MOD
  // before the selector is left.
  harness().TypeKey(pc::HostKey::kDown);
  EXPECT_EQ(Choose(false), "A.MOD");
  // Still "..", A.MOD and C:, because the kept list is not read again and B.MOD stays unseen.
  EXPECT_EQ(ModuleSelector()->count(), 3);
  CloseModuleSelector();
  EXPECT_EQ(ModuleSelector(), nullptr);
  EXPECT_EQ(SelectorStartDirectory, "C:\\MUSIC\\");
  // With no selector left, even create_new = false makes one, and its fresh read finds B.MOD as
  // the fourth entry.
  Choose(false);
  EXPECT_EQ(ModuleSelector()->count(), 4);
}

TEST_F(ModuleSelectorTest, ModuleColoursAndExtensions) {
  EXPECT_TRUE(ModuleFilter("MOD"));
  EXPECT_TRUE(ModuleFilter("S3M"));
  EXPECT_TRUE(ModuleFilter("XM"));
  // The comparison is case-sensitive, so callers must pass the extension in capitals.
  EXPECT_FALSE(ModuleFilter("mod"));
  EXPECT_FALSE(ModuleFilter("TXT"));
  EXPECT_EQ(ModuleColourer("MOD"), 10);
  EXPECT_EQ(ModuleColourer("S3M"), 3);
  EXPECT_EQ(ModuleColourer("XM"), 11);
  EXPECT_EQ(ModuleColourer(""), 8);
}

}  // namespace
