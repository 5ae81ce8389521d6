/*
 * Checks what a fatal error leaves on the screen and how it ends the program, reading characters
 * and colours straight from text memory. Most tests replace the program's exit by an exception, so
 * they can go on and inspect the machine afterwards; one lets a child process really exit. The
 * exit and fatal error hooks are global, so each test takes them off again.
 */
#include "support/fatal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/testing/stepped_settings.h"
#include "platform/video/video.h"
#include "support/textout.h"

namespace {

// Thrown by the exit hook to carry the exit code out to CatchFatalError.
struct ProgramEnded {
  uint8_t exit_code;
};

class FatalErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<pc::Machine>(pc::SteppedSettings());
    VideoSetMode(3);
  }
  void TearDown() override {
    // The hook from CatchFatalError throws, and outside its try block nothing would catch that.
    pc::SetExitHook(nullptr);
    SetFatalErrorHook(nullptr);
    machine_.reset();
  }

  // Runs FatalError with the end of the program caught; returns the exit code.
  int CatchFatalError(std::string_view message) {
    pc::SetExitHook([](uint8_t code) { throw ProgramEnded{code}; });
    try {
      FatalError(message);
    } catch (const ProgramEnded& ended) {
      return ended.exit_code;
    }
    // No uint8_t exit code equals -1, so a FatalError that returned cannot pass for a normal end.
    return -1;
  }
  static std::string RowText(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) text += static_cast<char>(*Cell(row, column));
    return text;
  }
  static uint8_t* Cell(int row, int column) {
    // Each cell is a character byte followed by its attribute: row 1, column 2 lies at (80 + 2) *
    // 2 = 164.
    return FarPtr(0xB800, static_cast<uint16_t>((row * 80 + column) * 2));
  }

  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(FatalErrorTest, EndsWithExitCodeZero) {
  EXPECT_EXIT(
      {
        pc::SetExitHook(nullptr);
        ::dup2(2, 1);
        FatalError("TPack.Init: Pack file is corrupt!");
      },
      ::testing::ExitedWithCode(0), "TPack\\.Init: Pack file is corrupt!");
}

// "abc" leaves the cursor in mid-line, so the message moves down to row 1. That row is filled with
// X in another colour first, to show that the 76 cells after "Boom" are really cleared.
TEST_F(FatalErrorTest, MessageOnAFreshLineInLightGreyWithTheRestCleared) {
  DosWriteText("abc");
  for (int column = 0; column < 80; ++column) {
    Cell(1, column)[0] = 'X';
    Cell(1, column)[1] = 0x1F;
  }
  SetTextAttribute(0x1E);
  EXPECT_EQ(CatchFatalError("Boom"), 0);
  EXPECT_EQ(RowText(0).substr(0, 4), "abc ");
  EXPECT_EQ(RowText(1), "Boom" + std::string(76, ' '));
  for (int column = 0; column < 80; ++column) EXPECT_EQ(Cell(1, column)[1], 7) << column;
  EXPECT_EQ(TextAttribute(), 7);
  EXPECT_EQ(VideoGetCursor(0).row, 2);
  EXPECT_EQ(VideoGetCursor(0).column, 0);
}

// The cursor already stands at the start of row 1, so the message goes there and not to row 2.
TEST_F(FatalErrorTest, NoExtraLineAtColumnOne) {
  DosWriteText("abc\r\n");
  EXPECT_EQ(CatchFatalError("Boom"), 0);
  EXPECT_EQ(RowText(1).substr(0, 5), "Boom ");
  EXPECT_EQ(VideoGetCursor(0).row, 2);
}

TEST_F(FatalErrorTest, GraphicsModeGoesBackToText) {
  VideoSetMode(0x13);
  EXPECT_EQ(CatchFatalError("Gone"), 0);
  EXPECT_EQ(VideoGetMode(), 3);
  EXPECT_EQ(RowText(0).substr(0, 5), "Gone ");
}

// The hook runs before the message is written, and only once even when the
// hook itself ends in a fatal error.
int hook_calls = 0;
uint8_t mode_seen_by_hook = 0;

// The inner error runs to the program's end, so "Outer" is never written. The hook still sees mode
// 13h, so it runs before the return to text.
TEST_F(FatalErrorTest, HookRunsFirstAndOnce) {
  hook_calls = 0;
  VideoSetMode(0x13);
  SetFatalErrorHook([] {
    ++hook_calls;
    mode_seen_by_hook = VideoGetMode();
    FatalError("Inner");
  });
  EXPECT_EQ(CatchFatalError("Outer"), 0);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(mode_seen_by_hook, 0x13);
  EXPECT_EQ(RowText(0).substr(0, 6), "Inner ");
  // Taken off for good: a later fatal error does not call it.
  EXPECT_EQ(CatchFatalError("Again"), 0);
  EXPECT_EQ(hook_calls, 1);
}

}  // namespace
