#pragma once
// The text screen as host text: each row's characters as UTF-8, as the VGA
// shows them (01h is a smiling face), without the row's trailing blanks.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

// Character and attribute pairs, row by row.
std::vector<std::string> TextCellLines(std::span<const uint8_t> cells, int columns, int rows);

// Character and attribute pairs as text for a terminal: the rows as UTF-8
// lines, each ending in a newline, blank rows at the bottom left out. Plain:
// trailing blanks cut. With colour: each run of one attribute in the
// terminal's sixteen colours (SGR codes), trailing blanks on black cut and
// the colours reset at every line's end; blink says that attribute bit 7
// blinks instead of brightening the background.
std::string TextCellsForTerminal(std::span<const uint8_t> cells, int columns, int rows, bool colour,
                                 bool blink);

// The screen the program shows now (the active page, as the BIOS data area
// gives its size); false in a graphics mode. Caller holds the processor.
bool CurrentTextScreenLines(std::vector<std::string>& lines);
// The same for a terminal, as TextCellsForTerminal gives it.
bool CurrentTextScreenForTerminal(bool colour, std::string& text);

}  // namespace pc
