// The database viewer: its list, keys, the two information pages and a
// damaged or missing database.
#include "selector/viewer.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "graphics/lettering.h"
#include "tests/selector/selector_fixture.h"

namespace {

using namespace std::string_literals;

// Whether any pixel of columns x0 .. x1 - 1 and rows y0 .. y1 - 1 is lit
// (the pages here have a black background).
bool LitIn(const ScreenPixels& screen, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (PixelAt(screen, x, y) != 0) return true;
    }
  }
  return false;
}

// Keeps the wording only, so a whole page can be compared with one list of strings; places and
// styles are checked apart from it.
std::vector<std::string> Texts(const MessagePage& page) {
  std::vector<std::string> texts;
  for (const MessagePageLine& line : page.lines) texts.push_back(line.text);
  return texts;
}

// The author stays empty and the channel count is fixed at 4, which is why the expected list rows
// below show blanks and a 4 in those columns.
ModuleRecord Full(std::string name, std::string title, uint32_t seconds, uint32_t bytes) {
  ModuleRecord record = Record(std::move(name), std::move(title), "", seconds);
  record.info.file_size = bytes;
  record.info.channels = 4;
  return record;
}

class ViewerTest : public SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    // LitIn takes any pixel other than 0 as text, so the page background has to be off or its
    // tests for dark areas would fail.
    settings.message_background = false;
  }
  // The settings are global, so they go back to their defaults here instead of leaking into the
  // next test.
  void TearDown() override { settings = Settings{}; }
  // The keys are queued before the viewer starts, so they must end with one that leaves it. Tests
  // that have queued their own keys pass an empty string. The lambda's 0 is only the program's
  // exit code; the viewer's key comes out through the captured variable.
  uint8_t RunViewer(std::string_view keys) {
    harness().TypeText(keys);
    uint8_t key = 0;
    harness().Run([&] {
      key = ShowDatabase(true);
      return 0;
    });
    return key;
  }
};

TEST_F(ViewerTest, ListsEveryRecordSortedByItsOwnKey) {
  // Written out of name order, so the rows below prove the sort. Sizes are cut to whole k (5000 /
  // 1024 gives 4k) and seconds become minutes (65 gives 1:05, 600 gives 10:00).
  WriteDatabase({Full("ZED.MOD", "Alpha", 65, 2048), Full("ALF.S3M", "Zulu", 5, 1024),
                 Full("ODD.XYZ", "Middle", 600, 5000)});
  // The selector's own sort key is set to a value that must neither steer the viewer nor be
  // changed by it: the list still opens by file name, and the value is checked again after the
  // viewer's key has changed.
  SortKey = 6;
  EXPECT_EQ(RunViewer("\x1b"), kKeyEscape);
  EXPECT_EQ(Row(1),
            "  Orbandel Player Database (Alt+D for database info, Alt+N,T,A,C,Z,M for sort)");
  // Title in 28 columns, no author in 13, then channels, size and time.
  const std::string no_author(13, ' ');
  EXPECT_EQ(Row(3),
            "  ALF      S3M   Zulu" + std::string(24, ' ') + no_author + "   4    1k  0:05");
  EXPECT_EQ(Row(4),
            "  ODD      XYZ   Middle" + std::string(22, ' ') + no_author + "   4    4k 10:00");
  EXPECT_EQ(Row(5),
            "  ZED      MOD   Alpha" + std::string(23, ' ') + no_author + "   4    2k  1:05");
  // The sort name ends at column 80: 72 blanks and the 8 letters of Filename here, 75 blanks and
  // the 5 of Title further down.
  EXPECT_EQ(Row(50), std::string(72, ' ') + "Filename");
  // Adding 128 sets the top bit of the attribute, which marks the current line. The first line is
  // current when the list opens, so the line below has its plain colour.
  EXPECT_EQ(Attribute(3, 18), 3 + 128);
  EXPECT_EQ(Attribute(4, 18), 8);
  // The current dark grey line only gets the bright background here.
  harness().TypeKey(pc::HostKey::kDown);
  RunViewer("\x1b");
  EXPECT_EQ(Attribute(4, 18), 8 + 128);

  // By title the order is Alpha, Middle, Zulu, so ZED.MOD moves from the last row to the first.
  harness().TypeKey(pc::HostKey::kT, pc::kHostAlt);
  RunViewer("\x1b");
  EXPECT_EQ(ViewerSortKey, 2);
  EXPECT_EQ(SortKey, 6);
  EXPECT_TRUE(Row(3).starts_with("  ZED")) << Row(3);
  EXPECT_EQ(Row(50), std::string(75, ' ') + "Title");
}

TEST_F(ViewerTest, EnterShowsTheModuleAndStaysAndTheExitKeysLeave) {
  ModuleRecord record = Full("SONG.MOD", "Song Title", 125, 300000);
  record.author = "Some Body";
  record.instrument_names[0] = "kick";
  record.instrument_names[95] = "far right";
  record.info.order_count = 12;
  record.info.pattern_count = 10;
  record.info.total_rows = 1234;
  record.info.instrument_count = 31;
  // The two memory figures are cut to whole k on their own line: 20480 gives 20k and 262145 gives
  // 256k. The one byte over 256k is there for the line after it, which rounds up to 512k.
  record.info.conventional_memory = 20480;
  record.info.card_memory = 262145;
  record.info.speed = 6;
  // The page turns the tempo into ticks per second, by the MOD rule of tempo * 2 / 5: 125 gives
  // 50.
  record.info.tempo = 125;
  // A packed DOS date and time: the date in the high word as years since 1980, month and day, the
  // time in the low word as hours, minutes and seconds halved. The final 10 therefore shows as 20
  // seconds.
  record.info.date_time =
      (uint32_t{(1997 - 1980) << 9 | 3 << 5 | 5} << 16) | (14 << 11 | 30 << 5 | 10);
  WriteDatabase({Full("A.MOD", "other", 1, 1), record});
  // Enter, a key for each of the two pages half a second apart, then Alt+I;
  // the screen in between.
  const pc::MachineTime start = harness().machine().clock().Now();
  const pc::MachineTime half_second = 500 * pc::kNanosecondsPerMillisecond;
  // A.MOD is listed first, so one step down is needed to reach the song on row 4.
  harness().TypeKey(pc::HostKey::kDown);
  harness().TypeText("\r");
  harness().TypeKeyAt(start + half_second, pc::HostKey::k1);
  harness().TypeKeyAt(start + 2 * half_second, pc::HostKey::k2);
  harness().TypeKeyAt(start + 3 * half_second, pc::HostKey::kI, pc::kHostAlt);
  std::vector<ScreenPixels> screens;
  {
    // This object has to live while the viewer runs, and its screens are copied out before the
    // block ends.
    ScreensAt at(
        harness(),
        {start + half_second / 2, start + 3 * half_second / 2, start + 5 * half_second / 2},
        {"viewer-module-facts", "viewer-instrument-names"});
    EXPECT_EQ(RunViewer(""), kScanAltI);
    screens = at.screens;
  }
  // The facts in the old style, 30 pixels a line from y = 30, lines 0 to 2
  // centred, line 3 empty, lines 4 to 9 from x = 20.
  const ScreenPixels& facts = screens[0];
  ASSERT_FALSE(facts.empty());
  EXPECT_TRUE(LitIn(facts, 0, 640, 30, 60));
  EXPECT_FALSE(LitIn(facts, 0, 640, 120, 150));
  EXPECT_TRUE(LitIn(facts, 20, 30, 150, 180));
  EXPECT_FALSE(LitIn(facts, 0, 20, 0, 330));
  // Lit around the middle column 320 and dark left of 200: together these tell a centred line from
  // one placed at x = 20.
  EXPECT_TRUE(LitIn(facts, 300, 340, 30, 60));
  EXPECT_FALSE(LitIn(facts, 0, 200, 30, 60));
  // The names in the new style at their places: "kick" at (20, 15), no
  // names 1 to 29 below it, name 95 off the screen.
  const ScreenPixels& names_shown = screens[1];
  ASSERT_FALSE(names_shown.empty());
  EXPECT_TRUE(LitIn(names_shown, 20, 60, 15, 30));
  EXPECT_FALSE(LitIn(names_shown, 0, 640, 0, 15));
  EXPECT_FALSE(LitIn(names_shown, 0, 640, 30, 480));
  EXPECT_TRUE(LowerText(StylePack.PackName).ends_with("newstyle.pak")) << StylePack.PackName;
  // Back in the list, redrawn.
  EXPECT_TRUE(screens[2].empty());
  EXPECT_TRUE(Row(1).starts_with("  Orbandel Player Database"));
  EXPECT_TRUE(Row(4).starts_with("  SONG     MOD   Song Title"));

  MessagePage facts_page;
  MessagePage names;
  harness().Run([&] {
    // Records count from 1 in the order they were written, so 2 is the song. The page functions
    // take no argument and work on the record read last, so this call has to come first.
    ReadRecord(2);
    facts_page = ModuleInfoPage();
    names = InstrumentNamesPage();
    return 0;
  });
  EXPECT_EQ(facts_page.style, PageStyle::kOldStyle);
  EXPECT_EQ(facts_page.top, 30);
  EXPECT_EQ(facts_page.line_height, 30);
  const std::vector<std::string> texts = Texts(facts_page);
  ASSERT_EQ(texts.size(), 14u);
  // The size check above makes begin() + 12 valid; the wording of the last two lines is not
  // compared.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 12),
            (std::vector<std::string>{
                "Song Title", "Some Body", "(02:05)", "", "12 orders, 10 patterns and 1,234 rows",
                "4 channels, 31 instruments used", "20k conventional and 256k GUS memory used",
                "Could be played on a GUS with 512k memory",
                "Speed is 6 ticks/line and tempo is 50 ticks/sec",
                "Created on 03/05/1997 at 14:30:20", "", ""}));
  EXPECT_EQ(facts_page.lines[4].place, MessagePageLine::Place::kLeft);
  EXPECT_EQ(facts_page.lines[0].place, MessagePageLine::Place::kCentred);
  EXPECT_EQ(names.style, PageStyle::kNewStyle);
  EXPECT_TRUE(names.revealed_first);
  ASSERT_EQ(names.lines.size(), 128u);
  EXPECT_EQ(names.lines[0].text, "kick");
  EXPECT_EQ(names.lines[0].x, 20);
  EXPECT_EQ(names.lines[0].y, 15);
  // Names run down columns of 30, and 95 = 3 * 30 + 5. That fits x = 20 + 3 * 220 = 680, beyond
  // the 640 pixel screen, and y = 15 + 5 * 15 = 90.
  EXPECT_EQ(names.lines[95].text, "far right");
  EXPECT_EQ(names.lines[95].x, 680);
  EXPECT_EQ(names.lines[95].y, 90);
}

// The argument is in bytes and the result in k. An exact multiple of 262144 gets no extra bank,
// one byte more does, and 0 needs none.
TEST(ViewerPages, CardMemoryRoundsUpToWholeBanks) {
  EXPECT_EQ(CardMemoryToPlay(0), 0u);
  EXPECT_EQ(CardMemoryToPlay(262144), 256u);
  EXPECT_EQ(CardMemoryToPlay(262145), 512u);
  EXPECT_EQ(CardMemoryToPlay(1048576), 1024u);
}

TEST_F(ViewerTest, TheDatabaseTotals) {
  struct Case {
    std::vector<ModuleRecord> records;
    std::vector<std::string> totals;
  };
  // The first case keeps exactly 3600 seconds as 60:00; 3601 in the second switches to hours.
  // Percentages count only MOD, S3M and XM files: with D.TXT among four records each type is one
  // of three, 33.3%. Length still includes other files, 6000 + 59 seconds giving 01:40:59. The
  // last case has no module at all and must show 0.0% three times, not the result of a division by
  // zero.
  const Case cases[] = {
      {{Full("ONE.MOD", "x", 3600, 2047)},
       {"There is one module in the directory", "1 MOD (100.0%), 0 S3M (0.0%), 0 XM (0.0%)",
        "Total length of modules is 60:00", "Total size of modules is 1k"}},
      {{Full("A.MOD", "x", 3000, 1024), Full("B.S3M", "x", 601, 1024), Full("C.XM", "x", 0, 4096),
        Full("D.TXT", "x", 0, 0)},
       {"There are 4 modules in the database", "1 MOD (33.3%), 1 S3M (33.3%), 1 XM (33.3%)",
        "Total length of modules is 01:00:01", "Total size of modules is 6k"}},
      {{Full("LONG.MOD", "x", 6000, 0), Full("NOTES.DOC", "x", 59, 0)},
       {"There are 2 modules in the database", "1 MOD (100.0%), 0 S3M (0.0%), 0 XM (0.0%)",
        "Total length of modules is 01:40:59", "Total size of modules is 0k"}},
      {{Full("NOTES.DOC", "x", 1, 0)},
       {"There is one module in the directory", "0 MOD (0.0%), 0 S3M (0.0%), 0 XM (0.0%)",
        "Total length of modules is 00:01", "Total size of modules is 0k"}},
  };
  for (const Case& c : cases) {
    WriteDatabase(c.records);
    harness().Run([&] {
      TShowData viewer;
      EXPECT_TRUE(viewer.ReadDatabase());
      const std::vector<std::string> texts = Texts(viewer.DatabaseInfoPage());
      // The second line is compared with itself, so any wording passes there; the other four
      // heading lines are fixed.
      EXPECT_EQ(
          std::vector<std::string>(texts.begin(), texts.begin() + 5),
          (std::vector<std::string>{"Orbandel Player", texts[1], "", "Database Information", ""}));
      EXPECT_EQ(std::vector<std::string>(texts.begin() + 5, texts.end()), c.totals);
      return 0;
    });
  }
}

TEST_F(ViewerTest, AltDShowsTheTotalsAndStays) {
  WriteDatabase({Full("A.MOD", "x", 1, 1)});
  const pc::MachineTime start = harness().machine().clock().Now();
  const pc::MachineTime half_second = 500 * pc::kNanosecondsPerMillisecond;
  harness().TypeKey(pc::HostKey::kD, pc::kHostAlt);
  // The space closes the page and leaves the list running; the Escape half a second later is what
  // ends the viewer.
  harness().TypeKeyAt(start + half_second, pc::HostKey::kSpace);
  harness().TypeKeyAt(start + 2 * half_second, pc::HostKey::kEscape);
  std::vector<ScreenPixels> screens;
  {
    ScreensAt at(harness(), {start + half_second / 2}, {"viewer-database-info"});
    EXPECT_EQ(RunViewer(""), kKeyEscape);
    screens = at.screens;
  }
  // Nine centred lines from y = 30, 30 pixels apart; lines 2 and 4 empty.
  ASSERT_FALSE(screens[0].empty());
  for (int line = 0; line < 9; ++line) {
    const int top = 30 + 30 * line;
    EXPECT_EQ(LitIn(screens[0], 0, 640, top, top + 30), line != 2 && line != 4) << line;
  }
  EXPECT_FALSE(LitIn(screens[0], 0, 640, 300, 480));
  EXPECT_TRUE(Row(1).starts_with("  Orbandel Player Database"));
}

TEST_F(ViewerTest, WithoutTheDatabaseTheViewerReturnsAtOnce) {
  // With no key queued, the Escape returned is the viewer's own answer and not a key it read. The
  // empty row shows that no list was drawn.
  EXPECT_EQ(RunViewer(""), kKeyEscape);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(harness().KeysWaiting(), 0u);
}

TEST_F(ViewerTest, ADamagedDatabaseListsWhatItCan) {
  WriteDatabase({Full("GOOD.MOD", "Good", 1, 1)});
  std::string index = ReadHostFile("PROG/ORBANDEL.IDX");
  // Computed bytes give the same damage on every run. Since 89 is odd, the 200 bytes are all
  // different.
  for (int i = 0; i < 200; ++i) index += static_cast<char>((i * 89 + 7) & 0xFF);
  WriteText("PROG/ORBANDEL.IDX", index);
  std::string data = ReadHostFile("PROG/ORBANDEL.DAT");
  for (int i = 0; i < 3000; ++i) data += static_cast<char>((i * 53 + 3) & 0xFF);
  WriteText("PROG/ORBANDEL.DAT", data);
  // A run with each sort key puts the damaged records through each ordering.
  for (uint8_t key = 1; key <= 6; ++key) {
    ViewerSortKey = key;
    EXPECT_EQ(RunViewer("\x1b"), kKeyEscape);
  }
  bool good_listed = false;
  // The damaged records may sort before the good one, so it is looked for on all these rows, as
  // the last run left them.
  for (int row = 3; row <= 47; ++row)
    good_listed = good_listed || Row(row).starts_with("  GOOD     MOD   Good");
  EXPECT_TRUE(good_listed);
  // Viewing must not repair or rewrite the files.
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.IDX"), index);
  EXPECT_EQ(ReadHostFile("PROG/ORBANDEL.DAT"), data);
}

}  // namespace
