// The play loop's passes: the armed quit, the end of a song, the steps through
// the selector's list, module start and the mode start.
#include "shell/play_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/norm.h"
#include "platform/dos/multiplex.h"
#include "platform/input/keyboard.h"
#include "platform/machine/front_end.h"
#include "platform/video/video.h"
#include "shell/modes.h"
#include "shell/vga_palette.h"
#include "tests/shell/shell_fixture.h"

namespace {

using pc::HostKey;
using shell_test::kMillisecond;
using shell_test::kSecond;
using shell_test::ShellTest;

// A selector list the tests set up: kinds and names by entry (from 1).
struct FakeEntry {
  // The lists below use 1 for a file, 2 for a folder and 3 for a drive.
  uint8_t kind;
  std::string name;
};
// Globals, because the functions put into shell_links capture nothing and can reach the list only
// this way.
std::vector<FakeEntry> fake_entries;
uint16_t fake_current = 1;
// Every change of the current entry in order, so a step that is taken and then undone still shows.
std::vector<uint16_t> fake_moves;

void LinkFakeSelector(std::vector<FakeEntry> entries, uint16_t current) {
  fake_entries = std::move(entries);
  fake_current = current;
  fake_moves.clear();
  shell_links.entry_count = [] { return static_cast<uint16_t>(fake_entries.size()); };
  shell_links.current_entry = [] { return fake_current; };
  shell_links.set_current_entry = [](uint16_t index) {
    fake_current = index;
    fake_moves.push_back(index);
  };
  shell_links.entry_kind = [](uint16_t index, std::string& name) -> uint8_t {
    // Entries count from 1 and the vector from 0. With at(), an index of 0 or one past the end
    // throws instead of reading a wrong entry.
    name = fake_entries.at(index - 1).name;
    return fake_entries.at(index - 1).kind;
  };
}

std::string host_title;

class PlayLoopTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    host_title.clear();
    pc::InstallHostSetTitle([](std::string_view title) { host_title = title; });
  }
  void TearDown() override {
    // The title function is removed before the base class takes the rest down.
    pc::InstallHostSetTitle(nullptr);
    ShellTest::TearDown();
  }
  // Only queues the key; the next pass or HandleWaitingKey takes it.
  void PressKey(HostKey key, uint8_t modifiers = 0) {
    pc::KeyboardPressKey(key, modifiers);
    pc::KeyboardReleaseKey(key, modifiers);
  }
  // Passes with machine time going by, until the engine's row has changed
  // `changes` times; returns the last pass's outcome.
  KeyOutcome PassRowChanges(int changes) {
    KeyOutcome outcome = KeyOutcome::kContinue;
    uint8_t row = GetRow();
    while (changes > 0) {
      // Steps of 5 ms are short against a row, so a row change is not skipped over. The engine
      // must be playing, or the loop would never end.
      Play(5 * kMillisecond);
      outcome = PlayLoopPass();
      if (GetRow() != row) --changes;
      row = GetRow();
    }
    return outcome;
  }
  // A module whose one pattern breaks after four rows, so the song wraps fast.
  void StartShortSong() {
    module_writer::ModSong song = shell_test::NoteMod(1);
    // Effect 0x0D on row 3 is a pattern break. With a single pattern it leads back to the start,
    // so one round is rows 0 to 3.
    song.At(0, 3, 0) = {0, 0, 0x0D, 0};
    StartModule(module_writer::WriteMod(song));
  }
};

TEST_F(PlayLoopTest, StartingAModule) {
  // Set before the start to see what a new module keeps: the current channel goes back to 0, while
  // the volume and the separation are carried over to the engine.
  shell.CurrentChannel = 3;
  shell.remembered_volume = 40;
  shell.stereo_separation = -127;
  StartModule(module_writer::WriteMod(shell_test::NoteMod(1, 24)), "BIG.MOD");
  EXPECT_TRUE(shell.ModulePlaying);
  EXPECT_EQ(shell.CurrentChannel, 0);
  EXPECT_EQ(GetGlobalVolume(), 40);
  // The module has 24 channels, but only 16 of them get a row.
  EXPECT_EQ(NormChannelRows(), 16);
  EXPECT_EQ(host_title, "shell test song (Orbandel Player)");
  EXPECT_EQ(harness().TextRows(), 50);
  EXPECT_GT(GetChannelPanning(0), 128);  // the reversed separation reached the engine
  Play(400 * kMillisecond);
  EXPECT_GT(GetRow(), 0);
  StopModuleWithStatistics();
  EXPECT_EQ(host_title, "Orbandel Player");
}

TEST_F(PlayLoopTest, QuitArmLapsesAfterFifteenRowChanges) {
  StartNoteMod();
  // Entry 5 is given one colour before arming and another after it, so getting 1, 2, 3 back shows
  // that the palette was saved on arming and restored on lapsing.
  VideoSetDacRegister(5, 1, 2, 3);
  PressKey(HostKey::kEscape);
  EXPECT_EQ(PlayLoopPass(), KeyOutcome::kContinue);
  ASSERT_TRUE(shell.QuitArmed);
  EXPECT_EQ(harness().TextAttribute(0, 0), 0xC0);
  VideoSetDacRegister(5, 9, 9, 9);
  // One change short of the countdown of 15, so the quit is still armed; the next change ends it.
  PassRowChanges(14);
  EXPECT_TRUE(shell.QuitArmed);
  PassRowChanges(1);
  EXPECT_FALSE(shell.QuitArmed);
  EXPECT_EQ(harness().TextAttribute(0, 0), 0x70);
  uint8_t red = 0, green = 0, blue = 0;
  VideoGetDacRegister(5, red, green, blue);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(green, 2);
  EXPECT_EQ(blue, 3);
  // The next Escape arms again, the one after quits.
  PressKey(HostKey::kEscape);
  EXPECT_EQ(PlayLoopPass(), KeyOutcome::kContinue);
  PressKey(HostKey::kEscape);
  EXPECT_EQ(PlayLoopPass(), KeyOutcome::kQuit);
}

TEST_F(PlayLoopTest, AModeKeyDisarmsWithoutThePalette) {
  StartNoteMod();
  VideoSetDacRegister(5, 1, 2, 3);
  PressKey(HostKey::kEscape);
  PlayLoopPass();
  PressKey(HostKey::kN);
  PlayLoopPass();
  EXPECT_FALSE(shell.QuitArmed);
  EXPECT_EQ(harness().TextAttribute(0, 0), 0x70);
  // The text mode's own palette (entry 5 is magenta), not the one saved at arming.
  PassRowChanges(16);
  uint8_t red = 0, green = 0, blue = 0;
  VideoGetDacRegister(5, red, green, blue);
  EXPECT_EQ(red, 42);
  EXPECT_EQ(green, 0);
  EXPECT_EQ(blue, 42);
}

TEST_F(PlayLoopTest, AModeKeyStartsItsModeAndNoModuleFallsBackToNorm) {
  StartNoteMod();
  PressKey(HostKey::kB);
  PlayLoopPass();
  EXPECT_EQ(shell.DisplayMode, BARS);
  EXPECT_EQ(shell.PreviousMode, BARS);
  // 0x03 is the ordinary colour text mode, so the screen has really switched.
  EXPECT_NE(VideoGetMode(), 0x03);
  // With no module loaded any mode start gives NORM.
  UnloadModule();
  // Asks for another mode on purpose, so that NORM can only come from the fallback.
  shell.DisplayMode = DECK;
  StartShellMode();
  EXPECT_EQ(shell.DisplayMode, NORM);
  EXPECT_EQ(harness().TextRow(49).substr(0, 18), "Press F1 for help,");
}

TEST_F(PlayLoopTest, EndOfSongWithLoopOffStartsTheNextFile) {
  // The current entry is A.MOD at index 2, so the next file is B.MOD at index 3.
  LinkFakeSelector({{2, ".."}, {1, "A.MOD"}, {1, "B.MOD"}, {3, "D:"}}, 2);
  settings.loop = false;
  StartShortSong();
  KeyOutcome outcome = KeyOutcome::kContinue;
  // At most 400 passes of 5 ms, two seconds of machine time, so a song that never ended would fail
  // the test instead of hanging it.
  for (int pass = 0; pass < 400 && outcome == KeyOutcome::kContinue; ++pass) {
    Play(5 * kMillisecond);
    outcome = PlayLoopPass();
  }
  EXPECT_EQ(outcome, KeyOutcome::kStartChosen);
  EXPECT_EQ(shell.chosen_file, "B.MOD");
  EXPECT_EQ(fake_current, 3);
}

TEST_F(PlayLoopTest, EndOfSongBeforeADriveEntryStopsTheEngine) {
  LinkFakeSelector({{1, "A.MOD"}, {1, "B.MOD"}, {3, "D:"}}, 2);
  settings.loop = false;
  StartShortSong();
  for (int pass = 0; pass < 400 && GetLoopCount() == 0; ++pass) {
    Play(5 * kMillisecond);
    ASSERT_EQ(PlayLoopPass(), KeyOutcome::kContinue);
  }
  ASSERT_NE(GetLoopCount(), 0);
  EXPECT_EQ(fake_current, 2);
  // The step goes to the drive at index 3, finds that it is no file and returns to 2.
  EXPECT_EQ(fake_moves, (std::vector<uint16_t>{3, 2}));
  const uint8_t row = GetRow();
  Play(1 * kSecond);
  EXPECT_EQ(GetRow(), row);  // the engine stopped; the display goes on
  EXPECT_EQ(GetPlayingSeconds(), 0);
  EXPECT_EQ(PlayLoopPass(), KeyOutcome::kContinue);
  // The stopped engine does not stop the keys: Enter still leaves.
  PressKey(HostKey::kEnter);
  EXPECT_EQ(PlayLoopPass(), KeyOutcome::kLeaveToSelector);
}

TEST_F(PlayLoopTest, LoopOnPlaysThroughTheEnd) {
  LinkFakeSelector({{1, "A.MOD"}, {1, "B.MOD"}}, 1);
  settings.loop = true;
  StartShortSong();
  // Twelve row changes are three rounds of the four-row song.
  PassRowChanges(12);
  EXPECT_NE(GetLoopCount(), 0);
  EXPECT_TRUE(fake_moves.empty());
}

TEST_F(PlayLoopTest, NextAndPreviousModule) {
  StartNoteMod();
  const struct {
    const char* what;
    uint16_t start;
    HostKey key;
    uint8_t modifiers;
    KeyOutcome outcome;
    uint16_t index;
    const char* chosen;
  } cases[] = {
      {"next file", 2, HostKey::kEnter, pc::kHostCtrl, KeyOutcome::kStartChosen, 3, "B.MOD"},
      {"next is a drive", 3, HostKey::kEnter, pc::kHostCtrl, KeyOutcome::kContinue, 3, ""},
      {"last entry", 4, HostKey::kEnter, pc::kHostCtrl, KeyOutcome::kContinue, 4, ""},
      {"previous file", 3, HostKey::kEnter, pc::kHostAlt, KeyOutcome::kStartChosen, 2, "A.MOD"},
      {"previous is a folder", 2, HostKey::kEnter, pc::kHostAlt, KeyOutcome::kContinue, 2, ""},
      {"first entry", 1, HostKey::kEnter, pc::kHostAlt, KeyOutcome::kContinue, 1, ""},
  };
  for (const auto& test : cases) {
    // The list is linked afresh for each case, which also puts the current entry at the case's
    // start. Where the neighbour is no file, or there is none, the entry must end up where it
    // began.
    SCOPED_TRACE(test.what);
    LinkFakeSelector({{2, "MUSIC"}, {1, "A.MOD"}, {1, "B.MOD"}, {3, "D:"}}, test.start);
    shell.chosen_file.clear();
    PressKey(test.key, test.modifiers);
    EXPECT_EQ(HandleWaitingKey(), test.outcome);
    EXPECT_EQ(fake_current, test.index);
    EXPECT_EQ(shell.chosen_file, test.chosen);
  }
  // Without a selector list nothing moves.
  shell_links = ShellLinks{};
  PressKey(HostKey::kEnter, pc::kHostCtrl);
  EXPECT_EQ(HandleWaitingKey(), KeyOutcome::kContinue);
}

TEST_F(PlayLoopTest, PlayLoopReturnsOnEnter) {
  StartNoteMod();
  // The key is timed ahead because PlayLoop does not return before it, so nothing could be pressed
  // from here meanwhile. The delay also gives the module time to leave row 0.
  harness().TypeKeyAt(harness().machine().clock().Now() + 600 * kMillisecond, HostKey::kEnter);
  // The loop's result travels as the program's exit code, hence the cast to int and back in the
  // check.
  const pc::Harness::Result result = harness().Run([] { return static_cast<int>(PlayLoop()); });
  EXPECT_EQ(result.end, pc::Harness::End::kReturned);
  EXPECT_EQ(result.exit_code, static_cast<int>(PlayLoopEnd::kToSelector));
  EXPECT_GT(GetRow(), 0);  // the module played while the loop ran
}

}  // namespace
