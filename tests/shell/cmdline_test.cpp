/*
 * Checks how command line arguments are recognised as option words despite small typing errors,
 * and how environment values are looked up. FillCommandWords puts the arguments into a shared
 * table, replacing what was there; WordPresent then searches that table and CommandWord reads
 * single entries, counted from 1. The table has to be filled before either is asked. WordsMatch
 * compares two strings without it.
 */
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"

namespace {

TEST(CommandLine, ForgivingWordMatch) {
  struct Case {
    const char* argument;
    const char* word;
    bool present;
  };
  // A missing last letter, one wrong letter or one swapped pair is forgiven; an extra letter or
  // two wrong ones are not. A two-letter word allows no wrong letter: -hx fails for hl, while -387
  // passes for 386.
  const std::vector<Case> cases = {
      {"/SCOPE", "scope", true},   {"-scope", "scope", true},
      {"-scop", "scope", true},    {"-scpoe", "scope", true},
      {"-scape", "scope", true},   {"-ecops", "scope", true},  // swap at the ends
      {"-scopes", "scope", false}, {"scope", "scope", false},
      {"-sc", "scope", false},     {"-scxpx", "scope", false},
      {"-socpe", "scope", true},   {"-copse", "scope", false},  // rotated
      {"-h", "hl", true},          {"-lh", "hl", true},
      {"-hx", "hl", false},        {"-", "hl", false},
      {"-387", "386", true},       {"-486", "386", true},
      {"-38", "386", true},        {"-3", "386", false},
      {"/NoDmA", "nodma", true},   {"-searchal", "SEARCHALL", true},
  };
  for (const Case& c : cases) {
    FillCommandWords({c.argument});
    EXPECT_EQ(WordPresent(c.word), c.present) << c.argument << " for " << c.word;
  }
}

TEST(CommandLine, NationalLettersMatchThroughUpperCase) {
  // These are ü and Ü in the DOS code page. The literals are split because b and e are hex digits
  // and would be read as part of the escape.
  EXPECT_TRUE(
      WordsMatch("\x81"
                 "ber",
                 "\x9A"
                 "BER"));
  EXPECT_FALSE(WordsMatch("", "A"));
  EXPECT_TRUE(WordsMatch("", ""));
}

TEST(CommandLine, TableHoldsFifteenEntriesOfAtMost128Characters) {
  std::vector<std::string> arguments(15, "-x");
  arguments.push_back("-scope");
  FillCommandWords(arguments);
  EXPECT_FALSE(WordPresent("scope")) << "a 16th argument is never seen";
  arguments[14] = "-scope";
  FillCommandWords(arguments);
  EXPECT_TRUE(WordPresent("scope"));
  EXPECT_EQ(CommandWord(15), "-SCOPE");
  EXPECT_EQ(CommandWord(16), "");
  EXPECT_EQ(CommandWord(0), "");

  const std::string long_word = "-" + std::string(126, 'a') + "bc";  // 129 characters
  FillCommandWords({long_word});
  EXPECT_EQ(CommandWord(1).size(), kCommandWordLength);
  EXPECT_TRUE(WordPresent(std::string(126, 'a') + "b")) << "compared by its first 128 characters";
  // The stored entry has 127 letters after its dash, two fewer than this word.
  EXPECT_FALSE(WordPresent(std::string(126, 'a') + "bcd"));
}

TEST(CommandLine, EveryEntryIsTested) {
  FillCommandWords({"-deck", "scope", "-nodma"});
  EXPECT_TRUE(WordPresent("deck"));
  EXPECT_TRUE(WordPresent("nodma"));
  EXPECT_FALSE(WordPresent("scope"));
}

}  // namespace

namespace {

TEST(CommandLineMachine, WordsAndEnvironmentFromDos) {
  pc::MachineSettings settings = pc::SteppedSettings();
  settings.program_arguments = {"-scpoe", "/NoHdCheck"};
  pc::Machine machine(settings);
  // Without arguments the words come from the running machine, so it must exist first.
  FillCommandWords();
  EXPECT_EQ(CommandWord(1), "-SCPOE");
  EXPECT_TRUE(WordPresent("scope"));
  EXPECT_TRUE(WordPresent("nohdcheck"));
  EXPECT_FALSE(WordPresent("deck"));

  EXPECT_EQ(EnvironmentValue("ultrasnd"), "220,1,1,11,5");
  EXPECT_EQ(EnvironmentValue("UltraSnd"), "220,1,1,11,5");
  EXPECT_EQ(EnvironmentValue("ORBANDEL_NO_SUCH_VARIABLE"), "");
}

}  // namespace
