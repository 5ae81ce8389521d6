#include "support/textout.h"

#include <string>

#include "platform/dos/console.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"

namespace {

constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kColumns = 80;
constexpr uint32_t kTextBufferBytes = 0x8000;  // the colour text memory at B800h
constexpr uint32_t kBiosRowsMinusOne = 0x484;
constexpr uint8_t kLightGrey = 0x07;

int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Walks a text with colour markup: a backslash and a hexadecimal digit give
// a colour, a backslash and any other character give that character, a
// backslash at the end is dropped.
template <typename OnColour, typename OnCharacter>
void ForEachMarkup(std::string_view text, OnColour&& on_colour, OnCharacter&& on_character) {
  for (size_t index = 0; index < text.size(); ++index) {
    char character = text[index];
    if (character == '\\') {
      if (index + 1 == text.size()) return;
      character = text[++index];
      const int colour = HexDigitValue(character);
      if (colour >= 0) {
        on_colour(static_cast<uint8_t>(colour));
        continue;
      }
    }
    on_character(character);
  }
}

uint16_t ScreenRows() { return static_cast<uint16_t>(*PhysicalPtr(kBiosRowsMinusOne) + 1); }

// One cell at column x, row y (from 1), dropped when it lies off the screen.
void PutCell(uint32_t x, uint32_t y, uint16_t rows, char character, uint8_t attribute) {
  if (x < 1 || x > kColumns || y < 1 || y > rows) return;
  const uint32_t offset = ((y - 1) * kColumns + (x - 1)) * 2;
  if (offset + 1 >= kTextBufferBytes) return;
  uint8_t* cell = FarPtr(kTextSegment, static_cast<uint16_t>(offset));
  cell[0] = static_cast<uint8_t>(character);
  cell[1] = attribute;
}

}  // namespace

uint8_t TextAttribute() { return ConsoleAttribute(); }

void SetTextAttribute(uint8_t attribute) { ConsoleSetAttribute(attribute); }

void FastWriteAt(uint16_t x, uint16_t y, std::string_view text) {
  const uint16_t rows = ScreenRows();
  const uint8_t attribute = TextAttribute();
  for (size_t index = 0; index < text.size(); ++index)
    PutCell(uint32_t{x} + index, y, rows, text[index], attribute);
}

void WriteMarkupAt(uint8_t x, uint8_t y, std::string_view text) {
  const uint16_t rows = ScreenRows();
  uint32_t column = x;
  ForEachMarkup(
      text, [](uint8_t colour) { SetTextAttribute(colour); },
      [&](char character) { PutCell(column++, y, rows, character, TextAttribute()); });
}

void WriteMarkupLine(std::string_view text) {
  auto set_foreground = [](uint8_t colour) {
    SetTextAttribute(static_cast<uint8_t>((TextAttribute() & 0xF0) | colour));
  };
  set_foreground(kLightGrey);
  std::string run;
  ForEachMarkup(
      text,
      [&](uint8_t colour) {
        if (!run.empty()) ConsoleWrite(run);
        run.clear();
        set_foreground(colour);
      },
      [&](char character) { run.push_back(character); });
  run += "\r\n";
  ConsoleWrite(run);
}

void ClearScreen() {
  const uint16_t rows = ScreenRows();
  const std::string blank(kColumns, ' ');
  for (uint16_t row = 1; row <= rows; ++row) FastWriteAt(1, row, blank);
  VideoSetCursorPosition(0, 0, 0);
}

void SetTextRows(uint8_t rows) {
  VideoSelectScanLines(400);
  VideoSetMode(0x03);
  if (rows == 50) VideoLoadRomFont8x8(0);
}
