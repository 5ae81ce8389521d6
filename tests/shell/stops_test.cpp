// The ways out while a module plays: the DOS shell that comes back, and the
// fatal error and memory shortage that end the program with the engine stopped.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/keyboard.h"
#include "shell/dos_shell.h"
#include "shell/hooks.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell_test::kMillisecond;
using shell_test::kSecond;
using shell_test::ShellTest;

class Stops : public ShellTest {};

// Covers the whole round trip: the message, the wait for a key with the engine still playing, then
// the 50-row screen drawn again with its help line at the bottom (row 49, counted from 0).
TEST_F(Stops, DosShellThatCannotRunSaysSoWaitsAndComesBack) {
  // Drive C: holds no program that COMSPEC could name.
  StartNoteMod();
  // Queued before Run, because the key is what ends the wait inside RunDosShell.
  harness().TypeKeyAt(harness().machine().clock().Now() + 2 * kSecond, pc::HostKey::kSpace);
  const pc::Harness::Result result = harness().Run([] {
    RunDosShell();
    return 0;
  });
  EXPECT_EQ(result.end, pc::Harness::End::kReturned);
  EXPECT_EQ(harness().ConsoleOutput(),
            "Type exit to return to Orbandel Player\r\nError executing command.com!\r\n");
  EXPECT_EQ(GetPlayingSeconds(), 2);  // the module played on meanwhile
  EXPECT_EQ(harness().TextRows(), 50);
  EXPECT_EQ(harness().TextRow(49).substr(0, 18), "Press F1 for help,");
}

// Only a lack of memory has a text of its own; the other codes tried share the general one.
TEST_F(Stops, DosShellFailureTexts) {
  EXPECT_STREQ(DosShellFailure(kDosInsufficientMemory), "Not enough memory to run COMMAND.COM!");
  EXPECT_STREQ(DosShellFailure(kDosFileNotFound), "Error executing command.com!");
  EXPECT_STREQ(DosShellFailure(kDosAccessDenied), "Error executing command.com!");
}

TEST_F(Stops, FatalErrorStopsTheEngineFirst) {
  InstallShellHooks();
  StartNoteMod();
  Play(1500 * kMillisecond);
  ASSERT_EQ(GetPlayingSeconds(), 1);
  // The return type is spelled out because a lambda without a return statement would otherwise be
  // void.
  const pc::Harness::Result result = harness().Run([]() -> int { FatalError("Boom"); });
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(shell.ModulePlaying);
  // The row is taken after the stop and compared a second later. At the usual MOD speed a row
  // lasts 120 ms, so an engine still running would have moved on by about eight rows.
  const uint8_t row = GetRow();
  Play(1 * kSecond);
  EXPECT_EQ(GetRow(), row);
  EXPECT_EQ(GetPlayingSeconds(), 0);
  EXPECT_NE(harness().ConsoleOutput().find("Boom"), std::string::npos);
}

TEST_F(Stops, MemoryShortageUnloadsTheModuleBeforeItsReport) {
  InstallShellHooks();
  StartNoteMod();
  const pc::Harness::Result result = harness().Run([] {
    NeedMemory(2'000'000);
    // Reached only if NeedMemory came back; the kExited below shows that it did not.
    return 1;
  });
  EXPECT_EQ(result.end, pc::Harness::End::kExited);
  EXPECT_FALSE(shell.ModulePlaying);
  EXPECT_EQ(GetChannelCount(), 0);
  EXPECT_NE(harness().ConsoleOutput().find("Not enough memory"), std::string::npos);
}

}  // namespace
