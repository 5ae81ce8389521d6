// The file selector on folder trees: reading, drives, the cursor keys, the
// type-ahead search, directory changes and the screen's columns.
#include "selector/load_file.h"

#include <gtest/gtest.h>

#include <map>

#include "selector/list_screen.h"
#include "tests/selector/selector_fixture.h"

namespace {

// Builds small folder trees on the host, lets a TLoadFile list and browse them, and compares the
// entries, the cursor and the screen with what is expected. UseModules sets the filter, describer
// and colourer before the first read. After that a test either calls ReadDirectory directly or
// goes through Choose, which queues keys and runs the selector on the machine until one of them
// ends it. Entries and Names then walk whatever listing the last read left behind, which after a
// directory change is that of the new folder.
struct Listed {
  std::string name;
  std::string line;
  EntryKind kind;
  bool operator==(const Listed&) const = default;
};

// Entries count from 1. GetEntry puts each one into files.entry, so that member holds the last
// entry of the list afterwards.
std::vector<Listed> Entries(TLoadFile& files) {
  std::vector<Listed> entries;
  for (uint32_t i = 1; i <= files.count(); ++i) {
    files.GetEntry(i);
    entries.push_back({files.entry.name, files.entry.display_line, files.entry.kind});
  }
  return entries;
}

std::vector<std::string> Names(TLoadFile& files) {
  std::vector<std::string> names;
  for (const Listed& entry : Entries(files)) names.push_back(entry.name);
  return names;
}

// The describer returns the path it was given, so a display line such as "about C:\A.S3M" also
// proves which path the selector passed on. Tests that need other lines call SetDescriber again
// afterwards.
void UseModules(TLoadFile& files) {
  files.SetFilter(ModuleFilter);
  files.SetDescriber([](std::string_view path) { return "about " + std::string(path); });
  files.SetColourer(ModuleColourer);
}

constexpr Listed kDriveC{"C:", "Hard Disk", EntryKind::kDrive};

class LoadFileTest : public SelectorTest {
 protected:
  // Runs Choose on the machine with the keys typed in; returns the name.
  std::string Choose(TLoadFile& files, std::string_view keys = "\x1b", bool reread = true) {
    // The keys are queued before the run and come after those a test has already typed with
    // TypeKey. The sequence has to end with a key that leaves the selector, which is why Escape is
    // the default.
    harness().TypeText(keys);
    std::string chosen;
    harness().Run([&] {
      // The name leaves through a captured variable because the function given to Run returns an
      // exit code.
      chosen = files.Choose(reread, kModuleSelectorExitKeys);
      return 0;
    });
    return chosen;
  }
};

TEST_F(LoadFileTest, TheRootHasNoParentAndTheDrivesComeLast) {
  WriteText("B.MOD", "b");
  WriteText("A.S3M", "a");
  WriteText("NOTES.TXT", "n");
  MakeFolder("music");
  TLoadFile files("C:\\");
  UseModules(files);
  files.ReadDirectory();
  EXPECT_EQ(files.current_directory(), "C:\\");
  EXPECT_EQ(files.directory_count(), 2);
  EXPECT_EQ(files.files_matched(), 2);
  // Folders come first, then files, then drives, with names in order inside each group. A folder's
  // line keeps the host's spelling while its name is in capitals; NOTES.TXT is dropped by the
  // filter.
  EXPECT_EQ(Entries(files), (std::vector<Listed>{{"MUSIC", "music", EntryKind::kDirectory},
                                                 {"PROG", "PROG", EntryKind::kDirectory},
                                                 {"A.S3M", "about C:\\A.S3M", EntryKind::kFile},
                                                 {"B.MOD", "about C:\\B.MOD", EntryKind::kFile},
                                                 kDriveC}));
}

TEST_F(LoadFileTest, ASubfolderBeginsWithItsParentAndNamesThatDoNotFitShowTheirAliases) {
  MakeFolder("music/A Long Folder Name");
  WriteText("music/my favourite song.mod", "Song");
  WriteText("music/folder.mod/inside.mod", "x");
  TLoadFile files("C:\\MUSIC");
  UseModules(files);
  files.ReadDirectory();
  const std::vector<Listed> entries = Entries(files);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], (Listed{"..", "<Directory>", EntryKind::kDirectory}));
  // Only the start of the alias and its tilde are checked, so the test does not depend on the
  // number behind it.
  EXPECT_TRUE(entries[1].name.starts_with("ALONG") &&
              entries[1].name.find('~') != std::string::npos)
      << entries[1].name;
  EXPECT_EQ(entries[1].line, "A Long Folder Name");
  // A folder with a module's extension is a folder, not a module.
  EXPECT_EQ(entries[2], (Listed{"FOLDER.MOD", "folder.mod", EntryKind::kDirectory}));
  EXPECT_TRUE(entries[3].name.starts_with("MYFAV") && entries[3].name.ends_with(".MOD"))
      << entries[3].name;
  // The describer gets the path with the alias, not with the long name.
  EXPECT_EQ(entries[3].line, "about C:\\MUSIC\\" + entries[3].name);
  EXPECT_EQ(entries[4], kDriveC);
}

TEST_F(LoadFileTest, AFolderThatCannotBeReadListsItsParentAndTheDrives) {
  TLoadFile files("C:\\GONE\\");
  UseModules(files);
  files.ReadDirectory();
  // The parent is listed although nothing could be read, so there is still a way out of the
  // folder.
  EXPECT_EQ(Entries(files),
            (std::vector<Listed>{{"..", "<Directory>", EntryKind::kDirectory}, kDriveC}));
}

TEST_F(LoadFileTest, TheReadingHooksSeeEveryNameAndTheDefaultsComeBackAfterTheFirstRead) {
  WriteText("X.MOD", "x");
  WriteText("Y.MOD", "y");
  WriteText("Z.TXT", "z");
  MakeFolder("SUB");
  TLoadFile files("C:\\");
  UseModules(files);
  int before = 0;
  int after = 0;
  std::vector<std::pair<double, double>> progress;
  files.before_read = [&] { ++before; };
  files.after_read = [&] { ++after; };
  files.progress = [&](double added, double matched) { progress.emplace_back(added, matched); };
  // Into SUB and out again: three reads, the hooks only for the first.
  Choose(files, "S\r\r\x1b");
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  // Every name of the third pass (PROG, SUB, X.MOD, Y.MOD, Z.TXT in some order) is reported once.
  ASSERT_EQ(progress.size(), 5u);
  // The total is already 2 at the first report: the matching files are counted before they are
  // added.
  for (const auto& [added, matched] : progress) EXPECT_EQ(matched, 2);
  EXPECT_EQ(progress.back().first, 2);
}

TEST_F(LoadFileTest, LeavingAFolderPutsTheCursorOnIt) {
  // The zero in D01 to D09 makes the name order the number order, so with ".." as entry 1, folder
  // Dn is entry n + 1.
  for (int i = 1; i <= 50; ++i)
    MakeFolder("TOP/D" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  TLoadFile files("C:\\TOP\\");
  UseModules(files);
  // Into D48 by typing its name, then back up with "..".
  EXPECT_EQ(Choose(files, "d48\r\r\x1b"), "D48");
  EXPECT_EQ(files.last_key(), kKeyEscape);
  EXPECT_EQ(files.current_directory(), "C:\\TOP\\");
  EXPECT_EQ(files.current_index(), 49);
  // The list shows 45 rows. With entry 49 on the last of them the top is 49 - 45 + 1 = 5. D02 is
  // entry 3 and needs no scrolling, so there the top stays 1.
  EXPECT_EQ(files.top_index(), 5);
  EXPECT_EQ(Choose(files, "d02\r\r\x1b"), "D02");
  EXPECT_EQ(files.current_index(), 3);
  EXPECT_EQ(files.top_index(), 1);
}

TEST_F(LoadFileTest, DrivesRememberTheirDirectories) {
  module_writer::TempFolder other;
  settings_.drives['D'] = other.path().string();
  // The machine is started again so that it knows drive D:.
  StartMachine();
  WriteText("music/A.MOD", "a");
  TLoadFile files("C:\\MUSIC\\");
  UseModules(files);
  files.ReadDirectory();
  const std::vector<Listed> entries = Entries(files);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3], (Listed{"D:", "Hard Disk", EntryKind::kDrive}));
  // To D: (the cursor starts on the last entry, D:), then back to C: where we were.
  files.set_current_index(4);
  // Without a reread the listing and the cursor set above are kept, so Enter acts on D:. Its empty
  // root lists C: and D:, and Escape returns the first of them. The second Choose therefore starts
  // on C:, and its Enter leads back to C:\MUSIC\, with the cursor on "..".
  EXPECT_EQ(Choose(files, "\r\x1b", false), "C:");
  EXPECT_EQ(files.current_directory(), "D:\\");
  EXPECT_EQ(Choose(files, "\r\x1b", false), "..");
  EXPECT_EQ(files.current_directory(), "C:\\MUSIC\\");
}

TEST_F(LoadFileTest, EnterOnAFileAndTheExitKeysReturnTheNameUnderTheCursor) {
  WriteText("A.MOD", "a");
  WriteText("B.MOD", "b");
  TLoadFile files("C:\\");
  UseModules(files);
  // PROG, A.MOD, B.MOD, C:; Down twice.
  harness().TypeKey(pc::HostKey::kDown);
  harness().TypeKey(pc::HostKey::kDown);
  EXPECT_EQ(Choose(files, "\r"), "B.MOD");
  EXPECT_EQ(files.last_key(), kKeyEnter);
  EXPECT_EQ(files.selected_index(), 3);
  // Alt-S is among the exit keys passed to Choose. The list is not reread, so the cursor is still
  // on B.MOD, and last_key holds the scan code.
  harness().TypeKey(pc::HostKey::kS, pc::kHostAlt);
  EXPECT_EQ(Choose(files, "", false), "B.MOD");
  EXPECT_EQ(files.last_key(), kScanAltS);
}

TEST_F(LoadFileTest, TypeAheadTakesOnlyCharactersThatMatch) {
  for (const char* name : {"MAX.MOD", "MOON.MOD", "MOTION.MOD", "ZZ.MOD"}) WriteText(name, "m");
  TLoadFile files("C:\\");
  UseModules(files);
  struct Case {
    const char* keys;
    const char* chosen;
  };
  // In the third case x is refused, so t extends "mo" to "mot" and finds MOTION.MOD. In the fourth
  // the search goes from "mot" back to "mo" and on to "moo", which is MOON.MOD. In the last, the
  // third z is refused and \x7f drops the whole search; otherwise m would extend "zz", match
  // nothing and leave the cursor on ZZ.MOD.
  const Case cases[] = {
      {"m\x1b", "MAX.MOD"},
      {"mo\x1b", "MOON.MOD"},
      {"moxt\x1b", "MOTION.MOD"},  // x matches nothing and is not kept
      {"mot\bo\x1b", "MOON.MOD"},  // Backspace takes the t back
      {"zzz\x7f"
       "m\x1b",
       "MAX.MOD"},
  };
  for (const Case& c : cases) {
    harness().TypeText(c.keys);
    std::string chosen;
    harness().Run([&] {
      chosen = files.Choose(true, kModuleSelectorExitKeys);
      return 0;
    });
    EXPECT_EQ(chosen, c.chosen) << c.keys;
  }
  // The box while a search waits for its next key.
  harness().TypeText("mo");
  // No key follows that would end Browse, so the time limit stops the run and leaves the box on
  // the screen. Its field is 12 characters wide: the two typed and ten fillers.
  harness().SetTimeLimit(pc::kNanosecondsPerSecond);
  harness().Run([&] { return files.Browse(false, kModuleSelectorExitKeys) ? 1 : 0; });
  EXPECT_EQ(Row(50).substr(0, 16), "  [MO" + std::string(10, '\xF9') + "]");
}

TEST_F(LoadFileTest, ChoosingWithoutAFilterIsReportedAsABug) {
  WriteText("A.MOD", "a");
  TLoadFile files("C:\\");
  files.SetFilter(nullptr);
  Choose(files);
  // The report does not stop the reading: folders and drives are still listed, but without a
  // filter no file is taken.
  EXPECT_EQ(harness().ConsoleOutput(),
            "TLoadFile.Error: filter procedures not initialized <bug>\r\n");
  EXPECT_EQ(Names(files), (std::vector<std::string>{"PROG", "C:"}));
}

TEST(ListCursor, PageKeysStopAtTheEnds) {
  struct Case {
    int count;
    int from;
    uint8_t scan_code;
    bool viewer;
    int to;
  };
  // A page moves the cursor by 44 entries and stops at the ends: 46 goes up to 2, 55 down to 99,
  // while 44 up and 56 down land on 1 and 100. The viewer flag gives the same results here.
  const Case cases[] = {
      {100, 1, kScanUp, false, 1},          {100, 100, kScanDown, false, 100},
      {100, 44, kScanPageUp, false, 1},     {100, 45, kScanPageUp, false, 1},
      {100, 46, kScanPageUp, false, 2},     {100, 55, kScanPageDown, false, 99},
      {100, 56, kScanPageDown, false, 100}, {30, 1, kScanPageDown, false, 30},
      {43, 1, kScanPageDown, true, 43},     {44, 1, kScanPageDown, true, 44},
      {100, 55, kScanPageDown, true, 99},   {100, 56, kScanPageDown, true, 100},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh machine. It is declared before the list so that it outlives it, as
    // the list gives its blocks back when it is destroyed.
    pc::Harness harness;
    EntryList list(kDirEntryBytes, "TLoadFile");
    // The entries are added but never filled, since moving the cursor needs just their count.
    for (int i = 0; i < c.count; ++i) list.AddEntry();
    ListScreen screen(list, "TLoadFile", true);
    screen.current_index = static_cast<uint16_t>(c.from);
    EXPECT_TRUE(screen.MoveCursor(c.scan_code, c.viewer));
    EXPECT_EQ(screen.current_index, c.to)
        << c.count << " " << c.from << " " << int{c.scan_code} << " " << c.viewer;
  }
}

TEST_F(LoadFileTest, TheScreenColumnsAndColours) {
  WriteText("SONG.MOD", "s");
  WriteText("TUNE.S3M", "t");
  MakeFolder("A");
  TLoadFile files("C:\\");
  UseModules(files);
  files.SetDescriber(
      [](std::string_view path) { return path.ends_with("MOD") ? "Song Title" : "Tune Title"; });
  harness().TypeKey(pc::HostKey::kDown);
  harness().TypeKey(pc::HostKey::kDown);
  harness().TypeKey(pc::HostKey::kDown);  // A, PROG, SONG.MOD, TUNE.S3M, C:
  Choose(files, "\x1b");
  EXPECT_EQ(Row(1), "  C:\\");
  EXPECT_EQ(Row(2), "  " + std::string(78, '\xC4'));
  // Names in 8.3 columns from column 3, display lines from column 18.
  EXPECT_EQ(Row(3), "  A" + std::string(14, ' ') + "A");
  // Entry n is on row n + 2, so SONG.MOD, the third, is on row 5. The name takes 8 columns, a gap
  // and 3 for the extension.
  EXPECT_EQ(Row(5), "  SONG     MOD   Song Title");
  EXPECT_EQ(Row(6), "  TUNE     S3M   Tune Title");
  EXPECT_EQ(Row(7), "  C:" + std::string(13, ' ') + "Hard Disk");
  EXPECT_EQ(Row(8), "");
  EXPECT_EQ(Row(48), "  " + std::string(78, '\xC4'));
  // The size is the one byte written to TUNE.S3M. The date is left out because it depends on when
  // the test runs.
  EXPECT_TRUE(Row(49).starts_with("  Size:             1 Date: ")) << Row(49);
  EXPECT_EQ(Row(50), std::string(72, ' ') + "Filename");
  EXPECT_EQ(Attribute(5, 3), 8);    // a name
  EXPECT_EQ(Attribute(5, 18), 10);  // a MOD line
  EXPECT_EQ(Attribute(6, 3), 139);  // the current name
  // The current line keeps its own colour, 3 for an S3M, and gets 128 added; the name instead
  // changes from 8 to 11 + 128 = 139.
  EXPECT_EQ(Attribute(6, 18), 3 + 128);
  EXPECT_EQ(Attribute(6, 75), 3 + 128);  // 58 columns of the line
  EXPECT_EQ(Attribute(6, 76), 7);
  EXPECT_EQ(Attribute(8, 3), 7);  // past the list
}

TEST_F(LoadFileTest, ADarkGreyLineUnderTheCursorIsLightCyan) {
  MakeFolder("A");
  TLoadFile files("C:\\");
  UseModules(files);
  Choose(files);
  EXPECT_EQ(Attribute(3, 3), 139);
  // A folder's line has colour 8. Under the cursor it becomes 11 + 128 = 139, not 8 + 128 = 136;
  // PROG, one row below, keeps its 8.
  EXPECT_EQ(Attribute(3, 18), 139);
  EXPECT_EQ(Attribute(4, 18), 8);
}

TEST_F(LoadFileTest, ANewSortKeySortsOnlyTheFiles) {
  const std::map<std::string, std::string> titles = {
      {"C:\\TOP\\A.MOD", "Zulu"}, {"C:\\TOP\\B.MOD", "Alpha"}, {"C:\\TOP\\C.MOD", "Mike"}};
  // The first 7 characters of each key, "C:\TOP\", are cut off to get the file's name.
  for (const auto& [path, title] : titles) WriteText("TOP/" + path.substr(7), "x");
  MakeFolder("TOP/ZDIR");
  MakeFolder("TOP/ADIR");
  TLoadFile files("C:\\TOP\\");
  UseModules(files);
  // at() throws for a path that is not in the map, so the test would also fail if the describer
  // were asked about a folder.
  files.SetDescriber([&](std::string_view path) { return titles.at(std::string(path)); });
  harness().TypeKey(pc::HostKey::kT, pc::kHostAlt);
  Choose(files, "\x1b");
  // By title the files run Alpha, Mike, Zulu, which is B, C, A. The folders keep their name order
  // before them and the drive stays last.
  EXPECT_EQ(Names(files),
            (std::vector<std::string>{"..", "ADIR", "ZDIR", "B.MOD", "C.MOD", "A.MOD", "C:"}));
  EXPECT_EQ(SortKey, 2);
  // The name of the sort key ends at column 80, so the shorter "Title" starts three columns
  // further right than "Filename".
  EXPECT_EQ(Row(50), std::string(75, ' ') + "Title");
}

}  // namespace
