// The DOS console on the text screen: teletype, wrapping, scrolling, attribute.
#include "platform/dos/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/board/bios.h"
#include "platform/machine/front_end.h"
#include "platform/machine/memory.h"
#include "platform/video/video.h"
#include "tests/machine_fixture.h"

namespace {

using machine_test::SteppedHeadless;

// The text screen of page 0 as rows of characters.
std::string Row(int row, int columns = 80) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    text += static_cast<char>(*FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2)));
  }
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

uint8_t AttributeAt(int row, int column) {
  return *FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2 + 1));
}

struct Cursor {
  int row;
  int column;
};
Cursor CursorNow() {
  const uint16_t position = pc::BdaRead16(pc::bda::kCursorPositions);
  return {position >> 8, position & 0xFF};
}

void Collect(std::string_view text, void* context) {
  static_cast<std::string*>(context)->append(text);
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ConsoleSetHostSink(Collect, &host_copy);
    for (uint16_t cell = 0; cell < 80 * 25; ++cell) {
      *FarPtr(0xB800, cell * 2) = ' ';
      *FarPtr(0xB800, cell * 2 + 1) = 0x07;
    }
    pc::BdaWrite16(pc::bda::kCursorPositions, 0);
  }
  pc::Machine machine{SteppedHeadless()};
  std::string host_copy;
};

TEST_F(Console, TeletypeControlCharacters) {
  ConsoleWrite("ab\tc\r\nline\bX\a");
  EXPECT_EQ(Row(0), "ab      c");
  EXPECT_EQ(Row(1), "linX");
  EXPECT_EQ(CursorNow().row, 1);
  EXPECT_EQ(CursorNow().column, 4);
  EXPECT_EQ(host_copy, "ab\tc\r\nline\bX\a");
}

TEST_F(Console, WrapsAtTheLastColumnAndScrollsAtTheBottom) {
  ConsoleSetAttribute(0x1E);
  pc::BdaWrite16(pc::bda::kCursorPositions, static_cast<uint16_t>(23 << 8 | 78));
  *FarPtr(0xB800, (1 * 80) * 2) = 'T';  // row 1 becomes row 0 after one scroll
  ConsoleWrite("xyz\r\n");              // wraps after "xy"; the line feed on row 24 scrolls once
  EXPECT_EQ(Row(22).substr(78), "xy");
  EXPECT_EQ(Row(23), "z");
  EXPECT_EQ(Row(0), "T");
  ConsoleWrite("end");
  EXPECT_EQ(CursorNow().row, 24);
  EXPECT_EQ(Row(24), "end");
  EXPECT_EQ(AttributeAt(24, 0), 0x1E);
  EXPECT_EQ(AttributeAt(24, 79), 0x1E);  // the new row is blank in the current attribute
}

TEST_F(Console, FollowsTheRowsOfThe50LineMode) {
  pc::BdaWrite8(pc::bda::kRowsMinusOne, 49);
  pc::BdaWrite16(pc::bda::kCursorPositions, static_cast<uint16_t>(49 << 8));
  ConsoleWrite("last\r\n");
  EXPECT_EQ(CursorNow().row, 49);
  EXPECT_EQ(Row(48), "last");
}

TEST_F(Console, NothingOnScreenInGraphicsModes) {
  pc::BdaWrite8(pc::bda::kVideoMode, 0x13);
  ConsoleWrite("hidden");
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(host_copy, "hidden");
}

}  // namespace

// What the console wrote to the host counts for the screen it was written on:
// a mode set starts a screen the host has not been told of.
TEST_F(Console, HostCopyCountsUntilTheNextModeSet) {
  VideoSetMode(0x03);
  EXPECT_FALSE(pc::ConsoleCopiedSinceModeSet());
  ConsoleWrite("said");
  EXPECT_TRUE(pc::ConsoleCopiedSinceModeSet());
  VideoSetMode(0x13);
  VideoSetMode(0x03);
  EXPECT_FALSE(pc::ConsoleCopiedSinceModeSet());
}
