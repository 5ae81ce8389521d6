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

// The screen the program shows now (the active page, as the BIOS data area
// gives its size); false in a graphics mode. Caller holds the processor.
bool CurrentTextScreenLines(std::vector<std::string>& lines);

}  // namespace pc
