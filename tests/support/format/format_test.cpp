/*
 * Checks the helpers that turn numbers, times, dates, names and paths into text and back, mostly
 * through tables of results and expected values. Plain helpers are tested without a machine;
 * FormatMachineTest builds one on a temporary drive C: for those that ask DOS for the program's
 * directory, the country or today's date. The country information is one shared setting that both
 * the date text and the case conversion use, so tests that change it put the default back.
 */
#include "support/format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/testing/stepped_settings.h"

namespace {

// The call under test runs while the table is being built, so all results exist before the first
// comparison.
struct TextCase {
  std::string got;
  std::string expected;
};

// A mismatch does not stop the loop; the case number in the failure counts from 0.
void ExpectCases(const std::vector<TextCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

// Limits worth knowing: ZeroPad counts the sign in the width (-5 in 3 places is -05) and never
// cuts a longer number, Hex shows a negative number as its 32-bit pattern, and Percentage gives
// 0.0 for a total of zero instead of dividing by it. Plural drops the s for (0, 1) but not for (1,
// 1), so the second number alone does not decide.
TEST(Format, Numbers) {
  ExpectCases({
      {Decimal(-42), "-42"},
      {Decimal(0), "0"},
      {ZeroPad(7, 3), "007"},
      {ZeroPad(12345, 3), "12345"},
      {ZeroPad(-5, 3), "-05"},
      {WithCommas(0), "0"},
      {WithCommas(999), "999"},
      {WithCommas(1000), "1,000"},
      {WithCommas(1234567), "1,234,567"},
      {WithCommas(100000), "100,000"},
      {WithCommas(2147483647), "2,147,483,647"},
      {Hex(0), "0"},
      {Hex(255), "FF"},
      {Hex(0x1A2B), "1A2B"},
      {Hex(-1), "FFFFFFFF"},
      {Hex2(10), "0A"},
      {Hex8(255), "000000FF"},
      {Plural(0, 1), ""},
      {Plural(0, 2), "s"},
      {Plural(0, 0), "s"},
      {Plural(1, 1), "s"},
      {Percentage(1, 3), "33.3"},
      {Percentage(50, 100), "50.0"},
      {Percentage(5, 0), "0.0"},
  });
}

// TextToNumber is the lenient reader: it ignores blanks, zero bytes and FFh around the number,
// takes $ as hexadecimal, and gives 0 for text it cannot read. ReadInteger is the strict one: a
// blank on either side or a value one past the 32-bit range makes it report failure.
TEST(Format, TextToNumberAndReadInteger) {
  struct Case {
    const char* text;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {"12", 12}, {" 12\xFF", 12}, {"$F", 15}, {"$ff", 255},
      {"$", 0},   {"1x", 0},       {"", 0},    {"-2147483648", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.number) << c.text;
  // The length is given because the leading zero byte would end a plain C string at once.
  EXPECT_EQ(TextToNumber(std::string_view("\0-7", 3)), -7);

  struct ReadCase {
    const char* text;
    bool readable;
    int32_t value;
  };
  const std::vector<ReadCase> reads = {
      {"0", true, 0},           {"-10", true, -10},        {"+3", true, 3},
      {"", false, 0},           {"-", false, 0},           {"A", false, 0},
      {" 1", false, 0},         {"1 ", false, 0},          {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0}, {"-2147483649", false, 0},
  };
  for (const ReadCase& c : reads) {
    int32_t value = 99;
    EXPECT_EQ(ReadInteger(c.text, value), c.readable) << c.text;
    // After a failed read the test makes no demand on what value holds.
    if (c.readable) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Minutes and hours grow past two digits instead of wrapping. Duration changes to hours only above
// 3600 seconds, so exactly one hour still shows as 60:00.
TEST(Format, Times) {
  ExpectCases({
      {MinSec(65), "01:05"},
      {MinSec(0), "00:00"},
      {MinSec(6000), "100:00"},
      {HourMinSec(3661), "01:01:01"},
      {HourMinSec(360000), "100:00:00"},
      {Duration(3599), "59:59"},
      {Duration(3600), "60:00"},
      {Duration(3601), "01:00:01"},
  });
}

// The ages fit a count of 365 days to a year and 30 to a month. From 1996-05-10 to 1997-06-15 that
// is 365 + 30 + 5 = 400 days; taking off a year leaves 35, which shows as 1m.
TEST(Format, FileDateAge) {
  const DateTime today{1997, 6, 15};
  struct Case {
    DateTime file;
    const char* date;
    const char* age;
  };
  const std::vector<Case> cases = {
      {{1997, 6, 15}, "06-15-1997", " (today)"}, {{1997, 6, 14}, "06-14-1997", " (yestday)"},
      {{1997, 6, 5}, "06-05-1997", " (10d)"},    {{1997, 4, 15}, "04-15-1997", " (2m)"},
      {{1996, 5, 10}, "05-10-1996", " (1y 1m)"},  // 400 days by the coarse count
      {{1995, 6, 15}, "06-15-1995", " (2y 0m)"}, {{1997, 6, 16}, "06-16-1997", " (future)"},
  };
  for (const Case& c : cases) {
    const FileDateText text = FileDateAge(c.file, today);
    EXPECT_EQ(text.date, c.date);
    EXPECT_EQ(text.age, c.age) << c.date;
  }
}

// DOS counts years from 1980, so 17 means 1997, and stores seconds halved, so 29 means 58 and an
// odd second cannot be expressed.
TEST(Format, DosDateUnpacking) {
  // 1997-06-15 14:30:58
  const uint16_t date = static_cast<uint16_t>((17 << 9) | (6 << 5) | 15);
  const uint16_t time = static_cast<uint16_t>((14 << 11) | (30 << 5) | 29);
  const DateTime unpacked = UnpackDosDateTime(date, time);
  EXPECT_EQ(unpacked.year, 1997);
  EXPECT_EQ(unpacked.month, 6);
  EXPECT_EQ(unpacked.day, 15);
  EXPECT_EQ(unpacked.hour, 14);
  EXPECT_EQ(unpacked.minute, 30);
  EXPECT_EQ(unpacked.second, 58);
}

// The dates include a leap day and the first day of 2000. A month number outside the year gives an
// empty name.
TEST(Format, Calendar) {
  struct Case {
    int year, month, day, weekday;
  };
  // 0 = Saturday.
  const std::vector<Case> cases = {
      {2000, 1, 1, 0}, {1997, 3, 5, 4}, {1980, 1, 1, 3}, {2024, 2, 29, 5}, {1999, 12, 31, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayOfWeek(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month;
  ExpectCases({
      {LongDate(1997, 3, 5), "March 5 1997, Wednesday"},
      {LongDate(2000, 1, 1), "January 1 2000, Saturday"},
      {MonthName(13), ""},
      {WeekdayName(1), "Sunday"},
  });
}

// Orders 0, 1 and 2 put the month, the day and the year first. An unknown order such as 3 drops
// the date but keeps the time.
TEST(Format, CountryDateTime) {
  CountryInfo info = DefaultCountryInfo();
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {0, "03/05/1997 at 07.08.09"},
      {1, "05/03/1997 at 07.08.09"},
      {2, "1997/03/05 at 07.08.09"},
      {3, " at 07.08.09"},
  };
  for (const auto& [order, expected] : cases) {
    info.date_order = order;
    info.time_separator = '.';
    // Changes to the local copy take effect only through this call.
    UseCountryInfo(info);
    EXPECT_EQ(CountryDateTime(1997, 3, 5, 7, 8, 9), expected);
  }
  UseCountryInfo(DefaultCountryInfo());
  // The year is written as given: 97 is neither widened to 1997 nor padded to four digits.
  EXPECT_EQ(CountryDateTime(97, 12, 1, 23, 0, 5), "12/01/97 at 23:00:05");
}

// Padding never shortens a text, and PadRight stops at 255 characters even when asked for 300.
// Trim strips control characters, blanks and FFh from both ends but keeps the blank inside "ab c".
TEST(Format, PaddingAndTrimming) {
  ExpectCases({
      {PadLeft("ab", 5), "   ab"},
      {PadRight("ab", 5, '.'), "ab..."},
      {PadLeft("abcdef", 3), "abcdef"},
      {PadRight("", 0), ""},
      {std::to_string(PadRight("x", 300).size()), "255"},
      {Trim(std::string("\0\t ab c \xFF", 9)), "ab c"},
      {Trim(" \t "), ""},
  });
}

TEST(Format, CaseConversion) {
  UseCountryInfo(DefaultCountryInfo());
  ExpectCases({
      {UpperText("abcXYZ09"), "ABCXYZ09"},
      // Pair table: 129 -> 154, 130 -> 144, 135 -> 128, 160 -> 143.
      {UpperText("\x81\x82\x87\xA0"), "\x9A\x90\x80\x8F"},
      // Others above 7Fh through the country table: 84h -> 8Eh, 85h -> 'A', A4h -> A5h, B3h
      // unchanged.
      {UpperText("\x84\x85\xA4\xB3"), "\x8E\x41\xA5\xB3"},
      {LowerText("ABC\x9A\x90\x80\x8E"), "abc\x81\x82\x87\x8E"},
      {StripAccents("\x80\x81\x82\x83\x87\x8C\x8E\x90\x93\x99\x9A\xA0\xA1\xA4\xA5\xB0"),
       "CueacIAEoOUainN\xB0"},
      {CapitaliseWords("the (best) of,all;time.x?y[z`w'v!u"), "The (Best) Of,All;Time.X?Y[Z`W'V!U"},
      {CapitaliseWords("\x84pfel"), "\x8Epfel"},
  });
  CountryInfo custom = DefaultCountryInfo();
  // The table covers only the characters from 80h up, so B3h has its entry at index 33h.
  custom.upper_case[0xB3 - 0x80] = 0xB4;
  UseCountryInfo(custom);
  EXPECT_EQ(UpperText("\xB3"), "\xB4");
  UseCountryInfo(DefaultCountryInfo());
  EXPECT_TRUE(StartsWithText("scope.mod", "SCO"));
  // The comparison ignores case above 7Fh as well: 81h matches 9Ah. The literal is split because
  // the letters b and e would otherwise be read as more digits of the hex escape.
  EXPECT_TRUE(
      StartsWithText("\x81"
                     "ber",
                     "\x9A"));
  EXPECT_FALSE(StartsWithText("sc", "scope"));
}

TEST(Format, NamesAndPaths) {
  ExpectCases({
      {Name83("README.TXT"), "README   TXT"},
      {Name83("A.B"), "A        B  "},
      {Name83("NOEXT"), "NOEXT       "},
      {Name83(".."), "..          "},
      {Name83("LONG.HTML"), "LONG     HTM"},
      {AddBackslash("C:\\DIR"), "C:\\DIR\\"},
      {AddBackslash("C:\\"), "C:\\"},
      {AddBackslash(""), ""},
      {RemoveBackslash("C:\\"), "C:\\"},
      {RemoveBackslash("C:\\DIR\\"), "C:\\DIR"},
      {RemoveBackslash("DIR"), "DIR"},
      {ZeroTerminated(std::span<const char>("AB\0CD", 5)), "AB"},
      {ZeroTerminated(std::span<const char>("ABCD", 4)), "ABCD"},
  });
}

// The program lies in C:\PLAYER\ORBANDEL.EXE on a temporary drive C:.
class FormatMachineTest : public ::testing::Test {
 protected:
  // Process number and test name keep the folders of tests running side by side apart. The program
  // file can be empty, as only its path matters here.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("orbandel_format_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "PLAYER");
    std::ofstream(folder_ / "PLAYER" / "ORBANDEL.EXE") << "";
  }
  // The machine goes before the folder that serves as its drive.
  void TearDown() override {
    machine_.reset();
    std::filesystem::remove_all(folder_);
    UseCountryInfo(DefaultCountryInfo());
  }
  // The host's own country settings are switched off, so the results do not depend on where the
  // test runs.
  void StartMachine(std::optional<uint8_t> date_order, std::optional<char> time_separator) {
    pc::MachineSettings settings = pc::SteppedSettings();
    settings.drives['C'] = folder_.string();
    settings.program_path = (folder_ / "PLAYER" / "ORBANDEL.EXE").string();
    settings.country_from_host = false;
    settings.country_date_order = date_order;
    settings.country_time_separator = time_separator;
    machine_ = std::make_unique<pc::Machine>(settings);
  }

  std::filesystem::path folder_;
  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(FormatMachineTest, ProgramDirAndExpandedPaths) {
  StartMachine(std::nullopt, std::nullopt);
  EXPECT_EQ(ProgramDir(), "C:\\PLAYER\\");
  // DOS numbers drives from 0 for A:, so 2 is C:.
  DosSetCurrentDrive(2);
  ASSERT_EQ(DosSetCurrentDirectory("C:\\PLAYER"), kDosOk);
  EXPECT_EQ(ExpandPath("X.MOD"), "C:\\PLAYER\\X.MOD");
  // Dots are resolved against C:\PLAYER, and a backslash at the end is kept.
  EXPECT_EQ(ExpandPath("..\\A\\.\\B\\"), "C:\\A\\B\\");
  EXPECT_EQ(ExpandPath("\\ROOT.TXT"), "C:\\ROOT.TXT");
  EXPECT_EQ(ExpandPath("c:"), "C:\\PLAYER");
}

TEST_F(FormatMachineTest, CountryInformationFromDos) {
  StartMachine(uint8_t{1}, '.');
  ReadCountryInfo();
  EXPECT_EQ(CountryDateTime(1997, 3, 5, 7, 8, 9), "05/03/1997 at 07.08.09");
}

TEST_F(FormatMachineTest, FileDateAgeAgainstTodayFromDos) {
  StartMachine(std::nullopt, std::nullopt);
  // DOS gives the host's date; a reading that straddles midnight is taken again.
  DosDate today;
  DateTime file;
  std::string age;
  do {
    today = DosGetDate();
    file.year = today.year;
    file.month = today.month;
    file.day = today.day;
    // With one argument FileDateAge asks DOS for today itself, a second reading that may fall on
    // the next day.
    age = FileDateAge(file).age;
  } while (DosGetDate().day != today.day);
  EXPECT_EQ(age, " (today)");
  file.year = static_cast<uint16_t>(today.year + 1);
  EXPECT_EQ(FileDateAge(file).age, " (future)");
}

}  // namespace
