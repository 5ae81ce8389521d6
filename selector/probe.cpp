/*
 * Works out what to show for a module, in two separate ways. For a file on disk, DescribeModule
 * takes the database record or else reads the header and size through DOS. For the module held by
 * the engine, EngineModuleLines copies the song and instrument names into a ModuleLines, and the
 * title and author rules work on that copy alone. LoadModuleTitled joins loading to the title
 * rules, so the shown title follows each load it makes.
 */
#include "selector/probe.h"

#include "engine/engine.h"
#include "platform/dos/dos.h"
#include "selector/database.h"
#include "selector/dir_entry.h"
#include "support/format.h"
#include "survey/windows.h"

namespace {

constexpr std::size_t kDisplayTitleLength = 30;
constexpr std::size_t kTitleColumns = 46;

struct TitleField {
  std::string_view extension;
  uint32_t offset;
  uint32_t bytes;
  bool trimmed;  // XM: trimmed, zero bytes inside stay; else up to the first zero byte
};
constexpr TitleField kTitleFields[] = {
    {"MOD", 0, 20, false},
    {"S3M", 0, 28, false},
    {"XM", 17, 20, true},
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool OneOf(char character, std::string_view set) {
  return set.find(character) != std::string_view::npos;
}

// Reads the title field and the size of a module file; both stay empty when
// the file cannot be opened.
void ReadHeader(std::string_view full_path, std::string_view extension, std::string& title,
                uint32_t& size) {
  title.clear();
  size = 0;
  uint16_t handle = 0;
  if (DosOpen(full_path, kDosReadOnly, handle) != kDosOk) return;
  DosFileSize(handle, size);
  for (const TitleField& field : kTitleFields) {
    if (field.extension != extension) continue;
    std::string bytes(field.bytes, '\0');
    uint32_t at = 0;
    uint32_t read = 0;
    // A file too short for the field still gives a title: read holds the bytes really got, and the
    // title is made from those.
    if (DosSeek(handle, static_cast<int32_t>(field.offset), kDosSeekStart, at) == kDosOk &&
        DosRead(handle, bytes.data(), field.bytes, read) == kDosOk) {
      // Drops the unread zero bytes of the buffer, which the trimmed XM case would otherwise not
      // cut at the first zero.
      bytes.resize(read);
      title = field.trimmed ? Trim(bytes) : bytes.substr(0, bytes.find('\0'));
    }
  }
  DosClose(handle);
}

}  // namespace

std::string HeaderTitle(std::string_view full_path, std::string_view extension) {
  std::string title;
  uint32_t size = 0;
  ReadHeader(full_path, extension, title, size);
  return title;
}

std::string DescribeModule(std::string_view full_path) {
  const std::string name = FileNameOf(full_path);
  std::string line;
  // The file is opened only when the database has no record of it.
  if (FindRecord(full_path)) {
    line = RecordDisplayLine();
  } else {
    std::string title;
    uint32_t size = 0;
    ReadHeader(full_path, ExtensionOf(name).substr(0, 4), title, size);
    // Whole kilobytes, rounded down: 2047 bytes show as 1k. The line is 46 + 4 + 1 = 51 columns
    // when title and size fit.
    line = PadRight(title, kTitleColumns) + PadLeft(Decimal(static_cast<int32_t>(size / 1024)), 4) +
           "k";
  }
  // The window title takes only the start of the line, and the file name when those 28 columns are
  // blank.
  std::string shown = Trim(std::string_view(line).substr(0, 28));
  if (shown.empty()) shown = name;
  SetHostTitle("Searching (" + shown + ")");
  return line;
}

std::string ModuleLines::Instrument(int k) const {
  // Callers look past the end on purpose (the line after the last instrument), so any index is
  // accepted.
  return k >= 0 && static_cast<std::size_t>(k) < instruments.size() ? instruments[k]
                                                                    : std::string();
}

ModuleLines EngineModuleLines() {
  ModuleLines lines;
  GetSongName(lines.song_name);
  const int count = GetInstrumentCount();
  lines.instruments.resize(count);
  for (int k = 0; k < count; ++k) GetInstrumentName(static_cast<uint8_t>(k), lines.instruments[k]);
  return lines;
}

std::string CleanLine(std::string_view line) {
  std::string text(line);
  for (char& character : text) {
    if (OneOf(character, "#-<=>_")) character = ' ';
  }
  return Trim(text);
}

void AnalyseLine(std::string_view line, int next, const ModuleLines& lines, std::string& author) {
  // The leading space lets " BY " match at the start of a line too. As CleanLine has trimmed the
  // end, a closing "by" has no space after it and is left to the last rule.
  const std::string text = " " + CleanLine(line);
  const std::string upper = UpperText(text);
  // The position is found in the upper-case copy but cut from text, which keeps the author's own
  // case: in " song by Foo" the match is at 5 and the author starts at 9.
  if (const std::size_t by = upper.find(" BY "); by != std::string::npos)
    author = text.substr(by + 4);
  // " BY :" also matches the rule above, which then sets author to text starting with the colon;
  // this branch replaces it with the next instrument's name, or the one after if that is blank
  // once cleaned.
  if (Contains(upper, " BY:") || Contains(upper, " BY :")) {
    author = CleanLine(lines.Instrument(next));
    if (author.empty()) author = lines.Instrument(next + 1);
  } else if (const std::size_t copyright = upper.find("(C)"); copyright != std::string::npos) {
    author = Trim(std::string_view(text).substr(copyright + 3));
  }
  if (upper.size() > 2 && upper.ends_with(" BY")) author = lines.Instrument(next);
  author = Trim(author);
}

// Tries three layouts of the first three instrument names, the first match winning: a separator, a
// blank and a title; a blank and a title; a title between two separators. The lambdas count
// instruments from 1, ModuleLines from 0.
std::string TitleFromInstruments(const ModuleLines& lines) {
  auto name = [&](int k) { return Trim(lines.Instrument(k - 1)); };
  auto separator = [&](int k) {
    const std::string text = name(k);
    return text.starts_with("---") || text.starts_with("___");
  };
  if (separator(1) && name(2).empty() && !name(3).empty()) return name(3);
  if (name(1).empty() && !name(2).empty()) return name(2);
  if (separator(1) && separator(3)) return name(2);
  return {};
}

std::string FindAuthor(const ModuleLines& lines) {
  std::string author;
  // The line after the song name is instrument 0, so a song name ending in "by" takes its author
  // from there.
  AnalyseLine(lines.song_name, 0, lines, author);
  const std::string first = Trim(lines.Instrument(0));
  constexpr std::string_view kMarks = "#+-=";
  // A marked first instrument overrides an author found in the song name: "#Foo#" gives "Foo". A
  // name starting with "---" is left out, being a separator.
  if (!first.empty() && OneOf(first[0], kMarks) && !first.starts_with("---")) {
    std::string rest = first.substr(1);
    if (!rest.empty() && OneOf(rest.back(), kMarks)) rest.back() = ' ';
    author = Trim(rest);
  }
  // The line is instrument k - 1 and the one after it is k, both from 0. Numbers past the end give
  // "", which matches no rule.
  for (int k = 1; author.empty() && k <= 99; ++k)
    AnalyseLine(lines.Instrument(k - 1), k, lines, author);
  if (author.empty()) {
    // Last resort, reading instruments 1 to 5 counted from 0; the loop runs to its end, so the
    // last match wins.
    for (int k = 1; k <= 5; ++k) {
      const std::string name = lines.Instrument(k);
      if (Contains(name, "/") || Contains(name, " of ")) author = name;
    }
  }
  return Trim(author);
}

std::string MakeDisplayTitle(const ModuleLines& lines, std::string_view file_name) {
  std::string title = Trim(lines.song_name);
  if (title.empty()) {
    title = TitleFromInstruments(lines);
    // FindAuthor takes such names for authors, so they are not used as titles.
    if (Contains(title, "/") || Contains(title, " of ")) title.clear();
    // Cuts the credit off: "Song by Foo" becomes "Song ". A name starting with "by " becomes empty
    // and falls through to the file name.
    if (const std::size_t by = title.find("by "); by != std::string::npos) title.resize(by);
  }
  if (title.empty()) {
    title = CapitaliseWords(LowerText(file_name));
    std::size_t digits = title.size();
    while (digits > 0 && title[digits - 1] >= '0' && title[digits - 1] <= '9') --digits;
    // Sets a closing number apart: "axelf2" ends as "Axelf 2". A name of digits only gets the
    // space in front, which the trim removes.
    if (digits < title.size()) title.insert(digits, " ");
    title = Trim(title);
  }
  return title;
}

uint8_t LoadModuleTitled(std::string_view path, uint32_t file_offset, uint8_t use_dma) {
  SetDisplayTitle("");
  const uint8_t result = LoadModule(path, file_offset, use_dma);
  const std::string name = FileNameOf(path);
  // The title is set whatever result is; without usable names it comes from the file name up to
  // its first dot.
  const std::string title = MakeDisplayTitle(EngineModuleLines(), name.substr(0, name.find('.')));
  SetDisplayTitle(title.substr(0, kDisplayTitleLength));
  return result;
}

std::string FindAuthor() { return FindAuthor(EngineModuleLines()); }

int32_t TotalRows() {
  int32_t rows = 0;
  const int orders = GetOrderCount();
  // A pattern used at several orders is counted at each of them.
  for (int order = 0; order < orders; ++order) rows += GetPatternRows(static_cast<uint16_t>(order));
  return rows;
}

// The sequencer's measure of the whole song, to the nearest second.
int32_t PlayingTime() { return static_cast<int32_t>((MeasurePlayingTimeMs() + 500) / 1000); }
