// The information pages as data: every line a page shows for given facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/directory_info.h"
#include "info/help_page.h"
#include "info/module_info.h"
#include "info/program_info.h"
#include "support/format.h"

namespace {

using Place = MessagePageLine::Place;

// Reduces a page to its texts so that a whole page can be compared with one list; place and style
// are checked separately.
std::vector<std::string> Texts(const MessagePage& page) {
  std::vector<std::string> texts;
  for (const MessagePageLine& line : page.lines) texts.push_back(line.text);
  return texts;
}

// A file entry whose display line shows the time at column 53, as the
// selector's lines do.
DirEntry Module(std::string name, std::string time, int32_t size) {
  DirEntry entry;
  entry.name = std::move(name);
  // Fifty-two blanks put the first character of the time in column 53, counted from 1. An empty
  // time leaves a line that ends before that column.
  entry.display_line = std::string(52, ' ') + time;
  entry.size = size;
  return entry;
}

TEST(ModuleInformationPage, EveryLineInItsOrderAndPlace) {
  InfoBlock info;
  info.order_count = 12;
  info.pattern_count = 9;
  info.total_rows = 1234;
  info.channels = 8;
  info.instrument_count = 15;
  // The extra 1000 bytes are less than a full kilobyte, so the page must still say 40k.
  info.conventional_memory = 40 * 1024 + 1000;
  info.card_memory = 100 * 1024;
  info.speed = 6;
  info.tempo = 125;
  info.playing_time = 185;
  // This is the packed DOS form, date in the high word and time in the low one. Years count from
  // 1980, so 17 is 1997, and seconds are stored halved, so 4 is shown as 08. The page puts the
  // month before the day.
  info.date_time = (uint32_t{(17u << 9) | (3u << 5) | 5u} << 16) | ((13u << 11) | (7u << 5) | 4u);
  // The blanks around both names are there to be trimmed; the expected lines have none.
  const MessagePage page = ModuleInformationPage("  Song Name  ", " The Author ", info);
  EXPECT_EQ(page.style, PageStyle::kOldStyle);
  EXPECT_EQ(page.top, 30);
  EXPECT_EQ(page.line_height, 30);
  // Several lines are derived: 185 seconds become 03:05, a tempo of 125 gives 125 * 2 / 5 = 50
  // ticks a second, and 100k of card memory needs a card of 256k.
  EXPECT_EQ(Texts(page), (std::vector<std::string>{
                             "Song Name",
                             "The Author",
                             "(03:05)",
                             "",
                             "12 orders, 9 patterns and 1,234 rows",
                             "8 channels, 15 instruments used",
                             "40k conventional and 100k GUS memory used",
                             "Could be played on a GUS with 256k memory",
                             "Speed is 6 ticks/line and tempo is 50 ticks/sec",
                             "Created on 03/05/1997 at 13:07:08",
                             "",
                             "",
                             "Orbandel Player is playing this module for you",
                             "written in 2026 by the Orbandel team",
                         }));
  const std::vector<Place> places = {
      Place::kCentred, Place::kCentred, Place::kCentred, Place::kLeft,    Place::kLeft,
      Place::kLeft,    Place::kLeft,    Place::kLeft,    Place::kLeft,    Place::kLeft,
      Place::kCentred, Place::kCentred, Place::kCentred, Place::kCentred,
  };
  // A wrong count ends the test here, before the loop could index past the end of page.lines.
  ASSERT_EQ(page.lines.size(), places.size());
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(page.lines[i].place, places[i]) << i;
}

TEST(ModuleInformationPage, WithoutAnAuthorAThirdEmptyLineKeepsTheCreditsInPlace) {
  // An author of blanks only is trimmed to nothing and loses its line, so the playing time moves
  // up from index 2 to 1. The extra empty line after the details makes up for it: the page still
  // has 14 lines and the credits stay at 12 and 13.
  const std::vector<std::string> texts = Texts(ModuleInformationPage("Song", "   ", InfoBlock{}));
  ASSERT_EQ(texts.size(), 14u);
  EXPECT_EQ(texts[1], "(00:00)");
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 9, texts.begin() + 12),
            (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(texts[12], "Orbandel Player is playing this module for you");
}

// The two lines round in opposite directions. Memory used is cut to whole kilobytes, so 262145
// bytes are 256k, while the card needed is rounded up to the next multiple of 262144 bytes, so the
// same figure asks for 512k. Zero bytes need 0k, not 256k.
TEST(ModuleInformationPage, CardMemoryRoundsUpToWholeQuarterMegabytes) {
  struct Case {
    uint32_t card_bytes;
    const char* used;
    const char* could_play;
  };
  const Case cases[] = {
      {0, "0k conventional and 0k GUS memory used", "Could be played on a GUS with 0k memory"},
      {1, "0k conventional and 0k GUS memory used", "Could be played on a GUS with 256k memory"},
      {262144, "0k conventional and 256k GUS memory used",
       "Could be played on a GUS with 256k memory"},
      {262145, "0k conventional and 256k GUS memory used",
       "Could be played on a GUS with 512k memory"},
      {524288, "0k conventional and 512k GUS memory used",
       "Could be played on a GUS with 512k memory"},
      {786433, "0k conventional and 768k GUS memory used",
       "Could be played on a GUS with 1024k memory"},
  };
  for (const Case& c : cases) {
    InfoBlock info;
    info.card_memory = c.card_bytes;
    const std::vector<std::string> texts = Texts(ModuleInformationPage("Song", "", info));
    // Without an author the memory lines are at 5 and 6, one earlier than on the full page above.
    EXPECT_EQ(texts[5], c.used) << c.card_bytes;
    EXPECT_EQ(texts[6], c.could_play) << c.card_bytes;
  }
}

// With no modules the page stops after its five header lines, so no percentage has to be worked
// out from a count of zero.
TEST(DirectoryInformationPage, HeaderAloneForADirectoryWithoutModules) {
  const std::vector<std::string> header = {"Orbandel Player",
                                           "Orbandel Player written in 2026 by the Orbandel team",
                                           "", "C:\\MUSIC", ""};
  // The closing backslash is dropped from an ordinary directory but kept for the root, because in
  // DOS "C:" alone means the current directory of that drive.
  EXPECT_EQ(Texts(DirectoryInformationPage("C:\\MUSIC\\", ModuleTotals{})), header);
  const MessagePage root = DirectoryInformationPage("C:\\", ModuleTotals{});
  EXPECT_EQ(root.lines[3].text, "C:\\");
  EXPECT_EQ(root.style, PageStyle::kCurrent);
}

TEST(DirectoryInformationPage, KindsLengthAndSize) {
  struct Case {
    const char* what;
    std::vector<DirEntry> modules;
    std::vector<std::string> totals;
  };
  // Sizes are cut to whole kilobytes: 3000 bytes give 2k, and 1024 + 2047 = 3071 also give 2k.
  // Lengths gain an hours field from 60 minutes on, so 30:00 + 30:00 + 0:01 is 01:00:01. A module
  // without a time adds nothing to the length but still counts towards its kind, as in 4 of 8 =
  // 50.0%.
  const std::vector<Case> cases = {
      {"a single module",
       {Module("SONG.S3M", " 2:05", 3000)},
       {"There is one module in the directory", "0 MOD (0.0%), 1 S3M (100.0%), 0 XM (0.0%)",
        "Total length of modules is 02:05", "Total size of modules is 2k"}},
      {"one kind only",
       {Module("A.MOD", " 1:00", 1024), Module("B.MOD", "30:00", 2047)},
       {"There are 2 modules in the directory", "2 MOD (100.0%), 0 S3M (0.0%), 0 XM (0.0%)",
        "Total length of modules is 31:00", "Total size of modules is 2k"}},
      {"all three kinds, an hour and more",
       {Module("A.MOD", "30:00", 0), Module("B.S3M", "30:00", 0), Module("C.S3M", " 0:01", 0),
        Module("D.S3M", "", 0), Module("E.XM", "", 0), Module("F.XM", "", 0), Module("G.XM", "", 0),
        Module("H.XM", "", 2048 * 1000)},
       {"There are 8 modules in the directory", "1 MOD (12.5%), 3 S3M (37.5%), 4 XM (50.0%)",
        "Total length of modules is 01:00:01", "Total size of modules is 2,000k"}},
  };
  for (const Case& c : cases) {
    ModuleTotals totals;
    // The totals are built up one entry at a time, and the page sees only the sums, not the
    // entries.
    for (const DirEntry& entry : c.modules) totals.Add(entry);
    const std::vector<std::string> texts = Texts(DirectoryInformationPage("C:\\MUSIC", totals));
    // Five header lines and four lines of totals; the comparison below starts after the header.
    ASSERT_EQ(texts.size(), 9u) << c.what;
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 5, texts.end()), c.totals) << c.what;
  }
}

TEST(ProgramInformation, DrivesLine) {
  struct Case {
    std::vector<HardDiskDrive> drives;
    const char* line;
  };
  // At most four drives are named and the rest become "...", but the total covers them all: the
  // six add up to 21000M, and 21000 / 1024 is 20.5G. With no drives only the total is left. One
  // decimal is rounded, so 2047M shows as 2.0G.
  const Case cases[] = {
      {{}, "Total: 0.0G"},
      {{{'C', 2047}}, "C: 2047M, Total: 2.0G"},
      {{{'C', 1000}, {'D', 2000}, {'E', 3000}, {'F', 4000}},
       "C: 1000M, D: 2000M, E: 3000M, F: 4000M, Total: 9.8G"},
      {{{'C', 1000}, {'D', 2000}, {'E', 3000}, {'F', 4000}, {'G', 5000}, {'H', 6000}},
       "C: 1000M, D: 2000M, E: 3000M, F: 4000M, ..., Total: 20.5G"},
  };
  for (const Case& c : cases) EXPECT_EQ(DrivesLine(c.drives), c.line);
}

TEST(ProgramInformation, MemoryLine) {
  // The first argument is the kilobytes known to the CMOS, 640 of base memory plus the extended
  // part. That sum falls short of the installed size, so it must not be cut down: 640 + 15360 =
  // 16000k is 15.6 megabytes and is shown as 16.
  EXPECT_EQ(MemoryLine(640 + 65535, 65520), "65 megabytes of memory (65,520k XMS)");
  EXPECT_EQ(MemoryLine(640 + 15360, 0), "16 megabytes of memory (0k XMS)");
  EXPECT_EQ(MemoryLine(640 + 3455, 3072), "4 megabytes of memory (3,072k XMS)");
}

// Only year and month count, not the days between. December 1 to 31 is less than a month, while
// November 30 to December 1, a single day, is one month. Across years it is 12 for each year plus
// the difference of the months: December 2025 to January 2027 is 24 - 11 = 13. A negative result
// means a clock that is behind.
TEST(ProgramInformation, AgeByCalendarMonths) {
  struct Case {
    DateTime program;
    DateTime today;
    std::vector<std::string> lines;
  };
  const std::string newer = "A newer one may wait where you got this one";
  const Case cases[] = {
      {{2026, 12, 1}, {2026, 12, 31}, {"This program is less than one month old! New!"}},
      {{2026, 12, 31}, {2026, 11, 30}, {"Compiled in the future? I think your clock is wrong!"}},
      {{2026, 12, 1}, {2025, 12, 31}, {"Compiled in the future? I think your clock is wrong!"}},
      {{2026, 11, 30}, {2026, 12, 1}, {"This program was created 1 month ago.", newer}},
      {{2025, 12, 20}, {2027, 1, 2}, {"This program was created 13 months ago.", newer}},
  };
  for (const Case& c : cases) EXPECT_EQ(AgeLines(c.program, c.today), c.lines);
}

TEST(ProgramInformation, EveryLineOfThePage) {
  ProgramFacts facts;
  facts.video_oem = "Some VGA";
  facts.video_kilobytes = 2048;
  // The high byte is the major version and the low byte the minor one, so 0102h is shown as 1.2.
  facts.vesa_version = 0x0102;
  facts.max_width = 1280;
  facts.max_height = 1024;
  facts.max_bits_per_pixel = 8;
  facts.processor = "80486DX/2 66MHz, FPU is Built-In";
  facts.card = "Gravis UltraSound at 240h on IRQ5 with DMA 3";
  facts.cache = "SmartDrive 5.01";
  facts.drives = {{'C', 1024}};
  // 640 + 7424 = 8064k is 7.9 megabytes, which the page shows as 8.
  facts.cmos_kilobytes = 640 + 7424;
  facts.free_xms_kilobytes = 7000;
  facts.program_date = DateTime{1996, 7, 4};
  facts.today = {1996, 7, 30};
  // The fields are program starts, modules played and seconds played. The value 1 for starts asks
  // for the singular "time", and 3700 seconds are 01:01:40.
  facts.statistics = {1, 2, 3700};
  const MessagePage page = ProgramInformationPage(facts);
  EXPECT_EQ(Texts(page), (std::vector<std::string>{
                             "Orbandel Player 3.57",
                             "Orbandel Player written in 2026 by the Orbandel team",
                             "",
                             "Video Card: Some VGA",
                             "Video Memory: 2048k, VESA version is 1.2",
                             "Maximal resolution is 1280x1024x256",
                             "CPU type is 80486DX/2 66MHz, FPU is Built-In",
                             "Gravis UltraSound at 240h on IRQ5 with DMA 3",
                             "Installed winchester cache is SmartDrive 5.01",
                             "C: 1024M, Total: 1.0G",
                             "8 megabytes of memory (7,000k XMS)",
                             "Compiled on July 4 1996, Thursday",
                             "This program is less than one month old! New!",
                             "OP has been started 1 time",
                             "Played 2 modules (01:01:40)",
                         }));
  for (const MessagePageLine& line : page.lines) EXPECT_EQ(line.place, Place::kCentred);
  EXPECT_EQ(page.line_height, 30);

  // The second pass changes only the facts that choose another wording: no cache, 24 bits giving 2
  // to the power of 24 colours, and the other singular and plural forms.
  facts.cache.clear();
  facts.max_bits_per_pixel = 24;
  // Three days short of a full year still counts as 12 months. From one month on the age takes two
  // lines instead of one, so the last two lines move to 14 and 15.
  facts.today = {1997, 7, 1};
  facts.statistics = {2, 1, 5};
  const std::vector<std::string> texts = Texts(ProgramInformationPage(facts));
  EXPECT_EQ(texts[5], "Maximal resolution is 1280x1024x16777216");
  EXPECT_EQ(texts[8], "No winchester cache has been installed");
  EXPECT_EQ(texts[12], "This program was created 12 months ago.");
  EXPECT_EQ(texts[14], "OP has been started 2 times");
  EXPECT_EQ(texts[15], "Played 1 module (00:05)");
}

// An age of a month or more gives the longest page, 16 lines. At the usual line height of 30 the
// last line would end 15 * 30 + 28 = 478 rows below the top, leaving only two rows above it, so
// the page has to fit itself to the screen.
TEST(ProgramInformation, SixteenLinesStillEndOnTheScreen) {
  ProgramFacts facts;
  facts.program_date = DateTime{1996, 7, 4};
  facts.today = {1997, 7, 1};
  const MessagePage page = ProgramInformationPage(facts);
  ASSERT_EQ(page.lines.size(), 16u);
  // The old style's glyphs are 28 rows high; the screen has 480.
  EXPECT_LE(page.top + 15 * page.line_height + 28, 480);
  // Lines closer together than the 28 rows of a glyph would overlap.
  EXPECT_GE(page.line_height, 28);
}

TEST(HelpPage, TwoColumnsFromTheTopInTheNewStyle) {
  const MessagePage page = HelpPage();
  EXPECT_EQ(page.style, PageStyle::kNewStyle);
  EXPECT_EQ(page.top, 20);
  EXPECT_EQ(page.line_height, 15);
  EXPECT_TRUE(page.revealed_first);
  // One kRestart line divides the page: 30 lines before it form the left column and 27 after it
  // the right one. It has no text of its own to check, so the loop below passes over it.
  std::size_t restart = 0;
  while (restart < page.lines.size() && page.lines[restart].place != Place::kRestart) ++restart;
  ASSERT_EQ(restart, 30u);
  ASSERT_EQ(page.lines.size(), 30u + 1 + 27);
  // The right column is made by 70 blanks at the start of the text itself; its lines are placed at
  // the left like all the others.
  const std::string indent(70, ' ');
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    if (i == restart) continue;
    EXPECT_EQ(page.lines[i].place, Place::kLeft) << i;
    // This checks both directions at once: lines after the divider must begin with the blanks, and
    // lines before it must not. An empty line on the left is simply unequal.
    EXPECT_EQ(page.lines[i].text.compare(0, 70, indent) == 0, i > restart) << i;
  }
  const auto text = [&](std::size_t i) { return page.lines[i].text; };
  EXPECT_EQ(text(0), "General Keys:");
  EXPECT_EQ(text(4), "");
  EXPECT_EQ(text(5), "Module Specific Keys:");
  EXPECT_EQ(text(17), "    Ctrl+F: Flip Stereo");
  EXPECT_EQ(text(18), "    Ctrl+R: Turn on all channels");
  EXPECT_EQ(text(19), "    Ctrl+A: Save volume and panning options");
  EXPECT_EQ(text(23), "Mode Specific Keys:");
  EXPECT_EQ(text(29), "    Y: Switch plasma effcet displaying at scope mode");
  EXPECT_EQ(text(31), indent + "Mode Selection Keys:");
  EXPECT_EQ(text(42), indent);
  EXPECT_EQ(text(43), indent + "Fileselector Keys:");
  // Index 57 is the last of the 30 + 1 + 27 = 58 lines, so this also fixes where the page ends.
  EXPECT_EQ(text(57), indent + "    Alt+M: Sort by time");
}

}  // namespace
