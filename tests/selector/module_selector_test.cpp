// The module selector: known modules with their database facts, unknown
// ones with their header titles, the title screen on the first read, the
// selector kept between calls.
#include "selector/module_selector.h"

#include <gtest/gtest.h>

#include "tests/selector/selector_fixture.h"

namespace {

std::vector<std::string>& calls = GraphicsCalls();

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
  EXPECT_EQ(Choose(true), "..");
  EXPECT_EQ(ModuleSelector()->last_key(), kKeyEscape);
  const std::string new_size =
      PadLeft(std::to_string(SmallMod("New In Header").size() / 1024), 4) + "k";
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
  InstallSelectorGraphics(RecordingGraphics());
  WriteFile("A.MOD", SmallMod("a"));
  MakeFolder("SUB");
  calls.clear();
  // Read the root, into SUB, back out.
  Choose(true, "s\r\r\x1b");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "title 5");
  EXPECT_EQ(calls.back(), "text");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "title 5"), 1);
  // After each name of the root: A.MOD, PROG and SUB.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "bar 1/1"), 3);
}

TEST_F(ModuleSelectorTest, TheSelectorIsKeptUntilItIsClosed) {
  WriteFile("MUSIC/A.MOD", SmallMod("a"));
  SelectorStartDirectory = "C:\\MUSIC\\";
  Choose(true);
  WriteFile("MUSIC/B.MOD", SmallMod("b"));
  harness().TypeKey(pc::HostKey::kDown);
  EXPECT_EQ(Choose(false), "A.MOD");
  EXPECT_EQ(ModuleSelector()->count(), 3);
  CloseModuleSelector();
  EXPECT_EQ(ModuleSelector(), nullptr);
  EXPECT_EQ(SelectorStartDirectory, "C:\\MUSIC\\");
  Choose(false);
  EXPECT_EQ(ModuleSelector()->count(), 4);
}

TEST_F(ModuleSelectorTest, ModuleColoursAndExtensions) {
  EXPECT_TRUE(ModuleFilter("MOD"));
  EXPECT_TRUE(ModuleFilter("S3M"));
  EXPECT_TRUE(ModuleFilter("XM"));
  EXPECT_FALSE(ModuleFilter("mod"));
  EXPECT_FALSE(ModuleFilter("TXT"));
  EXPECT_EQ(ModuleColourer("MOD"), 10);
  EXPECT_EQ(ModuleColourer("S3M"), 3);
  EXPECT_EQ(ModuleColourer("XM"), 11);
  EXPECT_EQ(ModuleColourer(""), 8);
}

}  // namespace
