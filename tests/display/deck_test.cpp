// The DECK mode on the headless machine: the deck picture and its palette,
// the title lines, the mouse cursor drawn from the timer tick, the seven
// buttons' actions and their pressed look while the mouse button is held,
// the module buttons' posted keys handled by the shell as typed keys, and
// DeckKeepScreen keeping the deck across the module start they ask for.
#include "display/deck.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/lettering.h"
#include "platform/input/mouse.h"
#include "shell/modes.h"
#include "shell/play_loop.h"
#include "tests/display/mode_fixture.h"

namespace {

using mode_test::kMillisecond;
using mode_test::kSecond;
using mode_test::MouseScript;
using mode_test::TestSong;

// A tick comes about every 55 ms; this is more than two of them.
constexpr pc::MachineTime kTicks = 120 * kMillisecond;

// The selector's list as the shell sees it: two modules, A then B.
std::array<const char*, 2> list_files = {"A.XM", "B.XM"};
uint16_t list_current = 1;

void LinkTwoModules(uint16_t current) {
  list_current = current;
  shell_links.entry_count = [] { return static_cast<uint16_t>(list_files.size()); };
  shell_links.current_entry = [] { return list_current; };
  shell_links.set_current_entry = [](uint16_t index) { list_current = index; };
  shell_links.entry_kind = [](uint16_t index, std::string& name) -> uint8_t {
    name = list_files.at(index - 1);
    return 1;
  };
}

module_writer::Bytes SongTitled(const std::string& title, int orders = 3) {
  TestSong song;
  song.orders = orders;
  song.notes = {{0, 0, 49, 1}};
  module_writer::Bytes bytes = mode_test::WriteTestXm(song);
  // The XM title field: 20 bytes from offset 17.
  for (size_t i = 0; i < 20; ++i) bytes[17 + i] = i < title.size() ? title[i] : 0;
  return bytes;
}

class Deck : public mode_test::ModeTest {
 protected:
  void Start(const std::string& title = "first song") {
    LoadAndPlay(SongTitled(title));
    DeckStartMode();
  }
  int ButtonLeft(int button) const { return DeckX() + 40 * button; }
  // Puts the pointer's hot spot on (x, y); the cursor's corner is 10 pixels left.
  static void PointAt(int x, int y) {
    MouseSetPosition(static_cast<uint16_t>(2 * (x - 10)), static_cast<uint16_t>(2 * y));
  }
  // A click near the button's lower right corner, with frames of the mode
  // until well after the release (and the next row of the song).
  void Click(int button) {
    PointAt(ButtonLeft(button) + 36, DeckY() + 38);
    const pc::MachineTime now = MachineNow();
    MouseScript clicks(harness().machine(), {{now + 5 * kMillisecond, 0, 0, pc::kMouseLeft},
                                             {now + 60 * kMillisecond, 0, 0, 0}});
    while (MachineNow() < now + 300 * kMillisecond) DeckUpdateMode();
  }
  // The button's area with every pixel moved by shift (within 0..255),
  // leaving out the cursor's square at the pointer.
  ::testing::AssertionResult Shaded(const std::vector<uint8_t>& before, int button,
                                    int shift) const {
    const int cursor_x = MouseRawX() / 2, cursor_y = MouseRawY() / 2;
    for (int y = DeckY(); y <= DeckY() + 41; ++y) {
      for (int x = ButtonLeft(button); x <= ButtonLeft(button) + 40; ++x) {
        if (x >= cursor_x && x < cursor_x + 32 && y >= cursor_y && y < cursor_y + 32) continue;
        const int expected = std::clamp(At(before, x, y) + shift, 0, 255);
        if (Pixel(x, y) != expected) {
          return ::testing::AssertionFailure()
                 << x << "," << y << " is " << int{Pixel(x, y)} << ", not " << expected;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Rows 140 to 240 as the title lines leave them.
  std::vector<uint8_t> TitleRows() const {
    const std::vector<uint8_t> screen = Screen();
    return std::vector<uint8_t>(screen.begin() + 140 * XRes(), screen.begin() + 241 * XRes());
  }
};

TEST_F(Deck, TheDeckPictureWithItsPaletteAndLettering) {
  Start();
  ASSERT_EQ(XRes(), 800);
  EXPECT_EQ(DeckX(), 260);
  EXPECT_EQ(DeckY(), 279);
  const std::vector<uint8_t> item = PackItem("ORBANDEL.PAK", 17);
  ASSERT_EQ(item.size(), 14u + 768 + 281 * 42);
  for (int row = 0; row < 42; ++row) {
    for (int column = 0; column < 281; ++column) {
      ASSERT_EQ(Pixel(260 + column, 279 + row), item[782 + static_cast<size_t>(row * 281 + column)])
          << column << "," << row;
    }
  }
  for (const int entry : {0, 30, 146, 225, 250}) {
    const size_t at = 14 + 3 * static_cast<size_t>(entry);
    EXPECT_EQ(PaletteEntry(static_cast<uint8_t>(entry)), std::to_string(item[at]) + "," +
                                                             std::to_string(item[at + 1]) + "," +
                                                             std::to_string(item[at + 2]));
  }
  // Lettering in the rows of the two heading lines and the three menu lines.
  const auto lettered = [&](int y1, int y2) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = 0; x < 800; ++x) {
        if (Pixel(x, y) != 0) return true;
      }
    }
    return false;
  };
  for (const int top : {10, 50, 480, 520, 560}) EXPECT_TRUE(lettered(top, top + 27)) << top;
  EXPECT_FALSE(lettered(90, 135));
  EXPECT_FALSE(lettered(140, 240));  // the title lines wait for the first frame
  DeckUpdateMode();
  EXPECT_TRUE(lettered(140, 167));
  EXPECT_TRUE(lettered(180, 207));
}

TEST_F(Deck, TitleLinesShowAuthorTitleAndSummary) {
  SetModuleFactSources({[] { return std::string("/nobody"); }, [] { return 77; }});
  Start("second song");
  PointAt(790, 590);
  DeckUpdateMode();
  const std::vector<uint8_t> shown = TitleRows();
  // An author that begins with "/" counts as empty: the title stands alone.
  HideCursor();
  SetColor(0);
  for (int y = 140; y <= 240; ++y) HLine(0, static_cast<int16_t>(y), 800);
  DrawStyleTextCentred(140, "second song");
  DrawStyleTextCentred(180, "3 orders, 1 pattern, 192 rows (01:17)");
  EXPECT_EQ(TitleRows(), shown);
  // Nothing is drawn again while the texts stay.
  PutPixel(5, 150, 99);
  DeckUpdateMode();
  EXPECT_EQ(Pixel(5, 150), 99);
}

TEST_F(Deck, SummaryAndAuthorTexts) {
  EXPECT_EQ(DeckSummary(1, 1, 77), "1 order, 1 pattern, 64 rows (01:17)");
  EXPECT_EQ(DeckSummary(2, 3, 3600), "2 orders, 3 patterns, 128 rows (60:00)");
  EXPECT_EQ(DeckSummary(90, 40, 3661), "90 orders, 40 patterns, 5760 rows (01:01:01)");
  EXPECT_EQ(DeckAuthor("Jester/Sanity"), "Jester");
  EXPECT_EQ(DeckAuthor("/Sanity"), "");
  EXPECT_EQ(DeckAuthor("A Very Long Name Of Somebody Who Wrote It"),
            "A Very Long Name Of Somebody W");
}

TEST_F(Deck, TheCursorFollowsTheMouseFromTheTimerTick) {
  Start();
  const std::vector<uint8_t> image = PackItem("DESIGN.PAK", 8);
  ASSERT_EQ(image.size(), 1024u);
  const auto drawn_at = [&](int corner_x, int corner_y) {
    for (int r = 0; r < 32; ++r) {
      for (int c = 0; c < 32; ++c) {
        const uint8_t byte = image[static_cast<size_t>((31 - r) * 32 + c)];
        if (byte == 146 || byte == 0) continue;
        if (Pixel(corner_x + c, corner_y + r) != (byte == 255 ? 250 : byte)) return false;
      }
    }
    return true;
  };
  const std::vector<uint8_t> screen = Screen();
  PointAt(110, 100);
  Play(kTicks);
  EXPECT_TRUE(drawn_at(100, 100));
  PointAt(410, 400);
  Play(kTicks);
  EXPECT_TRUE(drawn_at(400, 400));
  for (int y = 100; y < 132; ++y) {
    for (int x = 100; x < 132; ++x) ASSERT_EQ(Pixel(x, y), At(screen, x, y)) << x << "," << y;
  }
  DeckLeaveMode();
  EXPECT_FALSE(CursorVisible);
  EXPECT_EQ(Screen(), screen);
}

// The pause button darkens while it is held and the pointer is on it, and
// the pause is toggled once, at the press.
TEST_F(Deck, AHeldButtonFollowsThePointerAndActsOnce) {
  Start();
  PointAt(ButtonLeft(3) + 36, DeckY() + 38);
  Play(kTicks);
  const std::vector<uint8_t> before = Screen();
  std::vector<std::vector<uint8_t>> seen;
  struct Snapshot : pc::ClockClient {
    std::function<void()> take;
    void OnClockEvent(uint32_t) override { take(); }
  };
  Snapshot snapshot;
  snapshot.take = [&] { seen.push_back(Screen()); };
  const pc::MachineTime now = MachineNow();
  pc::Clock& clock = harness().machine().clock();
  MouseScript mouse(harness().machine(), {{now + 5 * kMillisecond, 0, 0, pc::kMouseLeft},
                                          {now + 200 * kMillisecond, 300, 0, pc::kMouseLeft},
                                          {now + 400 * kMillisecond, -300, 0, pc::kMouseLeft},
                                          {now + 600 * kMillisecond, 0, 0, 0}});
  for (const int at : {150, 350, 550}) {
    clock.Schedule(now + static_cast<pc::MachineTime>(at) * kMillisecond, snapshot,
                   static_cast<uint32_t>(at));
  }
  while (MachineNow() < now + 700 * kMillisecond) DeckUpdateMode();
  ASSERT_EQ(seen.size(), 3u);
  const auto shaded_in = [&](const std::vector<uint8_t>& screen, int shift) {
    for (int y = DeckY(); y <= DeckY() + 41; y += 4) {
      for (int x = ButtonLeft(3); x <= ButtonLeft(3) + 24; x += 3) {
        if (At(screen, x, y) != std::clamp(At(before, x, y) + shift, 0, 255)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(shaded_in(seen[0], -30));  // held on the button
  EXPECT_TRUE(shaded_in(seen[1], 0));    // slid off
  EXPECT_TRUE(shaded_in(seen[2], -30));  // back on
  EXPECT_TRUE(Shaded(before, 3, 0));     // released
  EXPECT_TRUE(Shaded(before, 2, 0));
  EXPECT_EQ(TogglePause(), 0);  // it was paused, once
}

TEST_F(Deck, OrderButtonsStopAndPlay) {
  Start();
  UpdateUntilRow(10, DeckUpdateMode);
  ASSERT_EQ(GetOrder(), 0);
  Click(5);  // next order
  EXPECT_EQ(GetOrder(), 1);
  Click(1);  // previous order
  EXPECT_EQ(GetOrder(), 0);
  UpdateUntilRow(10, DeckUpdateMode);
  Click(1);  // at order 0 the order starts again
  EXPECT_EQ(GetOrder(), 0);
  EXPECT_LT(GetRow(), 5);
  Click(2);  // stop
  const uint8_t row = GetRow();
  Play(1 * kSecond);
  EXPECT_EQ(GetRow(), row);
  Click(2);  // stopping a stopped song
  EXPECT_EQ(GetRow(), row);
  UpdateUntilRow(20, DeckUpdateMode, 500 * kMillisecond);
  EXPECT_EQ(GetRow(), row);
  Click(4);  // play: from the start again
  EXPECT_EQ(GetOrder(), 0);
  UpdateUntilRow(3, DeckUpdateMode);
  EXPECT_EQ(GetRow(), 3);
}

// Neighbouring buttons share their edge column; a click on it presses the
// left one only: here stop, and not pause as well.
TEST_F(Deck, AClickOnASharedEdgePressesOneButton) {
  Start();
  PointAt(ButtonLeft(3), DeckY() + 20);
  const pc::MachineTime now = MachineNow();
  MouseScript clicks(harness().machine(), {{now + 5 * kMillisecond, 0, 0, pc::kMouseLeft},
                                           {now + 60 * kMillisecond, 0, 0, 0}});
  while (MachineNow() < now + 100 * kMillisecond) DeckUpdateMode();
  const uint8_t row = GetRow();
  Play(1 * kSecond);
  EXPECT_EQ(GetRow(), row);
  EXPECT_EQ(TogglePause(), 1);  // it was not paused
}

// The module buttons post Ctrl+Enter and Alt+Enter; the shell takes them as
// typed keys and starts the module, and the deck screen stays.
TEST_F(Deck, ModuleButtonsPostKeysAndKeepTheDeck) {
  WriteHostFile("A.XM", SongTitled("song a"));
  WriteHostFile("B.XM", SongTitled("song b"));
  LinkTwoModules(1);
  shell.DisplayMode = DECK;
  shell.chosen_file = "A.XM";
  ASSERT_EQ(LoadModule("C:\\A.XM", 0, 0), kLoadOk);
  StartLoadedModule();
  ASSERT_TRUE(CursorVisible);
  const struct {
    int button;
    std::string next;
    uint16_t current;
  } steps[] = {{6, "B.XM", 2}, {0, "A.XM", 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.button);
    PointAt(ButtonLeft(step.button) + 36, DeckY() + 38);
    const pc::MachineTime now = MachineNow();
    MouseScript clicks(harness().machine(), {{now + 5 * kMillisecond, 0, 0, pc::kMouseLeft},
                                             {now + 60 * kMillisecond, 0, 0, 0}});
    KeyOutcome outcome = KeyOutcome::kContinue;
    while (outcome == KeyOutcome::kContinue && MachineNow() < now + 200 * kMillisecond) {
      outcome = PlayLoopPass();
    }
    ASSERT_EQ(outcome, KeyOutcome::kStartChosen);
    EXPECT_EQ(shell.chosen_file, step.next);
    EXPECT_EQ(list_current, step.current);
    EXPECT_TRUE(shell.DeckKeepScreen);
    // The shell stops the old module and starts the new one without the mode's start.
    PutPixel(5, 590, 99);
    StopModuleWithStatistics();
    ASSERT_EQ(LoadModule("C:\\" + step.next, 0, 0), kLoadOk);
    StartLoadedModule();
    EXPECT_FALSE(shell.DeckKeepScreen);
    EXPECT_EQ(Pixel(5, 590), 99);
    // The next frame shows the new module's title.
    const std::vector<uint8_t> old_title = TitleRows();
    PlayLoopPass();
    EXPECT_NE(TitleRows(), old_title);
  }
}

// Previous module on the first entry starts nothing; the flag it set lasts
// that one pass, so a later module start draws the deck anew.
TEST_F(Deck, AKeepScreenFlagThatStartedNothingIsDropped) {
  WriteHostFile("A.XM", SongTitled("song a"));
  LinkTwoModules(1);
  shell.DisplayMode = DECK;
  ASSERT_EQ(LoadModule("C:\\A.XM", 0, 0), kLoadOk);
  StartLoadedModule();
  PointAt(ButtonLeft(0) + 36, DeckY() + 38);
  const pc::MachineTime now = MachineNow();
  MouseScript clicks(harness().machine(), {{now + 5 * kMillisecond, 0, 0, pc::kMouseLeft},
                                           {now + 60 * kMillisecond, 0, 0, 0}});
  bool posted = false;
  while (MachineNow() < now + 200 * kMillisecond) {
    EXPECT_EQ(PlayLoopPass(), KeyOutcome::kContinue);
    posted = posted || shell.DeckKeepScreen;
  }
  EXPECT_TRUE(posted);
  EXPECT_EQ(list_current, 1);
  PlayLoopPass();
  EXPECT_FALSE(shell.DeckKeepScreen);
  PutPixel(5, 590, 99);
  StopModuleWithStatistics();
  ASSERT_EQ(LoadModule("C:\\A.XM", 0, 0), kLoadOk);
  StartLoadedModule();
  EXPECT_EQ(Pixel(5, 590), 0);
}

}  // namespace
