// The program's environment, its own path and command tail, the date and
// time, and the country information.
#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"

namespace pc {

namespace {

// A separator DOS can show: printable ASCII punctuation (a multibyte
// character of the host locale keeps the default).
bool IsSeparator(char c) {
  return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') &&
         !(c >= 'a' && c <= 'z') && c != '%';
}

// Expands the shorthands of a host date or time format.
std::string ExpandFormat(std::string_view format) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char conversion = format[i + 1];
      if (conversion == 'D') {
        out += "%m/%d/%y";
        ++i;
        continue;
      }
      if (conversion == 'F') {
        out += "%Y-%m-%d";
        ++i;
        continue;
      }
      if (conversion == 'T') {
        out += "%H:%M:%S";
        ++i;
        continue;
      }
      if (conversion == 'R') {
        out += "%H:%M";
        ++i;
        continue;
      }
      if (conversion == 'r') {
        out += "%I:%M:%S %p";
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// Reads the date order and separator from a format like "%d.%m.%Y".
void ReadDateFormat(std::string_view format, DosCountryInfo& info) {
  const std::string expanded = ExpandFormat(format);
  std::string order;
  char separator = 0;
  for (size_t i = 0; i + 1 < expanded.size(); ++i) {
    if (expanded[i] != '%') continue;
    char conversion = expanded[i + 1];
    if (conversion == 'E' || conversion == 'O' || conversion == '-') {
      if (i + 2 >= expanded.size()) break;
      conversion = expanded[i + 2];
      ++i;
    }
    if (conversion == 'd' || conversion == 'e') order += 'd';
    if (conversion == 'm') order += 'm';
    if (conversion == 'y' || conversion == 'Y') order += 'y';
    ++i;
    if (separator == 0 && order.size() == 1 && i + 1 < expanded.size() && expanded[i + 1] != '%') {
      separator = expanded[i + 1];
    }
  }
  if (order == "mdy") info.date_order = 0;
  if (order == "dmy") info.date_order = 1;
  if (order == "ymd") info.date_order = 2;
  if (IsSeparator(separator)) info.date_separator = separator;
}

void ReadTimeFormat(std::string_view format, DosCountryInfo& info) {
  const std::string expanded = ExpandFormat(format);
  const size_t hour = expanded.find_first_of("HIkl", expanded.find('%'));
  if (hour == std::string::npos) return;
  info.time_format = (expanded[hour] == 'H' || expanded[hour] == 'k') ? 1 : 0;
  if (hour + 1 < expanded.size() && IsSeparator(expanded[hour + 1]))
    info.time_separator = expanded[hour + 1];
}

}  // namespace

void ReadCountryFormats(std::string_view date_format, std::string_view time_format,
                        DosCountryInfo& info) {
  ReadDateFormat(date_format, info);
  ReadTimeFormat(time_format, info);
}

void DosServices::SetUpCountry() {
  country_ = DosCountryInfo{};
  if (settings_.country_from_host) {
    locale_t host = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (host != static_cast<locale_t>(0)) {
      ReadCountryFormats(nl_langinfo_l(D_FMT, host), nl_langinfo_l(T_FMT, host), country_);
      const std::string_view decimal = nl_langinfo_l(RADIXCHAR, host);
      const std::string_view thousands = nl_langinfo_l(THOUSEP, host);
      if (decimal.size() == 1) country_.decimal_separator = decimal[0];
      if (thousands.size() == 1 && thousands[0] != decimal[0])
        country_.thousands_separator = thousands[0];
      freelocale(host);
    }
  }
  if (settings_.country_date_order && *settings_.country_date_order <= 2) {
    country_.date_order = *settings_.country_date_order;
  }
  if (settings_.country_time_separator) country_.time_separator = *settings_.country_time_separator;
}

}  // namespace pc

using pc::DosServices;

std::optional<std::string> DosGetEnvironment(std::string_view name) {
  pc::DosYield();
  return DosServices::Current().EnvironmentValue(name);
}

std::vector<std::string> DosEnvironmentStrings() {
  pc::DosYield();
  return DosServices::Current().environment();
}

std::string DosProgramPath() {
  pc::DosYield();
  return DosServices::Current().program_path();
}

std::vector<std::string> DosCommandLine() {
  pc::DosYield();
  return DosServices::Current().command_line();
}

DosDate DosGetDate() {
  pc::DosYield();
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  DosDate date;
  date.year = static_cast<uint16_t>(local.tm_year + 1900);
  date.month = static_cast<uint8_t>(local.tm_mon + 1);
  date.day = static_cast<uint8_t>(local.tm_mday);
  date.weekday = static_cast<uint8_t>(local.tm_wday);
  return date;
}

DosTime DosGetTime() {
  pc::DosYield();
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  DosTime time;
  time.hour = static_cast<uint8_t>(local.tm_hour);
  time.minute = static_cast<uint8_t>(local.tm_min);
  time.second = static_cast<uint8_t>(local.tm_sec);
  time.hundredths = static_cast<uint8_t>(now.tv_nsec / 10'000'000);
  return time;
}

DosCountryInfo DosGetCountryInfo() {
  pc::DosYield();
  return DosServices::Current().country();
}
