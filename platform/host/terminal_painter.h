#pragma once
// Character cells to a terminal: keeps what the terminal shows and writes
// only the escape sequences and characters that bring it to a new grid of
// cells, in 24-bit colour, with the cursor placed and shaped as the machine
// has it. Text screens and pictures drawn in block characters both come
// here as cells.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/video_frame.h"

namespace pc::host {

struct TerminalCell {
  char32_t character = U' ';
  uint32_t foreground = 0;  // 0x00RRGGBB
  uint32_t background = 0;
  bool operator==(const TerminalCell&) const = default;
};

// The cursor as the terminal should show it.
struct TerminalCursor {
  bool visible = false;
  uint16_t column = 0;
  uint16_t row = 0;
  bool block = false;  // a block (else an underline); either blinks
};

// Where something is drawn in the terminal, in cells.
struct TerminalArea {
  int left = 0;
  int top = 0;
  int columns = 1;
  int rows = 1;
};

// A grid of cells, row by row.
struct TerminalGrid {
  uint16_t columns = 0;
  uint16_t rows = 0;
  std::vector<TerminalCell> cells;
  TerminalCursor cursor;
};

// The cells of a text screen as the card shows them: CP437 as Unicode,
// the attribute's colours, blinking characters hidden in their off phase.
void TextGrid(const TextCellView& view, TerminalGrid& grid);

class TerminalPainter {
 public:
  // The terminal's size in cells. Forgets what the terminal shows, so the
  // next Paint clears it and draws everything.
  void SetTerminalSize(uint16_t columns, uint16_t rows);
  // Forgets what the terminal shows (it was cleared or drawn over).
  void Invalidate() { known_ = false; }
  // Appends to out what changes the terminal from what it shows to grid,
  // which is centred in the terminal and cut where the terminal is smaller.
  void Paint(const TerminalGrid& grid, std::string& out);
  // Where the last grid painted lies (it may reach past the terminal).
  TerminalArea area() const { return area_; }
  // Hides the cursor (a picture is drawn instead of cells).
  void HideCursor(std::string& out);

 private:
  void MoveTo(int column, int row, std::string& out);
  void SetColours(const TerminalCell& cell, std::string& out);

  uint16_t terminal_columns_ = 80;
  uint16_t terminal_rows_ = 24;
  bool known_ = false;
  TerminalArea area_;
  uint16_t columns_ = 0;
  uint16_t rows_ = 0;
  std::vector<TerminalCell> shown_;
  // The terminal's own state as the output so far leaves it.
  int cursor_column_ = -1;  // -1: not known
  int cursor_row_ = -1;
  bool colours_known_ = false;
  uint32_t foreground_ = 0;
  uint32_t background_ = 0;
  bool cursor_visible_ = false;
  int cursor_shape_ = -1;
};

}  // namespace pc::host
