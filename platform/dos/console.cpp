#include "platform/dos/console.h"

#include <cstdio>
#include <string>

#include "platform/board/bios.h"
#include "platform/dos/console_state.h"
#include "platform/dos/cp437.h"
#include "platform/machine/cpu.h"
#include "platform/machine/devices.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"

namespace {

pc::ConsoleState& State() { return *pc::Machine::Current().devices().console; }

bool IsTextMode(uint8_t mode) { return mode <= 0x03 || mode == 0x07; }

// The text screen as the BIOS data area describes it.
struct Screen {
  uint16_t columns = 80;
  uint16_t rows = 25;
  uint16_t segment = 0xB800;
  uint16_t page_offset = 0;
  uint8_t page = 0;

  // A cell: the character, then its attribute.
  uint8_t* Cell(uint16_t row, uint16_t column) const {
    return FarPtr(segment, static_cast<uint16_t>(page_offset + (row * columns + column) * 2));
  }
  void Put(uint16_t row, uint16_t column, uint8_t character, uint8_t attribute) const {
    uint8_t* cell = Cell(row, column);
    cell[0] = character;
    cell[1] = attribute;
  }
  void ScrollUp(uint8_t attribute) const {
    for (uint16_t row = 1; row < rows; ++row) {
      for (uint16_t column = 0; column < columns; ++column) {
        const uint8_t* from = Cell(row, column);
        Put(static_cast<uint16_t>(row - 1), column, from[0], from[1]);
      }
    }
    for (uint16_t column = 0; column < columns; ++column)
      Put(static_cast<uint16_t>(rows - 1), column, ' ', attribute);
  }
};

Screen CurrentScreen() {
  using namespace pc;
  Screen screen;
  screen.columns = BdaRead16(bda::kColumns);
  screen.rows = static_cast<uint16_t>(BdaRead8(bda::kRowsMinusOne) + 1);
  if (screen.columns == 0 || screen.columns > 132) screen.columns = 80;
  if (screen.rows < 2 || screen.rows > 60) screen.rows = 25;
  screen.page = BdaRead8(bda::kActivePage) & 7;
  screen.page_offset = BdaRead16(bda::kPageOffset);
  screen.segment = BdaRead8(bda::kVideoMode) == 0x07 ? 0xB000 : 0xB800;
  return screen;
}

void WriteToScreen(std::string_view text, uint8_t attribute) {
  using namespace pc;
  const Screen screen = CurrentScreen();
  const uint16_t cursor_offset = static_cast<uint16_t>(bda::kCursorPositions + screen.page * 2);
  const uint16_t cursor = BdaRead16(cursor_offset);
  uint16_t column = std::min<uint16_t>(cursor & 0xFF, static_cast<uint16_t>(screen.columns - 1));
  uint16_t row = std::min<uint16_t>(cursor >> 8, static_cast<uint16_t>(screen.rows - 1));
  auto line_feed = [&] {
    if (row + 1 < screen.rows) {
      ++row;
    } else {
      screen.ScrollUp(attribute);
    }
  };
  auto put = [&](uint8_t character) {
    screen.Put(row, column, character, attribute);
    if (++column >= screen.columns) {
      column = 0;
      line_feed();
    }
  };
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    switch (byte) {
      case 0x07: break;  // the bell only sounds
      case 0x08:
        if (column > 0) --column;
        break;
      case 0x09:
        do put(' ');
        while (column % 8 != 0);
        break;
      case 0x0A: line_feed(); break;
      case 0x0D: column = 0; break;
      default: put(byte); break;
    }
  }
  // Through the video BIOS, so the hardware cursor follows as after a teletype write.
  VideoSetCursorPosition(screen.page, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  YieldPoint();
  pc::ConsoleState& state = State();
  if (IsTextMode(pc::BdaRead8(pc::bda::kVideoMode))) WriteToScreen(text, state.attribute);
  if (state.host_sink != nullptr) {
    state.host_sink(text, state.host_context);
    return;
  }
  const std::string host_text = pc::Cp437ToUtf8(text, pc::Cp437Controls::kKept);
  std::fwrite(host_text.data(), 1, host_text.size(), stdout);
  std::fflush(stdout);
}

uint8_t ConsoleAttribute() { return State().attribute; }

void ConsoleSetAttribute(uint8_t attribute) { State().attribute = attribute; }

namespace pc {

void ConsoleSetHostSink(ConsoleHostSink sink, void* context) {
  ConsoleState& state = State();
  state.host_sink = sink;
  state.host_context = context;
}

}  // namespace pc
