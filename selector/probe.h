#pragma once
// Module probing: what a module is without playing it. A quick look for the
// selectors (DescribeModule: the database's facts, or the title from the
// file's header and the size), and, once the engine holds a module, the title
// the program shows for it, its author and its playing time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The display line of a module file: from its database record when it is
// known, else the title read from its header padded to 46 and the size in
// kilobytes ("   0k" below 1024 bytes). Sets the host window title to
// "Searching (title)".
std::string DescribeModule(std::string_view full_path);
// The title field of a module file by its extension: MOD 20 bytes at 0, S3M
// 28 bytes at 0 (both up to the first zero byte), XM 20 bytes at 17 trimmed;
// what the file holds of it when it is shorter; "" for other extensions or a
// file that cannot be read.
std::string HeaderTitle(std::string_view full_path, std::string_view extension);

// LoadModule with the title the program shows for the module set from its
// song name, its instrument names or its file name (at most 30 characters).
uint8_t LoadModuleTitled(std::string_view path, uint32_t file_offset, uint8_t use_dma);

// The song name and instrument names the title and author rules read.
struct ModuleLines {
  std::string song_name;
  std::vector<std::string> instruments;  // instrument k (from 0) is entry k
  // Instrument k's name, "" past the end.
  std::string Instrument(int k) const;
};
// The loaded module's lines, as the engine returns them.
ModuleLines EngineModuleLines();

// Every character of # - < = > _ becomes a space; then trimmed.
std::string CleanLine(std::string_view line);
// One line's author rules; author keeps its value unless a rule sets it.
// next is the number of the instrument after the line (from 0).
void AnalyseLine(std::string_view line, int next, const ModuleLines& lines, std::string& author);
std::string TitleFromInstruments(const ModuleLines& lines);
std::string FindAuthor(const ModuleLines& lines);
// The title the program shows: the song name, a title from the instrument
// names, or the file name (without extension) in capitalised words.
std::string MakeDisplayTitle(const ModuleLines& lines, std::string_view file_name);

// For the loaded module.
std::string FindAuthor();
// The loaded module's playing time in whole seconds, rounded: the song played
// from its start to its end with every jump, break, loop, delay and change of
// speed or tempo (MeasurePlayingTimeMs, at most 30 minutes); 0 without a
// module. Every use of the playing time goes through here.
int32_t PlayingTime();
// The sum of the pattern rows at every order of the loaded module.
int32_t TotalRows();
