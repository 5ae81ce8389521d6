#include "platform/console.h"

#include <cstdio>
#include <string>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

pc::ConsoleState& State() { return *pc::Machine::Current().devices().console; }

// Code page 437 above 7Fh, as Unicode, for the copy on the host's terminal.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

void AppendUtf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string ToHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    AppendUtf8(out, byte < 0x80 ? char16_t{byte} : kCp437High[byte - 0x80]);
  }
  return out;
}

bool IsTextMode(uint8_t mode) { return mode <= 0x03 || mode == 0x07; }

// The text screen as the BIOS data area describes it.
struct Screen {
  uint16_t columns = 80;
  uint16_t rows = 25;
  uint16_t segment = 0xB800;
  uint16_t page_offset = 0;
  uint8_t page = 0;

  uint8_t* Cell(uint16_t row, uint16_t column) const {
    return FarPtr(segment, static_cast<uint16_t>(page_offset + (row * columns + column) * 2));
  }
  void Put(uint16_t row, uint16_t column, uint8_t character, uint8_t attribute) const {
    uint8_t* cell = Cell(row, column);
    cell[0] = character;
    FarPtr(segment, static_cast<uint16_t>(page_offset + (row * columns + column) * 2 + 1))[0] = attribute;
  }
  void ScrollUp(uint8_t attribute) const {
    for (uint16_t row = 1; row < rows; ++row) {
      for (uint16_t column = 0; column < columns; ++column) {
        const uint8_t* from = Cell(row, column);
        const uint8_t character = from[0];
        const uint8_t cell_attribute =
            *FarPtr(segment, static_cast<uint16_t>(page_offset + (row * columns + column) * 2 + 1));
        Put(static_cast<uint16_t>(row - 1), column, character, cell_attribute);
      }
    }
    for (uint16_t column = 0; column < columns; ++column) Put(static_cast<uint16_t>(rows - 1), column, ' ', attribute);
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
  const std::string host_text = ToHostText(text);
  std::fwrite(host_text.data(), 1, host_text.size(), stdout);
  std::fflush(stdout);
}

uint8_t ConsoleAttribute() { return State().attribute; }

void ConsoleSetAttribute(uint8_t attribute) { State().attribute = attribute; }

void ConsoleSetHostSink(ConsoleHostSink sink, void* context) {
  pc::ConsoleState& state = State();
  state.host_sink = sink;
  state.host_context = context;
}
