#include "platform/video/text_screen.h"

#include <array>

#include "platform/board/bios.h"
#include "platform/dos/cp437.h"
#include "platform/machine/memory.h"
#include "platform/video/video_card.h"

namespace pc {

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kLastColourTextMode = 3;

// The VGA's colour order (blue is bit 0) in the terminal's (red is bit 0).
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(uint8_t attribute, bool blink) {
  const int foreground = attribute & 0x0F;
  const int background = blink ? (attribute >> 4) & 0x07 : attribute >> 4;
  auto code = [](int colour, int normal, int bright) {
    return std::to_string((colour & 8 ? bright : normal) + kTerminalColour[colour & 7]);
  };
  return "\x1b[" + code(foreground, 30, 90) + ";" + code(background, 40, 100) + "m";
}

// The screen as the BIOS data area describes it; false in a graphics mode.
bool CurrentCells(std::vector<uint8_t>& cells, int& columns, int& rows) {
  const uint8_t mode = BdaRead8(bda::kVideoMode);
  if (mode > kLastColourTextMode && mode != kMonochromeMode) return false;
  columns = BdaRead16(bda::kColumns);
  rows = BdaRead8(bda::kRowsMinusOne) + 1;
  const uint16_t segment = mode == kMonochromeMode ? 0xB000 : 0xB800;
  const uint16_t page = BdaRead16(bda::kPageOffset);
  cells.resize(static_cast<std::size_t>(columns) * rows * 2);
  for (std::size_t index = 0; index < cells.size(); ++index) {
    cells[index] = *FarPtr(segment, static_cast<uint16_t>(page + index));
  }
  return true;
}

}  // namespace

std::vector<std::string> TextCellLines(std::span<const uint8_t> cells, int columns, int rows) {
  std::vector<std::string> lines;
  for (int row = 0; row < rows; ++row) {
    std::string characters;
    for (int column = 0; column < columns; ++column) {
      const std::size_t index = (static_cast<std::size_t>(row) * columns + column) * 2;
      const uint8_t character = index < cells.size() ? cells[index] : 0;
      characters.push_back(static_cast<char>(character == 0 ? ' ' : character));
    }
    characters.erase(characters.find_last_not_of(' ') + 1);
    lines.push_back(Cp437ToUtf8(characters, Cp437Controls::kSymbols));
  }
  return lines;
}

bool CurrentTextScreenLines(std::vector<std::string>& lines) {
  std::vector<uint8_t> cells;
  int columns = 0, rows = 0;
  if (!CurrentCells(cells, columns, rows)) return false;
  lines = TextCellLines(cells, columns, rows);
  return true;
}

std::string TextCellsForTerminal(std::span<const uint8_t> cells, int columns, int rows, bool colour,
                                 bool blink) {
  auto cell = [&](int row, int column, int byte) -> uint8_t {
    const std::size_t index = (static_cast<std::size_t>(row) * columns + column) * 2 + byte;
    return index < cells.size() ? cells[index] : 0;
  };
  auto blank = [&](int row, int column) {
    const uint8_t character = cell(row, column, 0);
    if (character != ' ' && character != 0) return false;
    const uint8_t background = cell(row, column, 1) >> 4;
    return !colour || (blink ? background & 0x07 : background) == 0;
  };
  std::string text;
  std::size_t kept = 0;  // the text up to the last row that shows something
  for (int row = 0; row < rows; ++row) {
    int end = columns;
    while (end > 0 && blank(row, end - 1)) --end;
    for (int column = 0; column < end;) {
      const uint8_t attribute = cell(row, column, 1);
      std::string run;
      for (; column < end && cell(row, column, 1) == attribute; ++column) {
        const uint8_t character = cell(row, column, 0);
        run.push_back(static_cast<char>(character == 0 ? ' ' : character));
      }
      if (colour) text += Sgr(attribute, blink);
      text += Cp437ToUtf8(run, Cp437Controls::kSymbols);
    }
    if (colour && end > 0) text += "\x1b[0m";
    text += '\n';
    if (end > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

bool CurrentTextScreenForTerminal(bool colour, std::string& text) {
  std::vector<uint8_t> cells;
  int columns = 0, rows = 0;
  if (!CurrentCells(cells, columns, rows)) return false;
  const bool blink = (CurrentVideoCard().attribute()[0x10] & kAttributeBlink) != 0;
  text = TextCellsForTerminal(cells, columns, rows, colour, blink);
  return true;
}

}  // namespace pc
