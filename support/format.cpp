/*
 * Turns numbers, times, dates, file names and paths into text, and reads numbers back from it. The
 * one piece of shared state is the country record, which ReadCountryInfo replaces through
 * UseCountryInfo; upper-casing and CountryDateTime depend on it, so their results can change after
 * that call. Larger functions are built on small ones: times and dates on ZeroPad, the program's
 * directory on ExpandPath and AddBackslash. Characters are single bytes of a code page, so case
 * changes never alter a text's length. CutText applies the common length limit, silently dropping
 * what lies beyond it.
 */
#include "support/format.h"

#include <cstdio>
#include <vector>

#include "platform/dos/dos.h"

namespace {

// Holds the built-in defaults until UseCountryInfo replaces the whole record.
CountryInfo country = DefaultCountryInfo();

// Accented letters of the code page with both a small and a capital form.
struct CasePair {
  uint8_t small;
  uint8_t capital;
};
// UpperChar and LowerChar both search this table, so each pair converts in both directions.
// UpperChar looks here before the country table: 130 becomes 144 here, while the default country
// table would give a plain 'E'.
constexpr std::array<CasePair, 10> kCasePairs = {{
    {129, 154},
    {130, 144},
    {135, 128},
    {147, 167},
    {148, 153},
    {150, 152},
    {160, 143},
    {161, 140},
    {162, 149},
    {163, 151},
}};

// Zero and 0xFF bytes count as blanks too. Tabs count only for Trim; TextToNumber leaves them in,
// so a number with a tab before it reads as 0.
bool IsTrimmed(uint8_t character, bool with_tab) {
  return character == 0 || character == ' ' || character == 0xFF || (with_tab && character == '\t');
}

// The result points into the caller's text and is valid only as long as that text. A text of
// nothing but blanks gives an empty view.
std::string_view TrimView(std::string_view text, bool with_tab) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsTrimmed(static_cast<uint8_t>(text[first]), with_tab)) ++first;
  while (last > first && IsTrimmed(static_cast<uint8_t>(text[last - 1]), with_tab)) --last;
  return text.substr(first, last - first);
}

// Uses the country table alone, without kCasePairs, so an accented small letter may become a plain
// capital.
uint8_t CountryUpper(uint8_t character) {
  if (character >= 'a' && character <= 'z') return static_cast<uint8_t>(character - 'a' + 'A');
  if (character >= 0x80) return country.upper_case[character - 0x80];
  return character;
}

std::string TwoDigits(int value) { return ZeroPad(value, 2); }

// Only differences between two counts mean anything. Neighbouring dates can share a count: January
// 31 gives 30 + 31 = 61 and February 1 gives 60 + 1 = 61 on top of the year's days.
int32_t DayCount(const DateTime& date) {
  return int32_t{date.year} * 365 + int32_t{date.month} * 30 + int32_t{date.day};
}

}  // namespace

std::string CutText(std::string text) {
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

// --- country information ------------------------------------------------------

CountryInfo DefaultCountryInfo() {
  CountryInfo info;
  // Each upper-half character first maps to itself, so those missing from kUpper stay unchanged.
  for (std::size_t i = 0; i < info.upper_case.size(); ++i)
    info.upper_case[i] = static_cast<uint8_t>(0x80 + i);
  // Code page 437: accented small letters map to their capital where the code
  // page has one, else to the plain ASCII capital; everything else stays.
  constexpr std::array<std::array<uint8_t, 2>, 25> kUpper = {{
      {0x81, 0x9A}, {0x82, 0x45}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41},
      {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45},
      {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F},
      {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59},
      {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5},
  }};
  // The table covers only characters from 0x80 up, hence the offset: 0x81 is stored at index 1.
  for (const auto& [small, capital] : kUpper) info.upper_case[small - 0x80] = capital;
  return info;
}

void ReadCountryInfo() {
  const DosCountryInfo dos = DosGetCountryInfo();
  // Only the date order and time separator are taken from DOS; the case table stays the built-in
  // one.
  CountryInfo info = DefaultCountryInfo();
  info.date_order = static_cast<uint8_t>(dos.date_order);
  info.time_separator = dos.time_separator;
  UseCountryInfo(info);
}

void UseCountryInfo(const CountryInfo& info) { country = info; }

const CountryInfo& CurrentCountryInfo() { return country; }

// --- numbers ------------------------------------------------------------------

std::string Decimal(int32_t value) { return std::to_string(value); }

// The width includes the minus sign: -5 at width 3 becomes "-05". A number wider than the width is
// not shortened to it.
std::string ZeroPad(int32_t value, int width) {
  const bool negative = value < 0;
  // Widened before negating, because the smallest 32-bit number has no positive 32-bit
  // counterpart.
  std::string digits = std::to_string(negative ? -int64_t{value} : int64_t{value});
  const int digit_width = negative ? width - 1 : width;
  if (digit_width > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<std::size_t>(digit_width) - digits.size(), '0');
  }
  if (negative) digits.insert(0, 1, '-');
  return CutText(std::move(digits));
}

std::string WithCommas(int32_t value) {
  const std::string digits = std::to_string(value < 0 ? -int64_t{value} : int64_t{value});
  std::string result = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come form whole groups of three: 1234567 gets one
    // before the 2 and one before the 5. The test on i prevents a leading comma in 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

std::string Hex(int32_t value) {
  std::string text = Hex8(value);
  const std::size_t first = text.find_first_not_of('0');
  // Zero consists of nothing but zeros, so no first digit is found and one "0" is returned.
  // Negative numbers keep all eight digits: -1 gives "FFFFFFFF".
  return first == std::string::npos ? "0" : text.substr(first);
}

std::string Hex2(uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string Hex8(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += Hex2(static_cast<uint8_t>(bits >> shift));
  return text;
}

// Accepts an optional sign and then digits up to the end of the text; blanks are refused. The
// caller's value is written only on success.
bool ReadInteger(std::string_view text, int32_t& value) {
  std::size_t position = 0;
  bool negative = false;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  if (position == text.size()) return false;
  int64_t magnitude = 0;
  for (; position < text.size(); ++position) {
    const char digit = text[position];
    if (digit < '0' || digit > '9') return false;
    magnitude = magnitude * 10 + (digit - '0');
    // Allows one more than INT32_MAX so that -2147483648 can be read; the check after the loop
    // refuses that magnitude without a minus. Testing at each digit also keeps the 64-bit sum from
    // overflowing on long input.
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX) return false;
  value = static_cast<int32_t>(result);
  return true;
}

// A leading '$' marks hexadecimal. Unreadable text gives 0, which a caller cannot tell from a
// written zero.
int32_t TextToNumber(std::string_view text) {
  const std::string_view trimmed = TrimView(text, false);
  if (!trimmed.empty() && trimmed[0] == '$') {
    const std::string_view digits = trimmed.substr(1);
    // Eight digits fill 32 bits exactly, so the sum cannot overflow; "$FFFFFFFF" comes back as -1.
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t result = 0;
    for (const char digit : digits) {
      const uint8_t upper = UpperChar(static_cast<uint8_t>(digit));
      if (upper >= '0' && upper <= '9') {
        result = result * 16 + (upper - '0');
      } else if (upper >= 'A' && upper <= 'F') {
        result = result * 16 + (upper - 'A' + 10);
      } else {
        return 0;
      }
    }
    return static_cast<int32_t>(result);
  }
  int32_t result = 0;
  return ReadInteger(trimmed, result) ? result : 0;
}

// The ending is left out only for flag 0 with a count of exactly 1; a count of 0 takes the "s".
std::string Plural(int flag, int32_t count) { return flag == 0 && count == 1 ? "" : "s"; }

std::string Percentage(int32_t part, int32_t whole) {
  if (whole == 0) return "0.0";
  char text[64];
  // Converted to double before multiplying, so large counts cannot overflow: 1 of 3 gives "33.3".
  std::snprintf(text, sizeof text, "%.1f", double(part) * 100.0 / double(whole));
  return text;
}

// --- times ----------------------------------------------------------------------

std::string MinSec(int32_t seconds) {
  if (seconds < 0) seconds = 0;
  return ZeroPad(seconds / 60, 2) + ":" + TwoDigits(seconds % 60);
}

std::string HourMinSec(int32_t seconds) {
  if (seconds < 0) seconds = 0;
  return ZeroPad(seconds / 3600, 2) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

std::string Duration(int32_t seconds) {
  // Exactly 3600 seconds still shows as "60:00"; 3601 is the first to show hours, as "01:00:01".
  return seconds > 3600 ? HourMinSec(seconds) : MinSec(seconds);
}

// --- dates ------------------------------------------------------------------------

DateTime UnpackDosDateTime(uint16_t dos_date, uint16_t dos_time) {
  DateTime result;
  // DOS packs the year since 1980 into the top seven bits, then four bits of month and five of
  // day: 0x5521 gives 1980 + 42 = 2022, month 9, day 1. Nothing is range-checked, so a zero date
  // yields month 0 and day 0.
  result.year = static_cast<uint16_t>(1980 + (dos_date >> 9));
  result.month = static_cast<uint8_t>((dos_date >> 5) & 0x0F);
  result.day = static_cast<uint8_t>(dos_date & 0x1F);
  result.hour = static_cast<uint8_t>(dos_time >> 11);
  result.minute = static_cast<uint8_t>((dos_time >> 5) & 0x3F);
  // DOS stores seconds in steps of two, so a stored 29 means 58.
  result.second = static_cast<uint8_t>((dos_time & 0x1F) * 2);
  return result;
}

FileDateText FileDateAge(const DateTime& file) {
  const DosDate dos = DosGetDate();
  DateTime today;
  today.year = dos.year;
  today.month = dos.month;
  today.day = dos.day;
  return FileDateAge(file, today);
}

// The age uses a coarse day count (365-day years, 30-day months), not a calendar.
FileDateText FileDateAge(const DateTime& file, const DateTime& today) {
  FileDateText result;
  result.date = TwoDigits(file.month) + "-" + TwoDigits(file.day) + "-" + ZeroPad(file.year, 4);
  const int32_t days = DayCount(today) - DayCount(file);
  std::string age;
  if (days < 0) {
    age = "future";
  } else {
    // For 400 days this gives 1 year, then 35 / 30 = 1 month and 5 days left over, shown as "1y
    // 1m"; days appear only for ages under 30 days. A remainder of 360 days or more counts as 12
    // months.
    const int32_t years = days / 365;
    const int32_t months = days % 365 / 30;
    const int32_t rest = days % 365 % 30;
    if (years == 0 && months == 0) {
      age = rest == 0 ? "today" : rest == 1 ? "yestday" : Decimal(rest) + "d";
    } else if (years == 0) {
      age = Decimal(months) + "m";
    } else {
      age = Decimal(years) + "y " + Decimal(months) + "m";
    }
  }
  result.age = " (" + age + ")";
  return result;
}

const char* MonthName(int month) {
  constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
  return month >= 1 && month <= 12 ? kMonths[static_cast<std::size_t>(month - 1)] : "";
}

// Day 0 is Saturday, matching the result of DayOfWeek.
const char* WeekdayName(int day) {
  constexpr std::array<const char*, 7> kDays = {"Saturday",  "Sunday",   "Monday", "Tuesday",
                                                "Wednesday", "Thursday", "Friday"};
  return day >= 0 && day <= 6 ? kDays[static_cast<std::size_t>(day)] : "";
}

int DayOfWeek(int year, int month, int day) {
  // Zeller's formula counts January and February as months 13 and 14 of the year before. For
  // January 1, 2000 that means month 13 of 1999, and the sum 1 + 36 + 99 + 24 + 4 + 95 = 259
  // divides by 7 exactly: 0, a Saturday.
  if (month == 1 || month == 2) {
    month += 12;
    --year;
  }
  const int century_year = year % 100;
  const int century = year / 100;
  const int h =
      (day + (month + 1) * 26 / 10 + century_year + century_year / 4 + century / 4 + 5 * century) %
      7;
  // A C++ remainder takes the sign of the sum, so a negative one is moved into the range 0 to 6.
  return h < 0 ? h + 7 : h;
}

std::string LongDate(int year, int month, int day) {
  return CutText(std::string(MonthName(month)) + " " + Decimal(day) + " " + Decimal(year) + ", " +
                 WeekdayName(DayOfWeek(year, month, day)));
}

std::string CountryDateTime(int year, int month, int day, int hour, int minute, int second) {
  const std::string d = TwoDigits(day);
  const std::string m = TwoDigits(month);
  // Padding never shortens, so a year passed as 2000 appears with all four digits.
  const std::string y = TwoDigits(year);
  std::string date;
  switch (country.date_order) {
    case 0: date = m + "/" + d + "/" + y; break;
    case 1: date = d + "/" + m + "/" + y; break;
    case 2: date = y + "/" + m + "/" + d; break;
    // Any other date order leaves the date empty, and the text then starts with " at ".
    default: break;
  }
  const std::string separator(1, country.time_separator);
  return date + " at " + TwoDigits(hour) + separator + TwoDigits(minute) + separator +
         TwoDigits(second);
}

// --- strings ----------------------------------------------------------------------

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
  std::string result(text);
  // A text already wider than the width is kept, subject only to the common length limit.
  if (result.size() < width) result.insert(0, width - result.size(), fill);
  return CutText(std::move(result));
}

std::string PadRight(std::string_view text, std::size_t width, char fill) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), fill);
  return CutText(std::move(result));
}

std::string Trim(std::string_view text) { return std::string(TrimView(text, true)); }

uint8_t UpperChar(uint8_t character) {
  if (character >= 'a' && character <= 'z') return static_cast<uint8_t>(character - 'a' + 'A');
  if (character < 0x80) return character;
  for (const CasePair& pair : kCasePairs) {
    if (pair.small == character) return pair.capital;
  }
  return country.upper_case[character - 0x80];
}

// Accented capitals outside kCasePairs stay as they are, so this does not undo every UpperChar: by
// the default table 132 becomes 142, but 142 is left alone here.
uint8_t LowerChar(uint8_t character) {
  if (character >= 'A' && character <= 'Z') return static_cast<uint8_t>(character - 'A' + 'a');
  for (const CasePair& pair : kCasePairs) {
    if (pair.capital == character) return pair.small;
  }
  return character;
}

std::string UpperText(std::string_view text) {
  std::string result(text.substr(0, kMaxTextLength));
  for (char& character : result)
    character = static_cast<char>(UpperChar(static_cast<uint8_t>(character)));
  return result;
}

std::string LowerText(std::string_view text) {
  std::string result(text.substr(0, kMaxTextLength));
  for (char& character : result)
    character = static_cast<char>(LowerChar(static_cast<uint8_t>(character)));
  return result;
}

bool StartsWithText(std::string_view text, std::string_view start) {
  // Both sides are capitalised, so case is ignored; an empty start matches any text.
  return UpperText(text).starts_with(UpperText(start));
}

// Letters keep their case and each byte is replaced by one byte; characters not listed pass
// through.
std::string StripAccents(std::string_view text) {
  std::string result(text.substr(0, kMaxTextLength));
  for (char& character : result) {
    switch (static_cast<uint8_t>(character)) {
      case 128: character = 'C'; break;
      case 129:
      case 150:
      case 163: character = 'u'; break;
      case 130:
      case 136:
      case 137: character = 'e'; break;
      case 131:
      case 132:
      case 133:
      case 134:
      case 160: character = 'a'; break;
      case 135: character = 'c'; break;
      case 140: character = 'I'; break;
      case 142:
      case 143: character = 'A'; break;
      case 144: character = 'E'; break;
      case 147:
      case 148:
      case 162: character = 'o'; break;
      case 149:
      case 153:
      case 167: character = 'O'; break;
      case 151:
      case 152:
      case 154: character = 'U'; break;
      case 161: character = 'i'; break;
      case 164: character = 'n'; break;
      case 165: character = 'N'; break;
      default: break;
    }
  }
  return result;
}

std::string CapitaliseWords(std::string_view text) {
  constexpr std::string_view kWordStarts = " !'(,.;?[`";
  std::string result(text.substr(0, kMaxTextLength));
  for (std::size_t i = 0; i < result.size(); ++i) {
    // A word starts at the beginning or after one of the listed marks; a hyphen is not among them,
    // so "rock-n'roll" becomes "Rock-n'Roll". Other letters are not made small.
    if (i == 0 || kWordStarts.find(result[i - 1]) != std::string_view::npos) {
      result[i] = static_cast<char>(CountryUpper(static_cast<uint8_t>(result[i])));
    }
  }
  return result;
}

std::string Name83(std::string_view name) {
  // "." and ".." have no extension; every other name splits at its first dot.
  const std::size_t dot = name == "." || name == ".." ? std::string_view::npos : name.find('.');
  if (dot == std::string_view::npos) return PadRight(name, 12);
  // With a base name of up to eight characters the result is always 12 wide, so names line up in
  // columns: "SONG.MOD" becomes "SONG", five spaces and "MOD". The extension is cut to three
  // characters, the base name is not.
  return PadRight(name.substr(0, dot), 8) + " " + PadRight(name.substr(dot + 1, 3), 3);
}

std::string AddBackslash(std::string_view path) {
  std::string result(path);
  // An empty path stays empty, because a lone backslash would turn it into the root directory.
  if (!result.empty() && result.back() != '\\') result += '\\';
  return CutText(std::move(result));
}

std::string RemoveBackslash(std::string_view path) {
  std::string result(path);
  // Three characters are taken for a drive root such as "C:\", which needs its backslash.
  if (result.size() != 3 && !result.empty() && result.back() == '\\') result.pop_back();
  return result;
}

// Works on the text alone and does not check that the path exists. With C:\MODS as the current
// directory, "..\NEW\" starts from the part MODS, drops it, adds NEW and gives "C:\NEW\".
std::string ExpandPath(std::string_view path) {
  std::string drive;
  if (path.size() >= 2 && path[1] == ':') {
    drive = std::string(1, static_cast<char>(UpperChar(static_cast<uint8_t>(path[0])))) + ":";
    path.remove_prefix(2);
  } else {
    drive = std::string(1, static_cast<char>('A' + DosGetCurrentDrive())) + ":";
  }
  std::vector<std::string> parts;
  auto add_parts = [&parts](std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\\');
      const std::string_view part = text.substr(0, end);
      if (part == "..") {
        // At the root there is nothing left to drop, so a further ".." is ignored.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  };
  if (path.empty() || path[0] != '\\') {
    std::string current;
    // This call numbers drives from 1 for A, while DosGetCurrentDrive counts from 0, so C is 3
    // here and 2 there. If the call fails, the path is resolved from the root.
    if (DosGetCurrentDirectory(static_cast<uint8_t>(drive[0] - 'A' + 1), current) == kDosOk)
      add_parts(current);
  }
  add_parts(path);
  std::string result = drive + "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    result += parts[i];
  }
  // The root already ends in a backslash, so one is added only after a directory or file part.
  if (!parts.empty() && path.ends_with('\\')) result += '\\';
  return CutText(std::move(result));
}

std::string ProgramDir() {
  const std::string program = DosProgramPath();
  // Keeps everything up to the last backslash or colon. Without either the directory is empty, and
  // ExpandPath then returns the current directory.
  const std::size_t cut = program.find_last_of("\\:");
  const std::string directory =
      cut == std::string::npos ? std::string() : program.substr(0, cut + 1);
  std::string result = ExpandPath(directory);
  if (result.size() > 67) result.resize(67);
  // The closing backslash lets callers append a file name directly.
  return AddBackslash(result);
}

std::string ZeroTerminated(std::span<const uint8_t> field) {
  std::string result;
  for (const uint8_t character : field) {
    // The field needs no zero byte: reading also stops at its end or at the length limit.
    if (character == 0 || result.size() == kMaxTextLength) break;
    result += static_cast<char>(character);
  }
  return result;
}

std::string ZeroTerminated(std::span<const char> field) {
  return ZeroTerminated(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(field.data()), field.size()));
}
