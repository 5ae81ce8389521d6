// The terminal front end's pieces: the text screen painted into a real
// terminal emulator (libvterm) shows the machine's characters, colours and
// cursor, in full and after partial updates; terminal key sequences become
// the BIOS keys a PC keyboard makes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dos/cp437.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_painter.h"
#include "platform/machine/memory.h"
#include "platform/testing/vterm_screen.h"
#include "platform/video/video.h"
#include "platform/video/video_card.h"
#include "tests/machine_fixture.h"

namespace {

// The VGA's sixteen text colours as the BIOS sets them.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
  uint8_t* cell = FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2));
  cell[0] = character;
  cell[1] = attribute;
}

struct Look {
  bool blink_enabled = true;
  bool blink_phase_on = true;
};

// Every cell of the machine's 80x25 text screen as the terminal shows it
// at left, top.
void ExpectTerminalShowsScreen(const pc::VtermScreen& terminal, int left, int top, Look look) {
  int wrong = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t* cell = FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2));
      const uint8_t attribute = cell[1];
      const char32_t character =
          cell[0] == 0x00 || cell[0] == 0xFF ? U' ' : pc::Cp437ToUnicode(cell[0]);
      const uint32_t background = kVga[look.blink_enabled ? (attribute >> 4) & 7 : attribute >> 4];
      const bool hidden = look.blink_enabled && (attribute & 0x80) && !look.blink_phase_on;
      const uint32_t foreground = hidden ? background : kVga[attribute & 0x0F];
      const pc::VtermScreen::Cell shown = terminal.At(left + column, top + row);
      if (shown.character != character || shown.foreground != foreground ||
          shown.background != background) {
        if (++wrong <= 5) {
          ADD_FAILURE() << "cell " << column << "," << row << ": byte " << int(cell[0])
                        << " attribute " << std::hex << int(attribute) << " shows U+"
                        << uint32_t(shown.character) << " " << shown.foreground << " on "
                        << shown.background << ", expected U+" << uint32_t(character) << " "
                        << foreground << " on " << background;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Paints the machine's screen as it is now; returns what was written.
std::string PaintNow(pc::host::TerminalPainter& painter, pc::VtermScreen& terminal) {
  const pc::VideoSnapshotPtr snapshot = pc::CaptureVideoSnapshot();
  pc::TextCellView view;
  EXPECT_TRUE(pc::VideoSnapshotText(*snapshot, view));
  pc::host::TerminalGrid grid;
  pc::host::TextGrid(view, grid);
  std::string out;
  painter.Paint(grid, out);
  terminal.Feed(out);
  return out;
}

class TerminalTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VideoSetMode(3);
    // Every character with attributes that go through all 256.
    for (int cell = 0; cell < 80 * 25; ++cell)
      PutCell(cell % 80, cell / 80, static_cast<uint8_t>(cell), static_cast<uint8_t>(cell * 7));
  }
  pc::Machine machine_{machine_test::SteppedHeadless()};
  pc::host::TerminalPainter painter_;
};

TEST_F(TerminalTextTest, AFullScreenShowsEveryCharacterColourAndTheCursor) {
  pc::VtermScreen terminal(80, 25);
  painter_.SetTerminalSize(80, 25);
  VideoSetCursorPosition(0, 5, 10);
  PaintNow(painter_, terminal);
  ExpectTerminalShowsScreen(terminal, 0, 0, Look{});
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_column(), 10);
  EXPECT_EQ(terminal.cursor_row(), 5);
  // Mode 3's cursor is two scan lines at the bottom of the cell, blinking.
  EXPECT_FALSE(terminal.cursor_is_block());
  EXPECT_TRUE(terminal.cursor_blinks());

  VideoSetCursorShape(0, 7);
  PaintNow(painter_, terminal);
  EXPECT_TRUE(terminal.cursor_is_block());
  VideoSetCursorShape(0x20, 0);
  PaintNow(painter_, terminal);
  EXPECT_FALSE(terminal.cursor_visible());
}

TEST_F(TerminalTextTest, PartialUpdatesWriteOnlyWhatChanged) {
  pc::VtermScreen terminal(80, 25);
  painter_.SetTerminalSize(80, 25);
  PaintNow(painter_, terminal);
  EXPECT_EQ(PaintNow(painter_, terminal), "") << "nothing changed, nothing is written";

  PutCell(0, 0, 'A', 0x1E);
  PutCell(79, 24, 'Z', 0x4F);  // the last cell: no wrap, no scroll
  PutCell(40, 12, 0xB3, 0x07);
  VideoSetCursorPosition(0, 20, 3);
  const std::string update = PaintNow(painter_, terminal);
  EXPECT_EQ(update.find("\x1b[2J"), std::string::npos) << "the screen is not cleared";
  EXPECT_LT(update.size(), 200u) << "three cells and the cursor";
  ExpectTerminalShowsScreen(terminal, 0, 0, Look{});
  EXPECT_EQ(terminal.cursor_column(), 3);
  EXPECT_EQ(terminal.cursor_row(), 20);

  // Sixteen frames later blinking characters are in their off phase.
  machine_.AdvanceBy(16 * pc::kVideoFrameNs);
  PaintNow(painter_, terminal);
  ExpectTerminalShowsScreen(terminal, 0, 0, Look{.blink_phase_on = false});

  // Without blinking, attribute bit 7 is a bright background.
  VideoSetBlink(false);
  PaintNow(painter_, terminal);
  ExpectTerminalShowsScreen(terminal, 0, 0, Look{.blink_enabled = false});

  // The program's own palette is what the terminal shows.
  VideoSetDacRegister(0x01, 0x3F, 0x20, 0x00);  // colour 1 (blue) becomes orange
  PutCell(5, 5, 'P', 0x01);
  PaintNow(painter_, terminal);
  EXPECT_EQ(terminal.At(5, 5).foreground, 0xFF8200u);
}

TEST_F(TerminalTextTest, TheScreenIsCentredInALargerTerminalAndRedrawnOnAResize) {
  pc::VtermScreen terminal(100, 30);
  painter_.SetTerminalSize(100, 30);
  VideoSetCursorPosition(0, 0, 0);
  PaintNow(painter_, terminal);
  ExpectTerminalShowsScreen(terminal, 10, 2, Look{});
  EXPECT_EQ(terminal.cursor_column(), 10);
  EXPECT_EQ(terminal.cursor_row(), 2);
  // Around the screen, the terminal's own blank.
  EXPECT_EQ(terminal.At(0, 0).character, U' ');
  EXPECT_EQ(terminal.At(0, 0).background, 0x000000u);
  EXPECT_EQ(terminal.At(95, 29).character, U' ');

  terminal.Resize(90, 25);
  painter_.SetTerminalSize(90, 25);
  PaintNow(painter_, terminal);
  ExpectTerminalShowsScreen(terminal, 5, 0, Look{});
}

// The BIOS keystroke (interrupt 16h function 10h form) each terminal
// sequence makes.
struct KeyCase {
  std::string_view bytes;
  uint16_t keystroke;
  const char* what;
};

TEST(TerminalKeys, SequencesBecomeBiosKeys) {
  // clang-format off
  const KeyCase cases[] = {
      {"a", 0x1E61, "a"}, {"A", 0x1E41, "Shift+A"}, {"\x01", 0x1E01, "Ctrl+A"},
      {"\x1b" "a", 0x1E00, "Alt+A"}, {"\x1b" "A", 0x1E00, "Alt+Shift+A"},
      {"1", 0x0231, "1"}, {"!", 0x0221, "Shift+1"}, {" ", 0x3920, "Space"},
      {"~", 0x297E, "Shift+`"}, {"\x1c", 0x2B1C, "Ctrl+\\"},
      {"\r", 0x1C0D, "Enter"}, {"\t", 0x0F09, "Tab"}, {"\x1b[Z", 0x0F00, "Shift+Tab"},
      {"\x7f", 0x0E08, "Backspace"},
      // Ctrl+Enter and Alt+Enter as terminals that report modifiers send them,
      // and the fallbacks Ctrl+J and Alt+J.
      {"\x1b[27;5;13~", 0x1C0A, "Ctrl+Enter (modifyOtherKeys)"},
      {"\x1b[13;5u", 0x1C0A, "Ctrl+Enter (CSI u)"},
      {"\n", 0x1C0A, "Ctrl+J for Ctrl+Enter"},
      {"\x1b\r", 0x1C00, "Alt+Enter"},
      {"\x1bj", 0x1C00, "Alt+J for Alt+Enter"},
      {"\x1bOP", 0x3B00, "F1"}, {"\x1b[24~", 0x8600, "F12"},
      {"\x1b[1;2P", 0x5400, "Shift+F1"}, {"\x1b[1;5P", 0x5E00, "Ctrl+F1"},
      {"\x1b[1;3P", 0x6800, "Alt+F1"}, {"\x1b[15;5~", 0x6200, "Ctrl+F5"},
      {"\x1b[A", 0x48E0, "Up"}, {"\x1b[1;3A", 0x9800, "Alt+Up"},
      {"\x1b[6~", 0x51E0, "PgDn"}, {"\x1b[3~", 0x53E0, "Delete"},
      {"\x1b[1;5H", 0x77E0, "Ctrl+Home"}, {"\x1b[5;5~", 0x84E0, "Ctrl+PgUp"},
      {"\xc3\xa9", 0x0082, "e acute, which no US key types: its CP437 code"},
  };
  // clang-format on
  for (const KeyCase& key_case : cases) {
    pc::host::TerminalKeys keys("xterm-256color");
    keys.Push(key_case.bytes);
    pc::host::TerminalKeyPress press;
    ASSERT_TRUE(keys.Next(press, false) || keys.Next(press, true)) << key_case.what;
    const uint16_t keystroke =
        press.keystroke != 0 ? press.keystroke : pc::TranslateHostKey(press.key, press.modifiers);
    EXPECT_EQ(keystroke, key_case.keystroke)
        << key_case.what << ": got " << std::hex << keystroke << " expected " << key_case.keystroke;
    EXPECT_FALSE(keys.Next(press, true)) << key_case.what << ": one key only";
  }
}

// Esc alone is only known once nothing follows it; the sequences that start
// with Esc arrive whole even when read in pieces.
TEST(TerminalKeys, EscapeAloneWaitsAndSplitSequencesJoin) {
  pc::host::TerminalKeys keys("xterm-256color");
  pc::host::TerminalKeyPress press;
  keys.Push("\x1b");
  EXPECT_FALSE(keys.Next(press, false));
  EXPECT_TRUE(keys.Pending());
  keys.Push("[1;5");
  EXPECT_FALSE(keys.Next(press, false));
  keys.Push("A");
  ASSERT_TRUE(keys.Next(press, false));
  EXPECT_EQ(pc::TranslateHostKey(press.key, press.modifiers), 0x8DE0) << "Ctrl+Up";

  keys.Push("\x1b");
  EXPECT_FALSE(keys.Next(press, false));
  ASSERT_TRUE(keys.Next(press, true));
  EXPECT_EQ(pc::TranslateHostKey(press.key, press.modifiers), 0x011B) << "Esc";
}

// Mouse reports (xterm's SGR form) come out in their place among the keys,
// with the cell from 0 and the buttons held, whole even when cut by a read;
// the wheel makes nothing.
TEST(TerminalKeys, MouseReportsComeAmongTheKeys) {
  pc::host::TerminalKeys keys("xterm-256color");
  pc::host::TerminalKeyPress press;
  keys.Push("a\x1b[<0;11;6Mb\x1b[<2;3;4M\x1b[<64;1;1M\x1b[<0;1");
  ASSERT_TRUE(keys.Next(press, false));
  EXPECT_EQ(press.key, pc::HostKey::kA);
  ASSERT_TRUE(keys.Next(press, false));
  EXPECT_TRUE(press.mouse);
  EXPECT_EQ(press.column, 10);
  EXPECT_EQ(press.row, 5);
  EXPECT_EQ(press.buttons, pc::kMouseLeft);
  ASSERT_TRUE(keys.Next(press, false));
  EXPECT_EQ(press.key, pc::HostKey::kB);
  ASSERT_TRUE(keys.Next(press, false));
  EXPECT_EQ(press.buttons, pc::kMouseLeft | pc::kMouseRight);
  EXPECT_FALSE(keys.Next(press, false)) << "the wheel, and half a report";
  EXPECT_TRUE(keys.Pending());
  keys.Push("2;7m");
  ASSERT_TRUE(keys.Next(press, false));
  EXPECT_TRUE(press.mouse);
  EXPECT_EQ(press.column, 11);
  EXPECT_EQ(press.row, 6);
  EXPECT_EQ(press.buttons, pc::kMouseRight) << "the left button was let go";

  // An Esc at the end of a read might begin a report: once nothing follows,
  // it is the Esc key.
  keys.Push("\x1b");
  EXPECT_FALSE(keys.Next(press, false));
  ASSERT_TRUE(keys.Next(press, true));
  EXPECT_EQ(pc::TranslateHostKey(press.key, press.modifiers), 0x011B);
}

}  // namespace
