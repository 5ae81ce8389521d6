// The whole player on the headless machine with a stepped clock: start-up to
// the selector, modules chosen and played in the tracking screen, the ways
// back, on and out, with keys at machine times and looks at the screen and
// the engine while it runs.
#include "shell/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "display/norm.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "graphics/pictures.h"
#include "packs/pack.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "platform/machine/clock.h"
#include "platform/machine/front_end.h"
#include "platform/machine/host_events.h"
#include "platform/machine/memory.h"
#include "platform/testing/harness.h"
#include "platform/testing/stepped_settings.h"
#include "platform/video/video.h"
#include "selector/database.h"
#include "selector/module_selector.h"
#include "shell/selector_cycle.h"
#include "shell/shell.h"
#include "shell/statistics.h"
#include "support/format.h"
#include "tests/engine/module_writer.h"
#include "tests/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;
using pc::HostKey;

constexpr pc::MachineTime kSecond = pc::kNanosecondsPerSecond;
constexpr pc::MachineTime kMillisecond = pc::kNanosecondsPerMillisecond;
// The survey is up for half a second after start-up; the selector follows.
constexpr pc::MachineTime kSelectorShown = 2 * kSecond;
constexpr uint16_t kVesa800x600 = 0x103;
constexpr uint16_t kVesa640x480 = 0x101;

// One order of 64 rows at speed 6 and tempo 125: 7.68 seconds.
module_writer::Bytes ShortMod(const std::string& title, int channels = 4) {
  module_writer::ModSong song = shell_test::NoteMod(1, channels);
  song.title = title;
  return module_writer::WriteMod(song);
}

// The title is trimmed so that padding around it does not enter the comparisons with the plain
// names the tests write.
std::string SongName() {
  std::string name;
  GetSongName(name);
  return Trim(name);
}

// The mode starts at 0, which matches neither expected VESA mode, so a call that leaves the
// variable untouched fails the comparison in the test.
uint16_t VesaMode() {
  uint16_t mode = 0;
  VbeGetMode(mode);
  return mode;
}

// A test first queues its keys and looks with KeyAt and LookAt, then calls Run, which returns when
// the program has ended. The looks run inside Run, on the clock's callback, and copy what they see
// into locals of the test that are checked afterwards. Those locals are captured by reference, so
// they must live until Run returns.
class ProgramTest : public ::testing::Test, private pc::ClockClient {
 protected:
  void SetUp() override {
    const fs::path root = folder_.path();
    program_ = root / "PROG";
    modules_ = root / "MODS";
    fs::create_directories(program_);
    fs::create_directories(modules_);
    // These are links to the built packs, not copies: anything written to a pack through this
    // folder would change the file that the other tests use too.
    for (const char* pack : {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK", "NEWSTYLE.PAK"}) {
      fs::create_symlink(fs::path(ORBANDEL_PROGRAM_DIR) / pack, program_ / pack);
    }
    // The machine's program path names this file, but its content is never executed, as Run calls
    // OrbandelMain directly. What counts is its folder, which also holds the packs, the settings
    // and the statistics file.
    std::ofstream(program_ / "ORBANDEL.EXE") << "program";
    WriteSettings("loop=OFF");
    // These globals outlive a single test, so each one starts from fresh values. A test that
    // changes them, such as the one setting start_request.file, must do so after this point, and
    // the start directory below is filled in after the reset for the same reason.
    shell = ShellState{};
    shell_links = ShellLinks{};
    settings = Settings{};
    start_request = StartRequest{};
    pc::MachineSettings machine = pc::SteppedSettings();
    // Drive C covers the whole host file system, so the temporary folder has a DOS path that
    // HostToDosPath can give back for the start directory.
    machine.drives['C'] = "/";
    machine.program_path = (program_ / "ORBANDEL.EXE").string();
    machine.country_from_host = false;
    harness_ = std::make_unique<pc::Harness>(machine);
    // A run that never reaches its exit is held to 120 machine seconds. The longest script here
    // sends its last key at 25.1 seconds, so the limit leaves ample room.
    harness_->SetTimeLimit(120 * kSecond);
    start_request.directory =
        AddBackslash(pc::DosServices::Current().HostToDosPath(modules_.string()).value());
  }

  void TearDown() override {
    // A look may still be pending when the program ends before its time. The clock refers to this
    // fixture, so the event is cancelled while the machine exists, and the harness is released
    // last, after the selector, lookup files, module and packs have been closed.
    harness_->machine().clock().Cancel(*this, kLookTag);
    CloseModuleSelector();
    CloseLookupFiles();
    UnloadModule();
    OrbandelPack.Done();
    DesignPack.Done();
    StylePack.Done();
    harness_.reset();
  }

  // ORBANDEL.INI as shipped, with the loop item as given.
  void WriteSettings(const std::string& loop_item) {
    std::ifstream shipped(fs::path(ORBANDEL_SOURCE_DIR) / "resources" / "ORBANDEL.INI");
    std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // The shipped file must contain this exact text, whose length is the 8 below. If it is
    // missing, find returns npos and replace throws std::out_of_range, so the test fails in SetUp
    // instead of running with unintended settings.
    const size_t at = text.find("loop=OFF");
    text.replace(at, 8, loop_item);
    std::ofstream(program_ / "ORBANDEL.INI") << text;
  }
  void WriteModule(const std::string& name, const module_writer::Bytes& bytes) {
    std::ofstream file(modules_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  void KeyAt(pc::MachineTime when, HostKey key, uint8_t modifiers = 0) {
    harness_->TypeKeyAt(when, key, modifiers);
  }
  // Runs look at that machine time while the program runs.
  void LookAt(pc::MachineTime when, std::function<void()> look) {
    // Looks may be added in any order, since the scheduling picks the earliest one waiting rather
    // than the one just added.
    looks_.push_back({when, std::move(look)});
    ScheduleNextLook();
  }

  pc::Harness::Result Run() {
    return harness_->Run([] { return OrbandelMain(); });
  }

  std::vector<uint8_t> HostFile(const fs::path& path) const {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
  }
  // Reads the counters from the file the program wrote, not from its memory, so it is meant for
  // use after Run. A file that is missing or not exactly 12 bytes long gives a default record.
  StatisticsRecord Statistics() const {
    const std::vector<uint8_t> bytes = HostFile(program_ / "ORBANDEL.STP");
    StatisticsRecord record;
    if (bytes.size() != 12) return record;
    // Puts four bytes together with the lowest first, whatever the host's byte order: 03 01 00 00
    // gives 3 + 256 = 259.
    auto le32 = [&](int at) {
      return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                  bytes[at + 3] << 24);
    };
    record = {le32(0), le32(4), le32(8)};
    return record;
  }

  // The exit screen as the program leaves it: the 80x25 text of ORBANDEL.PAK
  // item 18, read back from the pack here.
  void ExpectExitScreen() {
    EXPECT_EQ(VideoGetMode(), 3);
    TPack pack;
    pack.Init(ProgramDir() + "ORBANDEL.PAK");
    pack.Seekto(18);
    // 80 columns by 25 rows, with a character byte and an attribute byte for each cell, make 4000
    // bytes.
    std::vector<uint8_t> item(4000);
    uint32_t read = 0;
    // A failed ASSERT leaves just this helper; the calling test carries on with its own checks.
    ASSERT_EQ(DosRead(pack.PackFile, item.data(), 4000, read), kDosOk);
    pack.Done();
    // The differences are counted first, so a wrong screen gives one failure with a number instead
    // of up to 4000 messages.
    int differing = 0;
    for (uint16_t offset = 0; offset < 4000; ++offset) {
      if (*FarPtr(0xB800, offset) != item[offset]) ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(VideoGetCursor(0).row, 22);
    EXPECT_EQ(VideoGetCursor(0).column, 0);
  }

  // The run ended through the program's own exit with code 0.
  static void ExpectQuit(const pc::Harness::Result& result) {
    EXPECT_EQ(result.end, pc::Harness::End::kExited);
    EXPECT_EQ(result.exit_code, 0);
  }

  pc::Harness& harness() { return *harness_; }

  module_writer::TempFolder folder_;
  fs::path program_;
  fs::path modules_;

 private:
  // Schedule and Cancel must use the same tag, or TearDown would not reach the pending look.
  // OnClockEvent can ignore its argument because the fixture schedules with no other tag.
  static constexpr uint32_t kLookTag = 77;
  struct Look {
    pc::MachineTime when;
    std::function<void()> look;
  };
  // Arms the clock for the earliest waiting look; OnClockEvent calls this again for the one after
  // it. With looks at 4 s and 3 s, the event at 3 s runs the second one and then arms 4 s. An
  // empty list arms nothing.
  void ScheduleNextLook() {
    if (looks_.empty()) return;
    auto first = std::min_element(looks_.begin(), looks_.end(),
                                  [](const Look& a, const Look& b) { return a.when < b.when; });
    harness_->machine().clock().Schedule(first->when, *this, kLookTag);
  }
  void OnClockEvent(uint32_t) override {
    const pc::MachineTime now = harness_->machine().clock().Now();
    // Due looks are moved out of the list before any of them runs, because a look may itself call
    // LookAt, and growing looks_ during the walk would invalidate the iterator. Looks for the same
    // time run in the order they were added, and one whose time has already passed still runs.
    std::vector<Look> due;
    for (auto it = looks_.begin(); it != looks_.end();) {
      if (it->when <= now) {
        due.push_back(std::move(*it));
        it = looks_.erase(it);
      } else {
        ++it;
      }
    }
    for (Look& look : due) look.look();
    ScheduleNextLook();
  }

  std::unique_ptr<pc::Harness> harness_;
  std::vector<Look> looks_;
};

TEST_F(ProgramTest, StartUpShowsTheSurveyThenTheSelectorAndEscapeQuits) {
  WriteModule("ONE.MOD", ShortMod("first song"));
  uint16_t survey_mode = 0;
  std::string selector_screen;
  // 300 ms falls within the half second for which the survey is up.
  LookAt(300 * kMillisecond, [&] { survey_mode = VesaMode(); });
  LookAt(kSelectorShown, [&] { selector_screen = harness().TextScreen(); });
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEscape);

  const pc::Harness::Result result = Run();
  ExpectQuit(result);
  EXPECT_EQ(survey_mode, kVesa800x600);
  EXPECT_NE(selector_screen.find("\\MODS"), std::string::npos) << selector_screen;
  // The name is padded to eight characters and followed by a space before the extension, so ONE
  // has six spaces after it.
  EXPECT_NE(selector_screen.find("ONE      MOD   first song"), std::string::npos)
      << selector_screen;
  ExpectExitScreen();
  const StatisticsRecord counts = Statistics();
  EXPECT_EQ(counts.started, 1);
  EXPECT_EQ(counts.played, 0);
  EXPECT_EQ(counts.seconds, 0);
}

TEST_F(ProgramTest, EnterPlaysTheModuleInTheTrackingScreenAndEscapeTwiceQuits) {
  WriteModule("ONE.MOD", ShortMod("first song"));
  // The cursor starts on the "..", so one Down brings it to the first module.
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  std::vector<uint8_t> rows;
  std::vector<std::string> screens;
  for (const pc::MachineTime at : {3 * kSecond, 4 * kSecond}) {
    // The lambda uses the two vectors but not the loop variable, so it can safely run long after
    // the loop has ended.
    LookAt(at, [&] {
      rows.push_back(GetRow());
      screens.push_back(harness().TextScreen());
    });
  }
  KeyAt(5 * kSecond, HostKey::kEscape);
  KeyAt(5 * kSecond + 100 * kMillisecond, HostKey::kEscape);

  const pc::Harness::Result result = Run();
  ExpectQuit(result);
  ASSERT_EQ(rows.size(), 2u);
  // 50 ticks a second at speed 6: about 8 rows a second.
  EXPECT_GE(rows[1], rows[0] + 6);
  EXPECT_NE(screens[0].find("first song"), std::string::npos);
  // 64 rows of 6 ticks at 50 ticks a second: 7.68 s, shown as 00:08.
  EXPECT_NE(screens[0].find("/00:08"), std::string::npos) << screens[0];
  EXPECT_NE(screens[0], screens[1]);
  ExpectExitScreen();
  const StatisticsRecord counts = Statistics();
  EXPECT_EQ(counts.started, 1);
  EXPECT_EQ(counts.played, 1);
  // Enter comes at 2.1 s and the second Escape at 5.1 s, so at most 3 seconds are played, and
  // loading may take the whole-second count down to 2.
  EXPECT_GE(counts.seconds, 2);
  EXPECT_LE(counts.seconds, 3);
}

TEST_F(ProgramTest, EscapeFromTheSelectorGoesBackToThePlayingModule) {
  WriteModule("ONE.MOD", ShortMod("first song"));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  // Enter in the tracking screen opens the selector while the module keeps playing.
  KeyAt(3 * kSecond, HostKey::kEnter);
  std::string selector_screen;
  uint16_t seconds_in_selector = 0;
  LookAt(4 * kSecond, [&] {
    selector_screen = harness().TextScreen();
    seconds_in_selector = GetPlayingSeconds();
  });
  KeyAt(5 * kSecond, HostKey::kEscape);
  std::string tracking_screen;
  uint16_t seconds_back = 0;
  LookAt(6 * kSecond, [&] {
    tracking_screen = harness().TextScreen();
    seconds_back = GetPlayingSeconds();
  });
  KeyAt(7 * kSecond, HostKey::kEscape);
  KeyAt(7 * kSecond + 100 * kMillisecond, HostKey::kEscape);

  ExpectQuit(Run());
  EXPECT_NE(selector_screen.find("\\MODS"), std::string::npos);
  EXPECT_NE(tracking_screen.find("first song"), std::string::npos);
  // Not restarted: the playing time went on from where it was.
  EXPECT_GE(seconds_in_selector, 1);
  // The looks are exactly 2 seconds apart, so the whole-second counter grows by 2 whatever the
  // fraction: 1.8 s and 3.8 s read as 1 and 3. The module lasts beyond the last key at 7.1 s, so
  // its end does not disturb the count.
  EXPECT_EQ(seconds_back, seconds_in_selector + 2);
  EXPECT_EQ(Statistics().played, 1);
}

TEST_F(ProgramTest, WithLoopOffTheListPlaysThroughAndTheLastModuleStops) {
  WriteModule("A.MOD", ShortMod("song a"));
  WriteModule("B.MOD", ShortMod("song b"));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  std::vector<std::string> songs;
  std::vector<uint16_t> seconds;
  // A plays from about 2.1 s to 9.8 s and B for the 7.68 seconds after that, until about 17.5 s.
  // The looks therefore fall in A, in B, and twice after B's end, where equal seconds show that
  // the engine has stopped.
  for (const pc::MachineTime at : {4 * kSecond, 14 * kSecond, 22 * kSecond, 24 * kSecond}) {
    LookAt(at, [&] {
      songs.push_back(SongName());
      seconds.push_back(GetPlayingSeconds());
    });
  }
  KeyAt(25 * kSecond, HostKey::kEscape);
  KeyAt(25 * kSecond + 100 * kMillisecond, HostKey::kEscape);

  ExpectQuit(Run());
  ASSERT_EQ(songs.size(), 4u);
  EXPECT_EQ(songs[0], "song a");
  EXPECT_EQ(songs[1], "song b");
  // B is the last file (a drive entry follows): the engine stops on its end.
  EXPECT_EQ(songs[3], "song b");
  EXPECT_EQ(seconds[2], seconds[3]);
  EXPECT_EQ(Statistics().played, 2);
}

TEST_F(ProgramTest, CtrlEnterAndAltEnterStepThroughTheList) {
  WriteModule("A.MOD", ShortMod("song a"));
  WriteModule("B.MOD", ShortMod("song b"));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  std::vector<std::string> songs;
  // Each look comes 100 ms before the next key and so sees the result of the previous one. No
  // module runs for its full 7.68 seconds here, so every change of song comes from a key.
  auto note_song = [&] { songs.push_back(SongName()); };
  LookAt(3 * kSecond, note_song);
  KeyAt(3 * kSecond + 100 * kMillisecond, HostKey::kEnter, pc::kHostCtrl);
  LookAt(4 * kSecond, note_song);
  KeyAt(4 * kSecond + 100 * kMillisecond, HostKey::kEnter, pc::kHostCtrl);  // B is the last file
  LookAt(5 * kSecond, note_song);
  KeyAt(5 * kSecond + 100 * kMillisecond, HostKey::kEnter, pc::kHostAlt);
  LookAt(6 * kSecond, note_song);
  KeyAt(6 * kSecond + 100 * kMillisecond, HostKey::kEnter, pc::kHostAlt);  // ".." comes before A
  LookAt(7 * kSecond, note_song);
  KeyAt(8 * kSecond, HostKey::kEscape);
  KeyAt(8 * kSecond + 100 * kMillisecond, HostKey::kEscape);

  ExpectQuit(Run());
  EXPECT_EQ(songs, (std::vector<std::string>{"song a", "song b", "song b", "song a", "song a"}));
  // The starts are A, B and A again. The steps past either end of the list leave the song as it
  // was and do not count as played.
  EXPECT_EQ(Statistics().played, 3);
}

TEST_F(ProgramTest, ABrokenFileGetsTheLoadErrorPageAndTheSelectorComesBack) {
  WriteModule("BROKEN.MOD", module_writer::Bytes(3000, 0x41));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  uint16_t page_mode = 0;
  LookAt(3 * kSecond, [&] { page_mode = VesaMode(); });
  KeyAt(4 * kSecond, HostKey::kSpace);
  std::string selector_screen;
  // Starts as true, so the check below also fails if the look never ran.
  bool playing = true;
  LookAt(5 * kSecond, [&] {
    selector_screen = harness().TextScreen();
    playing = shell.ModulePlaying;
  });
  // No module was started: Escape quits.
  KeyAt(6 * kSecond, HostKey::kEscape);

  // The single Escape at 6 s has to be enough: with a module playing, the other tests need two.
  ExpectQuit(Run());
  EXPECT_EQ(page_mode, kVesa640x480);
  EXPECT_NE(selector_screen.find("BROKEN   MOD"), std::string::npos) << selector_screen;
  EXPECT_FALSE(playing);
  EXPECT_EQ(shell.load_result, kLoadUnknownFormat);
  EXPECT_STREQ(LoadErrorReason(shell.load_result), "unknown module format");
  EXPECT_EQ(Statistics().played, 0);
}

TEST_F(ProgramTest, ABrokenModuleInTheMiddleOfTheListStopsAtItsLoadErrorPage) {
  WriteModule("A.MOD", ShortMod("song a"));
  WriteModule("B.MOD", module_writer::Bytes(2000, 0x55));
  WriteModule("C.MOD", ShortMod("song c"));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  uint16_t page_mode = 0;
  bool playing = true;
  // A ends at about 9.8 s and the program then moves on to B by itself, so by 12 s the error page
  // must be up. It waits there for a key and does not skip ahead to C.
  LookAt(12 * kSecond, [&] {
    page_mode = VesaMode();
    playing = shell.ModulePlaying;
  });
  KeyAt(13 * kSecond, HostKey::kSpace);
  std::string selector_screen;
  uint16_t cursor = 0;
  LookAt(14 * kSecond, [&] {
    selector_screen = harness().TextScreen();
    cursor = ModuleSelector()->current_index();
  });
  KeyAt(15 * kSecond, HostKey::kEscape);

  ExpectQuit(Run());
  EXPECT_EQ(page_mode, kVesa640x480);
  EXPECT_FALSE(playing);
  EXPECT_NE(selector_screen.find("C        MOD   song c"), std::string::npos) << selector_screen;
  // The index counts from 1, so 3 is the broken file itself and not C.
  EXPECT_EQ(cursor, 3);  // "..", A.MOD, B.MOD
  EXPECT_EQ(Statistics().played, 1);
}

TEST_F(ProgramTest, TwentyFourChannelsShowSixteenChannelRows) {
  WriteModule("WIDE.MOD", ShortMod("wide song", 24));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  uint8_t channels = 0;
  uint8_t rows = 0;
  LookAt(3 * kSecond, [&] {
    channels = GetChannelCount();
    rows = NormChannelRows();
  });
  KeyAt(4 * kSecond, HostKey::kEscape);
  KeyAt(4 * kSecond + 100 * kMillisecond, HostKey::kEscape);

  ExpectQuit(Run());
  EXPECT_EQ(channels, 24);
  // The engine still has 24 channels; it is the display that stops at 16 rows.
  EXPECT_EQ(rows, 16);
}

TEST_F(ProgramTest, ClosingTheWindowQuitsAsTheSecondEscapeDoes) {
  WriteModule("ONE.MOD", ShortMod("first song"));
  KeyAt(kSelectorShown, HostKey::kDown);
  KeyAt(kSelectorShown + 100 * kMillisecond, HostKey::kEnter);
  LookAt(5 * kSecond, [] { pc::HostRequestClose(); });

  const pc::Harness::Result result = Run();
  // Neither SetUp nor TearDown takes the close request back, so it is done here, directly after
  // the run and before the checks. A request left standing could end the next test's run.
  HostClearCloseRequest();
  ExpectQuit(result);
  // No key is queued after the close, so the exit within 100 ms must come from the request.
  EXPECT_LT(result.time, 5 * kSecond + 100 * kMillisecond);
  ExpectExitScreen();
  const StatisticsRecord counts = Statistics();
  EXPECT_EQ(counts.played, 1);
  EXPECT_GE(counts.seconds, 2);
}

TEST_F(ProgramTest, ClosingTheWindowInTheSelectorQuits) {
  WriteModule("ONE.MOD", ShortMod("first song"));
  LookAt(3 * kSecond, [] { pc::HostRequestClose(); });

  const pc::Harness::Result result = Run();
  HostClearCloseRequest();
  ExpectQuit(result);
  // With no module playing, the request has to end the selector's own wait for input.
  EXPECT_LT(result.time, 3 * kSecond + 100 * kMillisecond);
  ExpectExitScreen();
}

TEST_F(ProgramTest, AModuleFileOnTheCommandLineStartsAtOnce) {
  WriteModule("A.MOD", ShortMod("song a"));
  WriteModule("B.MOD", ShortMod("song b"));
  // A bare name is enough, since SetUp has already put the module folder into
  // start_request.directory.
  start_request.file = "B.MOD";
  std::string song;
  LookAt(3 * kSecond, [&] { song = SongName(); });
  // Enter: the selector, its cursor on B.
  KeyAt(4 * kSecond, HostKey::kEnter);
  uint16_t cursor = 0;
  // The index is read at 5 s, between the Enter that opens the selector and the Escape that leaves
  // it.
  LookAt(5 * kSecond, [&] { cursor = ModuleSelector()->current_index(); });
  // Escape: back to the module; twice more: quit.
  KeyAt(6 * kSecond, HostKey::kEscape);
  KeyAt(6 * kSecond + 100 * kMillisecond, HostKey::kEscape);
  KeyAt(6 * kSecond + 200 * kMillisecond, HostKey::kEscape);

  ExpectQuit(Run());
  EXPECT_EQ(song, "song b");
  EXPECT_EQ(cursor, 3);  // "..", A.MOD, B.MOD
}

}  // namespace
