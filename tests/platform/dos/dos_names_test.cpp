/*
 * Checks the rules that turn host file names into DOS 8.3 names. The tables cover the steps one at
 * a time: the short-name test, truncation, and alias building, where MakeAliasBasis prepares the
 * stem and MakeAlias joins a number to it. AssignDosNames is then run over whole directories, and
 * its result can be passed back in as the previous list so that names already given stay put. The
 * last test matches patterns against finished DOS names.
 */
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<std::string, std::string> NamesOf(const std::vector<pc::NamedEntry>& entries) {
  std::map<std::string, std::string> names;
  // A host name listed twice would keep only its last DOS name. The tests look names up with at(),
  // which throws when a host name got no entry.
  for (const pc::NamedEntry& entry : entries) names[entry.host_name] = entry.dos_name;
  return names;
}

TEST(DosNames, ShortNamesAndTruncation) {
  struct Case {
    const char* name;
    bool is_short;
    const char* truncated;
  };
  // Truncation cuts the base to eight characters and the extension to three, and keeps the case.
  // It cannot repair a second dot, a leading dot, a space, a plus or a star, so those give an
  // empty string. "name." is not short because of its bare dot, yet truncates to "name".
  const Case cases[] = {
      {"tune.mod", true, "tune.mod"},
      {"README", true, "README"},
      {"LONGNAME9.MOD", false, "LONGNAME.MOD"},
      {"a.long", false, "a.lon"},
      {"two.dots.mod", false, ""},
      {".hidden", false, ""},
      {"name.", false, "name"},
      {"with space.mod", false, ""},
      {"a+b.mod", false, ""},
      {"*.MOD", false, ""},
      {"~$!#(x).{}", true, "~$!#(x).{}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::IsShortName(c.name), c.is_short) << c.name;
    EXPECT_EQ(pc::TruncateToShortName(c.name), c.truncated) << c.name;
  }
}

TEST(DosNames, AliasesFollowTheHostName) {
  struct Case {
    const char* host;
    unsigned number;
    const char* alias;
  };
  // The last dot starts the extension; other dots and spaces drop out, and the two bytes of the
  // accented letter become one underscore. The number takes its room from the stem: "~1" leaves
  // six characters, "~12" leaves five. A name with nothing left, such as "...", gets "_" as its
  // stem.
  const Case cases[] = {
      {"A Long Module Name.xm", 1, "ALONGM~1.XM"},
      {"two.dots.mod", 1, "TWODOT~1.MOD"},
      {".hidden", 2, "HIDDEN~2"},
      {"song+remix.s3m", 1, "SONG_R~1.S3M"},
      {"caf\xC3\xA9 tunes.mod", 1, "CAF_TU~1.MOD"},
      {"verylongname.extension", 12, "VERYL~12.EXT"},
      {"...", 1, "_~1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::MakeAlias(pc::MakeAliasBasis(c.host), c.number), c.alias) << c.host;
  }
}

TEST(DosNames, DirectoryNamesAreUniqueAndStable) {
  const std::vector<std::string> hosts = {"tune.mod",
                                          "Mixed.S3m",
                                          "clash.mod",
                                          "CLASH.MOD",
                                          "Clash.Mod",
                                          "A Long Module Name.xm",
                                          "A Long Module Name 2.xm",
                                          "two.dots.mod",
                                          "TWODO~53.MOD"};
  const auto first = NamesOf(pc::AssignDosNames(hosts, {}));
  EXPECT_EQ(first.at("tune.mod"), "TUNE.MOD");
  EXPECT_EQ(first.at("Mixed.S3m"), "MIXED.S3M");
  // Of the names that meet in capitals, the one already in capitals keeps it.
  EXPECT_EQ(first.at("CLASH.MOD"), "CLASH.MOD");
  // The two losers get different numbers, 1 and 5, although their names differ only in case, so
  // the number depends on the case of the host name.
  EXPECT_EQ(first.at("Clash.Mod"), "CLASH~1.MOD");
  EXPECT_EQ(first.at("clash.mod"), "CLASH~5.MOD");
  // The number comes from the whole host name.
  EXPECT_EQ(first.at("A Long Module Name 2.xm"), "ALONGM~2.XM");
  EXPECT_EQ(first.at("A Long Module Name.xm"), "ALONG~93.XM");
  // A real file already holds the alias asked for.
  EXPECT_EQ(first.at("TWODO~53.MOD"), "TWODO~53.MOD");
  EXPECT_EQ(first.at("two.dots.mod"), "TWODO~54.MOD");

  // New names leave the others their aliases, in a new run too; one that
  // asks for a number already given takes the next while the run lasts.
  std::vector<std::string> more = hosts;
  more.push_back("A Long Module Name 1.xm");
  more.push_back("A Long Module Name 45.xm");
  const std::vector<pc::NamedEntry> previous = pc::AssignDosNames(hosts, {});
  // Passing the previous entries in is what reserves their aliases. "A Long Module Name 45.xm"
  // ends at 94 because 93 is already held by "A Long Module Name.xm".
  const auto same_run = NamesOf(pc::AssignDosNames(more, previous));
  for (const auto& [host, dos] : first) EXPECT_EQ(same_run.at(host), dos) << host;
  EXPECT_EQ(same_run.at("A Long Module Name 1.xm"), "ALONG~88.XM");
  EXPECT_EQ(same_run.at("A Long Module Name 45.xm"), "ALONG~94.XM");
  // The name that contends for 93 goes before the fresh run, since an empty previous list does not
  // record who held the number first.
  more.pop_back();
  const auto next_run = NamesOf(pc::AssignDosNames(more, {}));
  for (const auto& [host, dos] : first) EXPECT_EQ(next_run.at(host), dos) << host;
}

TEST(DosNames, ManyNamesOfOneStemStayUniqueShortNames) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 150; ++i) hosts.push_back("Song Number " + std::to_string(i) + ".mod");
  std::set<std::string> aliases;
  for (const pc::NamedEntry& entry : pc::AssignDosNames(hosts, {})) {
    EXPECT_TRUE(pc::IsShortName(entry.dos_name)) << entry.dos_name;
    aliases.insert(entry.dos_name);
  }
  EXPECT_EQ(aliases.size(), hosts.size());
  // The 99 slots, then the numbers after them in order.
  std::set<std::string> expected;
  for (int number = 1; number <= 150; ++number) {
    const std::string tail = "~" + std::to_string(number);
    // The stem shrinks as the number grows so that the base stays at eight characters: SONGNU~7,
    // SONGN~42, SONG~150.
    expected.insert(std::string("SONGNU").substr(0, 8 - tail.size()) + tail + ".MOD");
  }
  EXPECT_EQ(aliases, expected);
}

TEST(DosNames, WildcardsMatchAsFindFirstDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Base and extension are matched apart. A pattern without a dot asks for an empty extension, so
  // "*" takes README but not TUNE.MOD. A question mark also matches the blank after a short base,
  // as in "TUNE?.MOD", and what follows a star within its part is ignored, so "A*B.MOD" takes
  // AXYZ.MOD.
  const Case cases[] = {
      {"*.*", "TUNE.MOD", true},
      {"*.*", "README", true},
      {"*.*", "..", true},
      {"*.MOD", "TUNE.MOD", true},
      {"*.MOD", "TUNE.S3M", false},
      {"*.mod", "TUNE.MOD", true},
      {"T?NE.*", "TUNE.XM", true},
      {"TUNE?.MOD", "TUNE.MOD", true},
      {"TUN?.MOD", "TUNE1.MOD", false},
      {"*", "README", true},
      {"*", "TUNE.MOD", false},
      {"*.", "README", true},
      {"A*B.MOD", "AXYZ.MOD", true},
      {"TUNE.MOD", "TUNE.MOD", true},
      {"TUNE.MOD", "TUNE.MO", false},
      {"*.M*", "SONG.MOD", true},
      {"*.*", ".", true},
      {"*.MOD", "..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::DosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
