/*
 * Turns a text screen into coloured Unicode cells and brings the terminal to a grid of cells with
 * as little output as it can. TextGrid fills the grid from the card's character and attribute
 * bytes; Paint compares a grid with shown_, the cells written last, and sends only the
 * differences. The painter also tracks the terminal's cursor and colours to leave out needless
 * sequences. This holds only while its output reaches the terminal whole and in order, so after
 * anything else has drawn there, Invalidate must come before the next Paint.
 */
#include "platform/host/terminal_painter.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/dos/cp437.h"

namespace pc::host {

namespace {

void AppendNumber(std::string& out, unsigned value) {
  char digits[12];
  const int length = std::snprintf(digits, sizeof digits, "%u", value);
  out.append(digits, static_cast<size_t>(length));
}

void AppendRgb(std::string& out, uint32_t colour) {
  AppendNumber(out, (colour >> 16) & 0xFF);
  out.push_back(';');
  AppendNumber(out, (colour >> 8) & 0xFF);
  out.push_back(';');
  AppendNumber(out, colour & 0xFF);
}

// Whether every terminal draws the character one cell wide, so the cursor
// is known to move on by one: ASCII, Latin-1, box drawing and blocks. The
// CP437 symbols (faces, suits, arrows) are drawn wide by some terminals.
bool SurelyNarrow(char32_t character) {
  // A false answer costs only one more cursor move, so doubtful characters are left out, as are
  // the control codes from 0x7F to 0x9F.
  return character < 0x7F || (character >= 0xA0 && character <= 0xFF) ||
         (character >= 0x2500 && character <= 0x259F);
}

}  // namespace

void TextGrid(const TextCellView& view, TerminalGrid& grid) {
  static const std::array<char32_t, 256> kCharacters = [] {
    std::array<char32_t, 256> characters{};
    for (int byte = 0; byte < 256; ++byte) characters[byte] = Cp437ToUnicode(uint8_t(byte));
    // The null character and the no-break space are drawn blank.
    characters[0x00] = U' ';
    characters[0xFF] = U' ';
    return characters;
  }();
  grid.columns = view.columns;
  grid.rows = view.rows;
  // Old cells are not cleared, since the loop sets all three fields of each one.
  grid.cells.resize(size_t{view.columns} * view.rows);
  for (size_t cell = 0; cell < grid.cells.size(); ++cell) {
    const uint8_t character = view.cells[cell * 2];
    const uint8_t attribute = view.cells[cell * 2 + 1];
    TerminalCell& out = grid.cells[cell];
    out.character = kCharacters[character];
    out.foreground = view.colours[attribute & 0x0F];
    // With blinking on, the top attribute bit means blink and leaves eight backgrounds: 0x9E is
    // colour 14 on 1, blinking. With it off, the same byte is colour 14 on 9.
    out.background = view.colours[view.blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4];
    if (view.blink_enabled && (attribute & 0x80) && !view.blink_phase_on)
      out.foreground = out.background;
  }
  grid.cursor.visible = view.cursor_on;
  grid.cursor.column = view.cursor_column;
  grid.cursor.row = view.cursor_row;
  // A cursor over more than half the cell is shown as a block.
  grid.cursor.block = (view.cursor_end - view.cursor_start + 1) * 2 > view.cell_height;
}

void TerminalPainter::SetTerminalSize(uint16_t columns, uint16_t rows) {
  terminal_columns_ = columns;
  terminal_rows_ = rows;
  known_ = false;
}

void TerminalPainter::MoveTo(int column, int row, std::string& out) {
  // Neighbouring cells drawn in a row need no move. An unknown position is -1, which equals no
  // real column and so forces one. The sequence counts from 1, row first: column 9, row 4 is sent
  // as "5;10".
  if (column == cursor_column_ && row == cursor_row_) return;
  out += "\x1b[";
  AppendNumber(out, static_cast<unsigned>(row + 1));
  out.push_back(';');
  AppendNumber(out, static_cast<unsigned>(column + 1));
  out.push_back('H');
  cursor_column_ = column;
  cursor_row_ = row;
}

void TerminalPainter::SetColours(const TerminalCell& cell, std::string& out) {
  const bool foreground = !colours_known_ || cell.foreground != foreground_;
  const bool background = !colours_known_ || cell.background != background_;
  if (!foreground && !background) return;
  out += "\x1b[";
  if (foreground) {
    out += "38;2;";
    AppendRgb(out, cell.foreground);
  }
  if (background) {
    if (foreground) out.push_back(';');
    out += "48;2;";
    AppendRgb(out, cell.background);
  }
  out.push_back('m');
  colours_known_ = true;
  foreground_ = cell.foreground;
  background_ = cell.background;
}

void TerminalPainter::HideCursor(std::string& out) {
  // While the terminal's state is unknown, cursor_visible_ proves nothing and the sequence is sent
  // anyway.
  if (known_ && !cursor_visible_) return;
  out += "\x1b[?25l";
  cursor_visible_ = false;
}

void TerminalPainter::Paint(const TerminalGrid& grid, std::string& out) {
  const bool everything = !known_ || grid.columns != columns_ || grid.rows != rows_;
  // An 80x25 grid in a 100x30 terminal starts at column 10, row 2. A larger grid starts at 0 and
  // loses its right and bottom edges.
  const int left = std::max(0, (terminal_columns_ - grid.columns) / 2);
  const int top = std::max(0, (terminal_rows_ - grid.rows) / 2);
  const int columns = std::min<int>(grid.columns, terminal_columns_);
  const int rows = std::min<int>(grid.rows, terminal_rows_);
  area_ = {left, top, std::max<int>(grid.columns, 1), std::max<int>(grid.rows, 1)};
  if (everything) {
    // The terminal's own colours around the screen.
    out += "\x1b[0m\x1b[2J";
    // The reset ends the colours sent before, and it comes ahead of the clear because many
    // terminals clear with the current background. shown_ takes the new grid's size here, which
    // the indexing below relies on.
    colours_known_ = false;
    cursor_column_ = -1;
    cursor_row_ = -1;
    columns_ = grid.columns;
    rows_ = grid.rows;
    shown_.assign(grid.cells.size(), TerminalCell{});
  }
  bool drew = false;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // Indexed by the grid's full width, not the width left after cutting.
      const size_t at = size_t(row) * grid.columns + column;
      const TerminalCell& cell = grid.cells[at];
      if (!everything && cell == shown_[at]) continue;
      if (!drew && cursor_visible_) {
        // No cursor darting over the screen while it is drawn.
        out += "\x1b[?25l";
        cursor_visible_ = false;
      }
      drew = true;
      MoveTo(left + column, top + row, out);
      SetColours(cell, out);
      AppendUtf8(out, cell.character);
      shown_[at] = cell;
      // At the last column the cursor stays (autowrap is off).
      if (SurelyNarrow(cell.character) && left + column + 1 < terminal_columns_) {
        ++cursor_column_;
      } else {
        // A character that might be drawn two cells wide leaves the position in doubt, so the next
        // cell is placed explicitly and the row cannot shift.
        cursor_column_ = -1;
      }
    }
  }
  const TerminalCursor& cursor = grid.cursor;
  // A cursor in the part cut off is hidden, not moved to the edge.
  const bool show = cursor.visible && cursor.column < columns && cursor.row < rows;
  if (show) {
    const int shape = cursor.block ? 1 : 3;  // blinking block or underline
    if (!known_ || shape != cursor_shape_) {
      out += "\x1b[";
      AppendNumber(out, static_cast<unsigned>(shape));
      out += " q";
      cursor_shape_ = shape;
    }
    // Drawing leaves the terminal's cursor behind the last cell written, so it has to go back even
    // when the machine's cursor has not moved.
    MoveTo(left + cursor.column, top + cursor.row, out);
    if (!cursor_visible_ || !known_) out += "\x1b[?25h";
    cursor_visible_ = true;
  } else if (cursor_visible_ || !known_) {
    out += "\x1b[?25l";
    cursor_visible_ = false;
  }
  // Set last, as the cursor steps above still need to know whether the state was unknown.
  known_ = true;
}

}  // namespace pc::host
