// Module probing: the title and author rules, the header titles the file
// selector shows, the title set at load time and the playing time.
#include "selector/probe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/dos_services.h"
#include "tests/selector/selector_fixture.h"

namespace {

using namespace std::string_literals;

// Checks how a module gets its title and author, first as plain text rules and then through files
// on a stepped machine. The rule tests use Lines to pair a song name with instrument names and
// hand them to FindAuthor or MakeDisplayTitle, with no machine needed. The later tests write small
// or damaged files to drive C: and compare the selector line from DescribeModule, or the song name
// left by LoadModuleTitled. Each successful load is followed by UnloadModule before the next one.
ModuleLines Lines(std::string song, std::vector<std::string> instruments) {
  return ModuleLines{std::move(song), std::move(instruments)};
}

// Each mark turns into one blank and then the ends are trimmed, so inner marks still separate
// words and a line of nothing but marks ends up empty.
TEST(ProbeRules, CleanLineBlanksTheMarksAndTrims) {
  EXPECT_EQ(CleanLine("  ##>> Song_Name <<##  "), "Song Name");
  EXPECT_EQ(CleanLine("a-b=c"), "a b c");
  EXPECT_EQ(CleanLine("----"), "");
}

TEST(ProbeRules, AuthorRules) {
  struct Case {
    const char* what;
    ModuleLines lines;
    const char* author;
  };
  // After "by" or "(C)" the rest of the line is the author, year included. When nothing follows,
  // the next name that is not empty is taken, which is how "made by :" skips a blank line to reach
  // Jogeir. Among several "by" lines the first wins, but among lines with a slash or "of" the last
  // does, so "c of d" beats "a/b".
  const Case cases[] = {
      {"title by name", Lines("Space Debris by Captain", {}), "Captain"},
      {"(C) year and name", Lines("Dreams (C) 1994 Lizardking", {}), "1994 Lizardking"},
      {"song name ending in by", Lines("music by", {"Purple Motion", "x"}), "Purple Motion"},
      {"by and a colon takes the next name", Lines("", {"composed by:", "Skaven", "rest"}),
       "Skaven"},
      {"by and a spaced colon", Lines("", {"made by :", "", "Jogeir"}), "Jogeir"},
      {"marks around a group", Lines("", {"#Future Crew#", "x"}), "Future Crew"},
      {"three dashes do not count", Lines("", {"---Future Crew---", "x"}), ""},
      {"plus and equals marks", Lines("", {"+Lizardking="}), "Lizardking"},
      {"a group with a slash", Lines("", {"x", "nothing", "Karsten / Kosmic", "y"}),
       "Karsten / Kosmic"},
      {"the last of the slashes wins", Lines("", {"", "a/b", "", "c of d"}), "c of d"},
      {"the song name comes before the instruments", Lines("Tune by Tim", {"by Tom"}), "Tim"},
      {"the first instrument line with an author wins", Lines("", {"plain", "by Anna", "by Bert"}),
       "Anna"},
      {"nothing usable", Lines("Just a song", {"bass", "drum"}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAuthor(c.lines), c.author) << c.what;
}

TEST(ProbeRules, TitleRules) {
  struct Case {
    const char* what;
    ModuleLines lines;
    const char* file_name;
    const char* title;
  };
  // The song name wins when there is one. Otherwise an instrument name serves only in certain
  // places, such as the second after an empty first, and the file name is the last resort. Cutting
  // before "by" keeps the blank, hence "Tune ". From the file name, letters after the first become
  // small and one blank goes before a run of digits, so SONG12 gives "Song 12".
  const Case cases[] = {
      {"the song name", Lines("  Stardust Memories ", {"x"}), "SDM", "Stardust Memories"},
      {"second instrument when the first is empty", Lines("", {"", "Hidden Title"}), "A",
       "Hidden Title"},
      {"third after a separator and an empty one", Lines("", {"-----", "", "Third"}), "A", "Third"},
      {"second between separators", Lines("", {"___", "Middle", "---"}), "A", "Middle"},
      {"a slash in it means an author", Lines("", {"", "me / group"}), "SONG", "Song"},
      {"cut before by", Lines("", {"", "Tune by Ann"}), "A", "Tune "},
      {"the file name in words", Lines("", {"x", "y"}), "SPACE2", "Space 2"},
      {"a run of digits", Lines("", {}), "SONG12", "Song 12"},
      {"words after marks", Lines("", {}), "MY_SONG", "My_song"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDisplayTitle(c.lines, c.file_name), c.title) << c.what;
}

using DescribeTest = SelectorTest;

// Real modules of the corpus on drive D: the whole song, as orbandel-render
// --playing-time measured it (112.579, 188.746, 351.435 and 215.800 s).
TEST_F(DescribeTest, PlayingTimeOfRealModulesIsTheWholeSong) {
  if (!std::filesystem::is_directory(ORBANDEL_MODULES_DIR)) {
    GTEST_SKIP() << "no module corpus at " << ORBANDEL_MODULES_DIR;
  }
  settings_.drives['D'] = ORBANDEL_MODULES_DIR;
  // SetUp has already started a machine without drive D:, and the harness takes its settings when
  // it is built, so a new one is needed.
  StartMachine();
  // The expected values are the measured times rounded to the nearest second: 112.579 gives 113
  // and 351.435 gives 351.
  const std::pair<const char*, int32_t> cases[] = {
      {"bb/bb2.s3m", 113},
      {"heroes-sound-tracks/heroes02.xm", 189},
      {"ironseed-data/CHARGEN.MOD", 351},
      {"bomberclone-data/cinderella_clown.mod", 216},
  };
  for (const auto& [module, seconds] : cases) {
    const std::string host = std::string(ORBANDEL_MODULES_DIR) + "/" + module;
    // The init capture gives the lambda its own copy, as a structured binding cannot be captured
    // directly before C++20.
    harness().Run([&, seconds = seconds] {
      const std::string path = pc::DosServices::Current().HostToDosPath(host).value_or("");
      EXPECT_EQ(LoadModuleTitled(path, 0, 0), kLoadOk) << host;
      EXPECT_EQ(PlayingTime(), seconds) << host;
      UnloadModule();
      return 0;
    });
  }
}

TEST_F(DescribeTest, HeaderTitlesAndSizes) {
  module_writer::Bytes mod(2048, 'x');
  // All 20 characters are used with no ending zero, and the 'x' bytes that follow must not leak
  // into the title.
  for (int i = 0; i < 20; ++i) mod[i] = static_cast<uint8_t>("TWENTY CHARS EXACTLY"[i]);
  WriteFile("FULL.MOD", mod);
  module_writer::Bytes s3m(40, 'y');
  for (int i = 0; i < 28; ++i) s3m[i] = static_cast<uint8_t>('A' + i % 26);
  WriteFile("LONG.S3M", s3m);
  module_writer::Bytes xm(100, 0);
  // The identifying text takes 17 bytes, so two of the three blanks belong to the title and must
  // be trimmed. The s suffix keeps the zero byte, where a plain literal would end the string.
  const std::string xm_head = "Extended Module:   My\0Song    "s;
  std::copy(xm_head.begin(), xm_head.end(), xm.begin());
  WriteFile("ZERO.XM", xm);
  WriteText("SHORT.MOD", "Tiny");
  WriteText("NOTE.TXT", "Title of a text");
  module_writer::Bytes binary = {0x01, 0x07, 0x1B, 0xFF, 0x00, 'Z'};
  WriteFile("BIN.MOD", binary);

  struct Case {
    const char* path;
    std::string line;
  };
  // No database is written here, so the lines come from the files alone. A zero ends the MOD
  // title, which drops the Z of BIN.MOD, but stays inside the XM title. A file shorter than its
  // title field still shows what it has, and a missing one gives blanks and 0k instead of an
  // error.
  const Case cases[] = {
      {"C:\\FULL.MOD", PadRight("TWENTY CHARS EXACTLY", 46) + "   2k"},
      {"C:\\LONG.S3M", PadRight("ABCDEFGHIJKLMNOPQRSTUVWXYZAB", 46) + "   0k"},
      {"C:\\ZERO.XM", PadRight(std::string("My\0Song", 7), 46) + "   0k"},
      {"C:\\SHORT.MOD", PadRight("Tiny", 46) + "   0k"},
      {"C:\\NOTE.TXT", std::string(46, ' ') + "   0k"},
      {"C:\\BIN.MOD", PadRight("\x01\x07\x1B\xFF", 46) + "   0k"},
      {"C:\\MISSING.MOD", std::string(46, ' ') + "   0k"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeModule(c.path), c.line) << c.path;
}

TEST_F(DescribeTest, LoadingSetsTheTitleTheProgramShows) {
  WriteFile("SPACE2.MOD", SmallMod("", {"", ""}));
  WriteFile("NAMED.MOD", SmallMod("  Real Name  ", {"x"}));
  WriteFile("INSTR.MOD", SmallMod("", {"", "From The Samples"}));
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"C:\\SPACE2.MOD", "Space 2"},
      {"C:\\NAMED.MOD", "Real Name"},
      {"C:\\INSTR.MOD", "From The Samples"},
  };
  for (const Case& c : cases) {
    // An assertion, because after a failed load the song name read below would say nothing about
    // this module.
    ASSERT_EQ(LoadModuleTitled(c.path, 0, 0), kLoadOk) << c.path;
    std::string name;
    GetSongName(name);
    EXPECT_EQ(name, c.title) << c.path;
    UnloadModule();
  }
}

// A file that opens but is not recognised and a file that is not there must stay distinguishable
// to the caller.
TEST_F(DescribeTest, AFailedLoadPassesTheResultOn) {
  WriteText("BROKEN.MOD", "not a module at all");
  EXPECT_EQ(LoadModuleTitled("C:\\BROKEN.MOD", 0, 0), kLoadUnknownFormat);
  EXPECT_EQ(LoadModuleTitled("C:\\NONE.MOD", 0, 0), kLoadCannotOpen);
}

}  // namespace
