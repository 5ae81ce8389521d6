/*
 * Reads the visible text page from the emulated PC's memory and turns it into UTF-8 lines.
 * CurrentTextScreenLines takes mode, size and page offset from the BIOS data area, copies the
 * cells out and hands them to TextCellLines, which works on any buffer of cells.
 */
#include "platform/video/text_screen.h"

#include "platform/board/bios.h"
#include "platform/dos/cp437.h"
#include "platform/machine/memory.h"

namespace pc {

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kLastColourTextMode = 3;

}  // namespace

std::vector<std::string> TextCellLines(std::span<const uint8_t> cells, int columns, int rows) {
  std::vector<std::string> lines;
  for (int row = 0; row < rows; ++row) {
    std::string characters;
    for (int column = 0; column < columns; ++column) {
      // Two bytes per cell: row 1, column 2 of 80 columns is index 164; the attribute at 165 is
      // not used.
      const std::size_t index = (static_cast<std::size_t>(row) * columns + column) * 2;
      // Cells beyond the end of a short buffer count as blanks.
      const uint8_t character = index < cells.size() ? cells[index] : 0;
      characters.push_back(static_cast<char>(character == 0 ? ' ' : character));
    }
    // In an all-blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
    characters.erase(characters.find_last_not_of(' ') + 1);
    lines.push_back(Cp437ToUtf8(characters, Cp437Controls::kSymbols));
  }
  return lines;
}

bool CurrentTextScreenLines(std::vector<std::string>& lines) {
  const uint8_t mode = BdaRead8(bda::kVideoMode);
  if (mode > kLastColourTextMode && mode != kMonochromeMode) return false;
  const int columns = BdaRead16(bda::kColumns);
  const int rows = BdaRead8(bda::kRowsMinusOne) + 1;
  const uint16_t segment = mode == kMonochromeMode ? 0xB000 : 0xB800;
  const uint16_t page = BdaRead16(bda::kPageOffset);
  std::vector<uint8_t> cells(static_cast<std::size_t>(columns) * rows * 2);
  for (std::size_t index = 0; index < cells.size(); ++index) {
    // The cast makes the offset wrap within the 64 KiB segment, as a 16-bit offset does.
    cells[index] = *FarPtr(segment, static_cast<uint16_t>(page + index));
  }
  lines = TextCellLines(cells, columns, rows);
  return true;
}

}  // namespace pc
