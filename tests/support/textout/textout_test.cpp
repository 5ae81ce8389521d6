// Direct text writes, colour markup and the 50-row switch, checked in the text buffer.
#include "support/textout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

struct Cell {
  uint8_t character;
  uint8_t attribute;
  bool operator==(const Cell&) const = default;
};

// Column and row from 1, as the writers count them.
Cell CellAt(int x, int y) {
  const uint8_t* cell = FarPtr(0xB800, static_cast<uint16_t>(((y - 1) * 80 + (x - 1)) * 2));
  return {cell[0], cell[1]};
}

// Text of a row's cells from column first to last, for readable failures.
std::string RowText(int y, int first, int last) {
  std::string text;
  for (int x = first; x <= last; ++x) text.push_back(static_cast<char>(CellAt(x, y).character));
  return text;
}

class TextOut : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextRows(50);
    SetTextAttribute(0x07);
  }
  pc::Machine machine_{SteppedHeadless()};
};

TEST_F(TextOut, FastWriteAtFillsCellsInTheCurrentAttribute) {
  SetTextAttribute(0x1E);
  FastWriteAt(3, 2, "Hi!");
  EXPECT_EQ(RowText(2, 2, 6), " Hi! ");
  EXPECT_EQ(CellAt(3, 2), (Cell{'H', 0x1E}));
  EXPECT_EQ(CellAt(5, 2), (Cell{'!', 0x1E}));
  EXPECT_EQ(CellAt(6, 2), (Cell{' ', 0x07}));
  // Control characters are written as characters.
  FastWriteAt(1, 3, "\r\n");
  EXPECT_EQ(CellAt(1, 3), (Cell{'\r', 0x1E}));
  EXPECT_EQ(CellAt(2, 3), (Cell{'\n', 0x1E}));
}

TEST_F(TextOut, FastWriteAtEdgesOfTheScreen) {
  SetTextAttribute(0x4F);
  FastWriteAt(80, 1, "X");
  EXPECT_EQ(CellAt(80, 1), (Cell{'X', 0x4F}));
  EXPECT_EQ(CellAt(79, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(CellAt(1, 2), (Cell{' ', 0x07}));
  FastWriteAt(10, 5, "");
  EXPECT_EQ(CellAt(10, 5), (Cell{' ', 0x07}));
  // Past column 80 or row 50, or at column or row 0, nothing is written: the
  // next row and the memory behind the screen stay as they were.
  FastWriteAt(79, 7, "abc");
  EXPECT_EQ(RowText(7, 79, 80), "ab");
  EXPECT_EQ(CellAt(1, 8), (Cell{' ', 0x07}));
  FastWriteAt(1, 51, "lost");
  FastWriteAt(0, 9, "ok");
  FastWriteAt(1, 0, "no");
  EXPECT_EQ(*FarPtr(0xB800, 8000), ' ');
  EXPECT_EQ(RowText(9, 1, 2), "k ");
  // Whatever row count the BIOS data area claims, nothing lands past the
  // 32 KiB text buffer (row 250 would reach into the video ROM at C000h).
  *PhysicalPtr(0x484) = 250;
  const uint8_t rom_before = *PhysicalPtr(0xC0000 + 249 * 160 - 0x8000);
  FastWriteAt(1, 250, "X");
  EXPECT_EQ(*PhysicalPtr(0xC0000 + 249 * 160 - 0x8000), rom_before);
}

TEST_F(TextOut, WriteMarkupAtColourCodesTakeNoCell) {
  WriteMarkupAt(10, 4, "\\7A\\8B");
  EXPECT_EQ(CellAt(10, 4), (Cell{'A', 0x07}));
  EXPECT_EQ(CellAt(11, 4), (Cell{'B', 0x08}));
  EXPECT_EQ(CellAt(12, 4), (Cell{' ', 0x07}));
  EXPECT_EQ(TextAttribute(), 0x08);
}

TEST_F(TextOut, WriteMarkupAtCases) {
  struct MarkupCase {
    const char* text;
    uint8_t start_attribute;
    std::string shown;
    uint8_t last_cell_attribute;
    uint8_t attribute_after;
  };
  const MarkupCase cases[] = {
      {"plain", 0x1F, "plain", 0x1F, 0x1F},
      {"\\b\\Cred", 0x70, "red", 0x0C, 0x0C},  // lower-case digits; the background becomes black
      {"x\\f", 0x07, "x", 0x07, 0x0F},         // a code at the end changes only the attribute
      {"a\\\\b", 0x07, "a\\b", 0x07, 0x07},    // a doubled backslash shows one
      {"a\\zb", 0x07, "azb", 0x07, 0x07},      // not a digit: the character shows
      {"end\\", 0x07, "end", 0x07, 0x07},      // a lone backslash at the end is dropped
      {"\\E\\F", 0x07, "", 0x07, 0x0F},
  };
  int row = 10;
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.text);
    SetTextAttribute(c.start_attribute);
    WriteMarkupAt(1, static_cast<uint8_t>(row), c.text);
    EXPECT_EQ(RowText(row, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
    if (!c.shown.empty()) {
      EXPECT_EQ(CellAt(static_cast<int>(c.shown.size()), row).attribute, c.last_cell_attribute);
    }
    EXPECT_EQ(TextAttribute(), c.attribute_after);
    ++row;
  }
}

// One attribute byte serves the direct writes and the console: a colour the
// console is given (as the fatal stop does) is the one the next write uses.
TEST_F(TextOut, AttributeIsSharedWithTheConsole) {
  WriteMarkupAt(1, 20, "\\C");
  ConsoleSetAttribute(0x1E);
  EXPECT_EQ(TextAttribute(), 0x1E);
  FastWriteAt(1, 20, "q");
  EXPECT_EQ(CellAt(1, 20), (Cell{'q', 0x1E}));
}

TEST(TextAttribute, EveryMachineStartsInLightGrey) {
  {
    pc::Machine first{SteppedHeadless()};
    SetTextAttribute(0x4C);
  }
  pc::Machine second{SteppedHeadless()};
  EXPECT_EQ(TextAttribute(), 0x07);
}

TEST_F(TextOut, SetTextRows50MakesEveryRowAddressable) {
  EXPECT_EQ(VideoGetMode(), 0x03);
  EXPECT_EQ(machine_test::Bda8(0x84), 49);
  EXPECT_EQ(machine_test::Bda8(0x85), 8);
  SetTextAttribute(0x2F);
  FastWriteAt(1, 50, "bottom");
  FastWriteAt(80, 50, "!");
  EXPECT_EQ(*FarPtr(0xB800, 49 * 160), 'b');
  EXPECT_EQ(*FarPtr(0xB800, 49 * 160 + 79 * 2), '!');
  EXPECT_EQ(*FarPtr(0xB800, 49 * 160 + 79 * 2 + 1), 0x2F);
  // Back to 25 rows: row 26 is off the screen again.
  SetTextRows(25);
  EXPECT_EQ(machine_test::Bda8(0x84), 24);
  FastWriteAt(1, 26, "gone");
  EXPECT_EQ(*FarPtr(0xB800, 25 * 160), ' ');
}

// The console writes at the BIOS cursor; the cursor starts at the top left
// after the mode set, so the lines land on rows 1, 2, ...
TEST_F(TextOut, ClearScreenBlanksEveryRowInTheAttributeAndHomesTheCursor) {
  FastWriteAt(1, 1, "top");
  FastWriteAt(78, 50, "end");
  VideoSetCursorPosition(0, 30, 40);
  SetTextAttribute(0x1E);
  ClearScreen();
  for (const int row : {1, 25, 50}) {
    EXPECT_EQ(RowText(row, 1, 80), std::string(80, ' ')) << row;
    EXPECT_EQ(CellAt(80, row).attribute, 0x1E) << row;
  }
  EXPECT_EQ(VideoGetCursor(0).row, 0);
  EXPECT_EQ(VideoGetCursor(0).column, 0);
}

TEST_F(TextOut, WriteMarkupLineGoesThroughTheConsoleInColour) {
  SetTextAttribute(0x1A);
  WriteMarkupLine("a\\\\b");
  EXPECT_EQ(RowText(1, 1, 4), "a\\b ");
  EXPECT_EQ(CellAt(1, 1), (Cell{'a', 0x17}));  // light grey, background kept
  WriteMarkupLine("\\Bx");
  EXPECT_EQ(CellAt(1, 2), (Cell{'x', 0x1B}));
  WriteMarkupLine("y");  // every line starts in light grey again
  EXPECT_EQ(CellAt(1, 3), (Cell{'y', 0x17}));
  WriteMarkupLine("");
  WriteMarkupLine("z");
  EXPECT_EQ(CellAt(1, 5), (Cell{'z', 0x17}));
}

}  // namespace
