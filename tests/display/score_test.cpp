// The SCORE mode on the headless machine: the page with its staves, header
// and side panel; notes at their column and pitch with ledger lines, sharp
// boxes and stems by majority; the all-in-one flag; pages turning; and the
// strokes of the three madness levels.
#include "display/score.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "config/settings.h"
#include "display/graphics_mode.h"
#include "support/random.h"
#include "tests/display/mode_fixture.h"

namespace {

using mode_test::kMillisecond;
using mode_test::kSecond;
using mode_test::Points;
using mode_test::TestInstrument;
using mode_test::TestNote;
using mode_test::TestSong;

constexpr uint8_t kPaper = 80;
constexpr uint8_t kInk = 0;

constexpr uint8_t Note(int octave, int semitone) { return mode_test::XmNote(octave, semitone); }
// Pitch steps: 7 per octave, a sharp on the step of its natural.
constexpr int kC2 = 14, kCSharp2 = 14, kD4 = 29, kG5 = 39, kA5 = 40, kA6 = 47;

class Score : public mode_test::ModeTest {
 protected:
  void TearDown() override {
    settings.madness_level = 0;
    ModeTest::TearDown();
  }
  void Start(const TestSong& song) {
    StartBeforeEngine(song, ScoreStartMode);
    glyph_ = PackItem("ORBANDEL.PAK", 7);
    ASSERT_EQ(glyph_.size(), 36u);
    glyph_[35] = 254;
  }
  // Frames until the one that has shown row (of the song's first pass, the
  // first time it comes; every song here has a note on channel 0 in row 0).
  void ShowRow(uint8_t row) {
    for (int ms = 0; ms < 5000 && GetChannelInstrument(0) == 0xFF; ++ms) {
      Play(kMillisecond);
      ScoreUpdateMode();
    }
    if (GetRow() != row) UpdateUntilRow(row, ScoreUpdateMode);
    ScoreUpdateMode();
  }
  // The head's points: the glyph's set cells from (x - 2, y - 3), or turned
  // by 180 degrees in the same place.
  Points Head(int x, int y, bool rotated) const {
    Points points;
    for (int row = 0; row < 6; ++row) {
      for (int column = 0; column < 6; ++column) {
        if (glyph_[static_cast<size_t>(row * 6 + column)] == 254) continue;
        const int dx = rotated ? 5 - column : column;
        const int dy = rotated ? 5 - row : row;
        points.insert({x - 2 + dx, y - 3 + dy});
      }
    }
    return points;
  }
  static Points Column(int x, int y1, int y2) {
    Points points;
    for (int y = y1; y <= y2; ++y) points.insert({x, y});
    return points;
  }
  static Points Row(int x1, int x2, int y) {
    Points points;
    for (int x = x1; x <= x2; ++x) points.insert({x, y});
    return points;
  }
  // Points off the screen's left edge are left out.
  ::testing::AssertionResult AllInk(const Points& points) const {
    for (const auto& [x, y] : points) {
      if (x < 0) continue;
      if (Pixel(x, y) != kInk) {
        return ::testing::AssertionFailure() << x << "," << y << " is " << int{Pixel(x, y)};
      }
    }
    return ::testing::AssertionSuccess();
  }
  // A note as written on staff s: its head, and its ledger lines.
  ::testing::AssertionResult NoteWritten(int row, int staff, int step) const {
    const int x = ScoreNoteX(row), y = ScoreNoteY(staff, step);
    Points points = Head(x, y, false);
    const std::vector<int> ledgers =
        step % 2 != 0 ? std::vector<int>{y - 10, y, y + 10} : std::vector<int>{y - 5, y + 5};
    for (const int ledger : ledgers) {
      const Points line = Row(x - 20, x + 20, ledger);
      points.insert(line.begin(), line.end());
    }
    return AllInk(points);
  }
  bool StemUp(int row, int staff, int step) const {
    const int x = ScoreNoteX(row), y = ScoreNoteY(staff, step);
    return AllInk(Column(x + 3, y - 24, y - 1));
  }
  bool StemDown(int row, int staff, int step) const {
    const int x = ScoreNoteX(row), y = ScoreNoteY(staff, step);
    return AllInk(Column(x - 3, y - 2, y + 23)) && AllInk(Head(x, y, true));
  }
  std::vector<uint8_t> glyph_;
};

TEST_F(Score, PageOfFiveStavesWithTheHeaderAndTheSidePanel) {
  TestSong song;
  song.notes = {{0, 0, Note(4, 0), 1}};
  Start(song);
  ASSERT_EQ(XRes(), 1024);
  for (int staff = 1; staff <= 5; ++staff) {
    for (int line = 0; line < 5; ++line) {
      EXPECT_TRUE(AllInk(Row(5, 645, 150 * staff - 80 + 10 * line))) << staff << "/" << line;
    }
    for (int bar = 0; bar <= 8; ++bar) {
      EXPECT_TRUE(AllInk(Column(80 * bar + 5, 150 * staff - 80, 150 * staff - 40)));
    }
    EXPECT_EQ(Pixel(46, 150 * staff - 75), kPaper);
    EXPECT_EQ(Pixel(646, 150 * staff - 80), kPaper);
  }
  EXPECT_EQ(Pixel(1023, 767), kPaper);
  EXPECT_EQ(Pixel(2, 19), 0);  // the black header band
  EXPECT_EQ(Pixel(2, 20), kPaper);
  // The first box is as wide as the author needs ("Somebody Else" + 11 = 24 cells).
  EXPECT_TRUE(AllInk(Row(660, 660 + 9 * 24, 130)));
  EXPECT_TRUE(AllInk(Row(659, 661 + 9 * 24, 129)));
  EXPECT_TRUE(AllInk(Column(661 + 9 * 24, 129, 204)));
  EXPECT_EQ(Pixel(662 + 9 * 24, 150), kPaper);
  for (const int top : {280, 430, 580}) {
    EXPECT_TRUE(AllInk(Row(659, 850, top - 1)));
    EXPECT_TRUE(AllInk(Column(849, top, top + 73)));
    EXPECT_TRUE(AllInk(Column(850, top - 1, top + 74)));
  }
  const struct {
    int x, y;
    std::string text;
  } texts[] = {
      {669, 140, "Module : mode test"}, {669, 160, "Author : Somebody Else"},
      {669, 180, "Time   : 00:00"},     {669, 290, "Pattern : 000/000"},
      {669, 310, "Order   : 000/000"},  {669, 330, "Row     : 000/063"},
      {669, 440, "Speed   : 6"},        {669, 460, "Tempo   : 125"},
      {669, 480, "Volume  : 64/N7"},    {669, 630, "GUS Used  : 20,002"},
  };
  for (const auto& text : texts) {
    EXPECT_EQ(ReadText(text.x, text.y, static_cast<int>(text.text.size()), kInk), text.text);
  }
}

TEST_F(Score, RunningValuesFollowTheEngine) {
  TestSong song;
  song.notes = {{0, 0, Note(4, 0), 1}};
  Start(song);
  ShowRow(5);
  SetGlobalVolume(9);
  shell.stereo_separation = -127;
  ShowRow(6);
  EXPECT_EQ(ReadText(759, 330, 7, kInk), "006/063");
  // The shorter text erased the old one's last character.
  EXPECT_EQ(ReadText(759, 480, 5, kInk), "9/R7 ");
}

// Row 0: a low C-2 (stem up); row 1: a high G-5 (stem down, head turned);
// row 2: a sharp C#2 (boxed); the first staff's notes, on lines and between.
TEST_F(Score, NotesWithLedgerLinesSharpsAndStems) {
  TestSong song;
  song.notes = {{0, 0, Note(2, 0), 1}, {1, 0, Note(5, 7), 1}, {2, 0, Note(2, 1), 1}};
  Start(song);
  ShowRow(2);
  EXPECT_EQ(ScoreNoteY(1, kC2), 165);
  EXPECT_TRUE(NoteWritten(0, 1, kC2));
  EXPECT_TRUE(StemUp(0, 1, kC2));
  EXPECT_EQ(Pixel(ScoreNoteX(0) - 3, 175), kPaper);  // where a stem down would be
  EXPECT_EQ(Pixel(ScoreNoteX(0) - 3, 185), kPaper);
  EXPECT_TRUE(NoteWritten(1, 1, kG5));
  EXPECT_TRUE(StemDown(1, 1, kG5));
  EXPECT_EQ(Pixel(ScoreNoteX(1) + 3, 25), kPaper);  // where a stem up would be
  EXPECT_EQ(Pixel(ScoreNoteX(1) + 3, 35), kPaper);
  EXPECT_TRUE(NoteWritten(2, 1, kCSharp2));
  const int x = ScoreNoteX(2), y = ScoreNoteY(1, kCSharp2);
  EXPECT_TRUE(AllInk(Row(x - 5, x + 5, y - 4)));
  EXPECT_TRUE(AllInk(Row(x - 5, x + 5, y + 3)));
  EXPECT_TRUE(AllInk(Column(x - 5, y - 4, y + 3)));
  EXPECT_TRUE(AllInk(Column(x + 5, y - 4, y + 3)));
  // The naturals have no box.
  EXPECT_EQ(Pixel(ScoreNoteX(0) + 5, ScoreNoteY(1, kC2) + 2), kPaper);
  EXPECT_EQ(ReadText(669, 85, 7, kInk), "0: tone");
}

TEST_F(Score, StemsFollowTheStaffsMajorityOfDistinctPitches) {
  const struct {
    std::vector<uint8_t> notes;
    std::vector<int> steps;  // distinct
    bool up;
  } chords[] = {
      {{Note(2, 0), Note(2, 0), Note(5, 7)}, {kC2, kG5}, true},  // a tie goes up
      {{Note(2, 0), Note(2, 0), Note(5, 7), Note(5, 9)}, {kC2, kG5, kA5}, false},
      {{Note(2, 0), Note(4, 2), Note(5, 9)}, {kC2, kD4, kA5}, false},  // D-4 is not low
      {{Note(2, 0), Note(2, 1), Note(5, 9)}, {kC2, kA5}, true},        // C#2 is C-2's step
  };
  for (const auto& chord : chords) {
    SCOPED_TRACE(chord.steps.size());
    TestSong song;
    for (size_t channel = 0; channel < chord.notes.size(); ++channel) {
      song.notes.push_back({0, static_cast<int>(channel), chord.notes[channel], 1});
    }
    UnloadModule();
    Start(song);
    ShowRow(0);
    for (const int step : chord.steps) {
      EXPECT_TRUE(NoteWritten(0, 1, step)) << step;
      EXPECT_EQ(chord.up ? StemUp(0, 1, step) : StemDown(0, 1, step), true) << step;
      const int y = ScoreNoteY(1, step);
      // Nothing in the other stem's column beyond the ledger lines it crosses.
      if (chord.up) {
        EXPECT_EQ(Pixel(ScoreNoteX(0) - 3, y + 14), kPaper) << step;
      } else {
        EXPECT_EQ(Pixel(ScoreNoteX(0) + 3, y - 14), kPaper) << step;
      }
    }
  }
}

TEST_F(Score, EachInstrumentItsStaffOrAllOnTheFirst) {
  TestSong song;
  song.instruments = {TestInstrument{"bass"}, TestInstrument{"lead"}};
  song.notes = {{0, 0, Note(2, 0), 2}, {0, 1, Note(2, 0), 1}};
  for (const bool all_in_one : {false, true}) {
    SCOPED_TRACE(all_in_one);
    shell.one_score = all_in_one;
    UnloadModule();
    Start(song);
    ShowRow(0);
    EXPECT_TRUE(NoteWritten(0, 1, kC2));
    EXPECT_EQ(NoteWritten(0, 2, kC2), !all_in_one);
    // Labels in the order of first appearance, with the instrument's number from 0.
    EXPECT_EQ(ReadText(669, 85, 7, kInk), "1: lead");
    EXPECT_EQ(ReadText(669, 235, 7, kInk), "0: bass");
  }
}

TEST_F(Score, ASixthInstrumentWritesBelowTheFifthStaffWithoutStems) {
  TestSong song;
  song.channels = 6;
  song.instruments.assign(6, TestInstrument{});
  for (int channel = 0; channel < 6; ++channel) {
    song.notes.push_back({0, channel, Note(6, 9), static_cast<uint8_t>(channel + 1)});
  }
  Start(song);
  ShowRow(0);
  EXPECT_EQ(ScoreNoteY(6, kA6), 985 - 5 * kA6);
  EXPECT_TRUE(NoteWritten(0, 6, kA6));
  EXPECT_TRUE(StemDown(0, 5, kA6));
  // Neither stem, beside the ledger lines at y - 10, y and y + 10.
  const int x = ScoreNoteX(0), y = ScoreNoteY(6, kA6);
  for (const int dy : {5, 15}) EXPECT_EQ(Pixel(x - 3, y + dy), kPaper) << dy;
  for (const int dy : {-20, -5}) EXPECT_EQ(Pixel(x + 3, y + dy), kPaper) << dy;
}

TEST_F(Score, PagesTurnAtEveryOrderAndEverySixtyFourRows) {
  TestSong song;
  song.rows = 128;
  song.orders = 2;
  song.notes = {{0, 0, Note(2, 0), 1}, {63, 0, Note(2, 0), 1}, {64, 0, Note(5, 7), 1}};
  Start(song);
  ShowRow(63);
  EXPECT_TRUE(NoteWritten(0, 1, kC2));
  EXPECT_TRUE(NoteWritten(63, 1, kC2));
  // Row 64 starts a new page: the first column is written again from the left.
  ShowRow(64);
  EXPECT_TRUE(NoteWritten(64, 1, kG5));
  EXPECT_EQ(Pixel(ScoreNoteX(63), ScoreNoteY(1, kC2)), kPaper);
  // The next order starts a page too.
  ShowRow(127);
  ShowRow(0);
  EXPECT_EQ(GetOrder(), 1);
  EXPECT_TRUE(NoteWritten(0, 1, kC2));
  EXPECT_EQ(Pixel(ScoreNoteX(64), ScoreNoteY(1, kG5)), kPaper);
}

TEST_F(Score, APatternOfSixtyFourRowsIsOnePage) {
  TestSong song;
  song.notes = {{0, 0, Note(2, 0), 1}, {63, 0, Note(5, 7), 1}};
  Start(song);
  ShowRow(63);
  EXPECT_TRUE(NoteWritten(0, 1, kC2));
  EXPECT_TRUE(NoteWritten(63, 1, kG5));
}

class Strokes : public Score {
 protected:
  void SetUp() override {
    Score::SetUp();
    desktop_.Init(kSelector1024x768, true);
    FillVideoMemory(13, kPaper);
    SetColor(kInk);
    SetRandomSeed(1234);
  }
  // The ink pixels of row y.
  std::vector<int> InkIn(int y) const {
    std::vector<int> xs;
    for (int x = 0; x < 100; ++x) {
      if (Pixel(x, y) == kInk) xs.push_back(x);
    }
    return xs;
  }
};

TEST_F(Strokes, NormalIsAStraightLine) {
  settings.madness_level = 0;
  ScoreStroke(50, 100, 140);
  for (int y = 99; y <= 141; ++y) {
    EXPECT_EQ(InkIn(y), y >= 100 && y <= 140 ? std::vector<int>{50} : std::vector<int>{}) << y;
  }
}

TEST_F(Strokes, MadWigglesTwoPixelsWideOneStepARow) {
  settings.madness_level = 2;
  ScoreStroke(50, 100, 140);
  int drift = 0;
  for (int y = 100; y <= 140; ++y) {
    const std::vector<int> ink = InkIn(y);
    ASSERT_EQ(ink.size(), 2u) << y;
    ASSERT_EQ(ink[1], ink[0] + 1) << y;
    ASSERT_EQ(std::abs(ink[0] - 50 - drift), 1) << y;
    drift = ink[0] - 50;
  }
  EXPECT_TRUE(InkIn(99).empty());
  EXPECT_TRUE(InkIn(141).empty());
}

TEST_F(Strokes, HurryBendsToAnEndUpToTenPixelsAside) {
  settings.madness_level = 1;
  for (int stroke = 0; stroke < 8; ++stroke) {
    SCOPED_TRACE(stroke);
    FillVideoMemory(13, kPaper);
    ScoreStroke(50, 100, 140);
    EXPECT_EQ(InkIn(100).front(), 50);  // from (x, y1), two pixels wide
    EXPECT_EQ(InkIn(100).back(), 51);
    const std::vector<int> end = InkIn(140);
    ASSERT_FALSE(end.empty());
    EXPECT_GE(end.front(), 40);
    EXPECT_LE(end.back(), 60);
    for (int y = 100; y <= 140; ++y) EXPECT_FALSE(InkIn(y).empty()) << y;
    EXPECT_TRUE(InkIn(99).empty());
    EXPECT_TRUE(InkIn(141).empty());
  }
}

TEST_F(Score, MadBarLinesDifferFromPageToPage) {
  settings.madness_level = 2;
  TestSong song;
  song.rows = 128;
  song.notes = {{0, 0, Note(2, 0), 1}};
  Start(song);
  const std::vector<uint8_t> first = Screen();
  ShowRow(64);
  std::vector<uint8_t> second = Screen();
  int differing = 0;
  for (int y = 221; y <= 259; ++y) {
    for (int x = 60; x <= 110; ++x) differing += At(first, x, y) != At(second, x, y);
  }
  EXPECT_GT(differing, 0);
}

}  // namespace
