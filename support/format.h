#pragma once
// Text and number formatting shared by every screen: numbers, times, dates,
// file names, padding, trimming and case conversion. Texts are std::string
// holding CP437 bytes and are never longer than kMaxTextLength; results that
// would be longer are cut there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr std::size_t kMaxTextLength = 255;

// Cuts a text to kMaxTextLength characters.
std::string CutText(std::string text);

// --- country information ------------------------------------------------------

struct CountryInfo {
  uint8_t date_order = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char time_separator = ':';
  // Capitals of the characters 80h..FFh (index 0 is character 80h).
  std::array<uint8_t, 128> upper_case{};
};

// The upper-case table MS-DOS gives for code page 437.
CountryInfo DefaultCountryInfo();

// Start-up: reads the country information from DOS once.
void ReadCountryInfo();
// Replaces the country information in use (start-up, or a fixed one).
void UseCountryInfo(const CountryInfo& info);
const CountryInfo& CurrentCountryInfo();

// --- numbers ------------------------------------------------------------------

std::string Decimal(int32_t value);
// Decimal padded on the left with "0" to the width; never cut.
std::string ZeroPad(int32_t value, int width);
// Decimal with "," between groups of three digits (1234567 gives 1,234,567).
std::string WithCommas(int32_t value);
// Hexadecimal of the 32-bit pattern, capitals, without leading zeros.
std::string Hex(int32_t value);
std::string Hex2(uint8_t value);
std::string Hex8(int32_t value);
// NUL, space and FFh removed from both ends, then read as decimal, or as
// hexadecimal after a leading "$". Unreadable texts give 0.
int32_t TextToNumber(std::string_view text);
// Reads a whole text as an optionally signed decimal 32-bit integer; false
// when any character does not belong to one, the text is empty, or it overflows.
bool ReadInteger(std::string_view text, int32_t& value);
// "s" unless the flag is 0 and the count is 1.
std::string Plural(int flag, int32_t count);
// part * 100 / whole written with one decimal ("0.0" when whole is 0).
std::string Percentage(int32_t part, int32_t whole);

// --- times (seconds) --------------------------------------------------------------

std::string MinSec(int32_t seconds);
std::string HourMinSec(int32_t seconds);
// HourMinSec above 3600 seconds, else MinSec.
std::string Duration(int32_t seconds);

// --- dates --------------------------------------------------------------------

struct DateTime {
  uint16_t year = 1980;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

// Unpacks a DOS packed date and time.
DateTime UnpackDosDateTime(uint16_t dos_date, uint16_t dos_time);

struct FileDateText {
  std::string date;  // MM-DD-YYYY
  std::string age;   // " (today)", " (3d)", " (1y 1m)", ...
};
// The file's date and its age against today's date from DOS.
FileDateText FileDateAge(const DateTime& file);
FileDateText FileDateAge(const DateTime& file, const DateTime& today);

const char* MonthName(int month);  // 1..12, "" otherwise
const char* WeekdayName(int day);  // 0..6 from Saturday, "" otherwise
// 0..6, 0 = Saturday.
int DayOfWeek(int year, int month, int day);
// "March 5 1997, Wednesday"
std::string LongDate(int year, int month, int day);
// The date in the country's order joined by "/", " at ", and the time
// joined by the country's time separator.
std::string CountryDateTime(int year, int month, int day, int hour, int minute, int second);

// --- strings -------------------------------------------------------------------

std::string PadLeft(std::string_view text, std::size_t width, char fill = ' ');
std::string PadRight(std::string_view text, std::size_t width, char fill = ' ');
// Removes NUL, TAB, space and FFh from both ends.
std::string Trim(std::string_view text);

uint8_t UpperChar(uint8_t character);
uint8_t LowerChar(uint8_t character);
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);
bool StartsWithText(std::string_view text, std::string_view start);
std::string StripAccents(std::string_view text);
// Capitals at the start and after a space, ! ' ( , . ; ? [ or `.
std::string CapitaliseWords(std::string_view text);
// "README.TXT" gives "README   TXT"; a name without an extension is padded to 12.
std::string Name83(std::string_view name);
std::string AddBackslash(std::string_view path);
// Keeps a root such as "C:\" as it is.
std::string RemoveBackslash(std::string_view path);
// The directory of the running program, absolute, ending in a backslash.
std::string ProgramDir();
// The program's title, also the host window title while no module plays.
inline constexpr std::string_view ProgramTitle = "Orbandel Player";
// Expands a DOS path to drive and full path, resolving "." and "..".
std::string ExpandPath(std::string_view path);
// The characters up to the first zero byte (or the whole field).
std::string ZeroTerminated(std::span<const uint8_t> field);
std::string ZeroTerminated(std::span<const char> field);
