// The NORM tracking screen on modules the engine plays: the frame for any
// number of channel rows, the panel fields, the channel rows and the grid
// that scrolls as the engine's row advances.
#include "display/norm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "display/module_facts.h"
#include "display/panel_text.h"
#include "shell/modes.h"
#include "tests/shell/shell_fixture.h"

namespace {

using module_writer::ModCell;
using shell_test::kMillisecond;
using shell_test::ShellTest;

// A row of 80 cells: `fill`, the two ends, and characters at given columns (from 1).
std::string Row(char left, char fill, char right, const std::vector<std::pair<int, char>>& at) {
  std::string row(80, fill);
  row[0] = left;
  row[79] = right;
  for (const auto& [column, character] : at) row[column - 1] = character;
  return row;
}
std::string Printf(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::vector<std::pair<int, char>> Every4th(char character) {
  std::vector<std::pair<int, char>> at;
  for (int column = 4; column <= 76; column += 4) at.emplace_back(column, character);
  return at;
}

class Norm : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetModuleFactSources({[] { return std::string("Somebody Else"); }, [] { return 42; }});
  }
  void TearDown() override {
    SetModuleFactSources({});
    ShellTest::TearDown();
  }
  // The engine starts first, then the screen, so that the screen never sees
  // the position an earlier module left in the engine.
  void StartModule(const module_writer::Bytes& bytes) {
    WriteHostFile("TEST.MOD", bytes);
    ASSERT_EQ(LoadModule("C:\\TEST.MOD", 0, 0), kLoadOk);
    StartPlaying(0xFF, shell.stereo_separation, 1);
    SetNormChannelRows(GetChannelCount());
    NormStartMode();
  }
  void StartNoteMod(int orders, int channels) {
    StartModule(module_writer::WriteMod(shell_test::NoteMod(orders, channels)));
  }
  // The characters of screen row y (from 1), all 80 columns.
  std::string ScreenRow(int y) {
    std::string row;
    for (int x = 0; x < 80; ++x) row += static_cast<char>(harness().TextCharacter(y - 1, x));
    return row;
  }
  std::string Cells(int y, int x, int count) { return ScreenRow(y).substr(x - 1, count); }
  uint8_t Attribute(int y, int x) { return harness().TextAttribute(y - 1, x - 1); }
  // Passes of the screen's frame hook until the engine's row differs from `row`.
  void UpdateUntilRowLeaves(uint8_t row) {
    for (int i = 0; i < 1000 && GetRow() == row; ++i) {
      Play(2 * kMillisecond);
      NormUpdateMode();
    }
    NormUpdateMode();
  }
  void UpdateUntilRow(uint8_t row) {
    for (int i = 0; i < 100 && GetRow() != row; ++i) UpdateUntilRowLeaves(GetRow());
  }
};

TEST_F(Norm, FrameOfAFourChannelModule) {
  StartNoteMod(1, 4);
  EXPECT_EQ(ScreenRow(2), Row('\xDA', '\xC4', '\xBF', {}));
  EXPECT_EQ(ScreenRow(6), Row('\xC3', '\xC4', '\xB4',
                              {{6, '\xC2'},
                               {33, '\xC2'},
                               {39, '\xC2'},
                               {44, '\xC2'},
                               {48, '\xC2'},
                               {53, '\xC2'},
                               {58, '\xC2'}}));
  std::vector<std::pair<int, char>> separator = Every4th('\xC2');
  for (const int column : {6, 33, 39, 53, 58}) separator.emplace_back(column, '\xC1');
  separator.emplace_back(44, '\xC5');
  separator.emplace_back(48, '\xC5');
  EXPECT_EQ(ScreenRow(11), Row('\xC3', '\xC4', '\xB4', separator));
  EXPECT_EQ(ScreenRow(12), Row('\xB3', '\xFA', '\xB3', Every4th('\xB3')));
  EXPECT_EQ(ScreenRow(47), Row('\xB3', '\xFA', '\xB3', Every4th('\xB3')));
  EXPECT_EQ(ScreenRow(49), Row('\xC0', '\xC4', '\xD9', Every4th('\xC1')));
  for (const int column : {1, 6, 33, 39, 44, 48, 53, 58, 80}) {
    EXPECT_EQ(ScreenRow(10)[column - 1], '\xB3') << column;
  }
  // Frame lines dark grey, labels light grey, the title and help rows in their colours.
  EXPECT_EQ(Attribute(2, 1), 8);
  EXPECT_EQ(Attribute(12, 2), 8);
  EXPECT_EQ(Cells(3, 3, 6), "Module");
  EXPECT_EQ(Attribute(3, 3), 7);
  EXPECT_EQ(Cells(5, 62, 8), "GUS Used");
  EXPECT_EQ(Cells(5, 5, 4), "Time");
  EXPECT_EQ(Attribute(5, 69), 7);
  EXPECT_EQ(Cells(1, 1, 13), std::string(12, ' ') + "O");
  EXPECT_EQ(Cells(1, 13, 56), HeaderTitle());
  EXPECT_EQ(Attribute(1, 1), 0x70);
  EXPECT_EQ(Attribute(1, 80), 0x70);
  EXPECT_EQ(ScreenRow(50).substr(0, 77),
            "Press F1 for help, N,S,P,E,D,L,B,G,C,V,H for special modes, Enter for modules");
  EXPECT_EQ(Attribute(50, 80), 0x78);
}

TEST_F(Norm, ChannelRowCountsSetTheGrid) {
  const struct {
    int channels;
    int separator_row;
  } cases[] = {{0, 7}, {6, 13}, {16, 23}, {24, 23}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.channels);
    UnloadModule();
    SetNormChannelRows(static_cast<uint8_t>(test.channels));
    if (test.channels > 0) StartNoteMod(1, test.channels);
    NormStartMode();
    EXPECT_EQ(ScreenRow(test.separator_row).substr(0, 6), "\xC3\xC4\xC4\xC2\xC4\xC1");
    EXPECT_EQ(ScreenRow(test.separator_row + 1)[3], '\xB3');  // the grid's first row
    if (test.separator_row > 7) {
      EXPECT_EQ(ScreenRow(test.separator_row - 1)[5], '\xB3');
    }
  }
}

TEST_F(Norm, TwentyFourChannelsShowSixteenRowsAndNineteenGridColumns) {
  StartNoteMod(1, 24);
  ASSERT_EQ(NormChannelRows(), 16);
  UpdateUntilRow(4);
  for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(Cells(7 + ch, 8, 11), "square wave") << ch;
  // Row 4 has a note on every channel: the grid shows it for channels 1 to 19.
  const std::string note = Cells(7, 35, 3);
  EXPECT_EQ(Cells(48, 77, 3), note);
  EXPECT_EQ(Cells(48, 73, 3), note);
  EXPECT_EQ(ScreenRow(48)[79], '\xB3');
}

TEST_F(Norm, PanelFields) {
  const module_writer::Bytes file = module_writer::WriteMod(shell_test::NoteMod(2, 4));
  StartModule(file);
  NormUpdateMode();
  EXPECT_EQ(Cells(3, 10, 19), "shell test song    ");
  EXPECT_EQ(Attribute(3, 10), 3);
  EXPECT_EQ(Cells(4, 10, 20), "Somebody Else       ");
  EXPECT_EQ(Cells(3, 38, 7), "000/001");  // pattern
  EXPECT_EQ(Cells(4, 38, 7), "000/001");  // order
  EXPECT_EQ(Cells(5, 38, 7), "000/063");  // row
  EXPECT_EQ(Cells(3, 53, 7), "  6    ");
  EXPECT_EQ(Cells(4, 53, 7), "125    ");
  EXPECT_EQ(Cells(5, 53, 7), "64/N7  ");
  EXPECT_EQ(Cells(5, 10, 11), "00:00/00:42");
  ASSERT_EQ(file.size(), 1084u + 2 * 1024 + 1000);
  EXPECT_EQ(Cells(3, 71, 7), "  4,132");
  // Running fields follow the engine and the shell.
  Play(2500 * kMillisecond);
  SetGlobalVolume(5);
  shell.stereo_separation = -16;
  NormUpdateMode();
  EXPECT_EQ(Cells(5, 53, 7), " 5/R1  ");
  EXPECT_EQ(Cells(5, 10, 11), "00:02/00:42");
  EXPECT_EQ(Cells(5, 38, 7), Printf("%03d/063", GetRow()));
}

TEST_F(Norm, ByteCountsOfAMegabyteKeepEveryDigit) {
  module_writer::ModSong song = shell_test::NoteMod(1, 4);
  song.samples.resize(8, song.samples[0]);
  for (module_writer::ModSample& sample : song.samples) sample.data.resize(125000);
  const module_writer::Bytes file = module_writer::WriteMod(song);
  ASSERT_EQ(file.size(), 1084u + 1024 + 8 * 125000);
  StartModule(file);
  EXPECT_EQ(Cells(3, 69, 11), "e 1,002,108");
  EXPECT_EQ(Cells(4, 78, 2), "  ");  // a shorter count still ends at column 77
  EXPECT_EQ(ScreenRow(3)[79], '\xB3');
}

TEST_F(Norm, GridScrollsOneLinePerEngineRow) {
  StartNoteMod(1, 4);
  std::vector<uint8_t> rows = {GetRow()};
  for (int step = 0; step < 12; ++step) {
    UpdateUntilRowLeaves(rows.back());
    rows.push_back(GetRow());
  }
  // The newest line on row 48 and each older one a line higher. The first
  // line (row 0) was drawn before the row's notes started.
  for (size_t age = 0; age < rows.size(); ++age) {
    const uint8_t row = rows[rows.size() - 1 - age];
    const int y = 48 - static_cast<int>(age);
    SCOPED_TRACE(row);
    EXPECT_EQ(Cells(y, 2, 2), Printf("%02X", row));
    EXPECT_EQ(Attribute(y, 2), 7);
    if (age + 1 == rows.size()) continue;
    // Notes every fourth row in white; row 1 shows the volume the first note
    // set, in light blue; the other rows dots in dark grey.
    const std::string expected = row % 4 == 0 ? "C-4" : row == 1 ? "v64" : "\xFA\xFA\xFA";
    const uint8_t colour = row % 4 == 0 ? 15 : row == 1 ? 9 : 8;
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(Cells(y, 4 * ch + 5, 3), expected) << ch;
      EXPECT_EQ(Attribute(y, 4 * ch + 5), colour) << ch;
    }
    // Channels the module lacks never play.
    EXPECT_EQ(Cells(y, 4 * 19 + 1, 3), "\xFA\xFA\xFA");
  }
  // Lines older than the module are the empty template.
  EXPECT_EQ(Cells(48 - static_cast<int>(rows.size()), 2, 3), "\xFA\xFA\xB3");
}

TEST_F(Norm, AJumpToTheSameRowNumberDrawsNoLine) {
  // The mode start drew the line of row 0; the jump lands on row 0 again.
  StartNoteMod(2, 4);
  ASSERT_EQ(Cells(48, 2, 2), "00");
  JumpToOrder(1);
  Play(50 * kMillisecond);
  NormUpdateMode();
  ASSERT_EQ(GetOrder(), 1);
  ASSERT_EQ(GetRow(), 0);
  EXPECT_EQ(Cells(47, 2, 2), "\xFA\xFA");
  UpdateUntilRowLeaves(0);
  EXPECT_EQ(Cells(48, 2, 2), "01");
  EXPECT_EQ(Cells(47, 2, 2), "00");
}

TEST_F(Norm, ChannelRowFields) {
  module_writer::ModSong song = shell_test::NoteMod(1, 4);
  song.At(0, 4, 1) = {428, 1, 0x04, 0xFF};  // vibrato, parameter 255
  StartModule(module_writer::WriteMod(song));
  UpdateUntilRow(4);
  const std::string note = std::string(1, "CCDDEFFGGAAB"[GetChannelSemitone(0)]) +
                           "-#-#--#-#-#-"[GetChannelSemitone(0)] +
                           std::to_string(GetChannelOctave(0));
  for (int ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE(ch);
    const int y = 7 + ch;
    EXPECT_EQ(Cells(y, 3, 2), " 0");
    EXPECT_EQ(Cells(y, 8, 24), "square wave             ");
    EXPECT_EQ(Cells(y, 35, 3), note);
    EXPECT_EQ(Cells(y, 41, 2), "64");
    EXPECT_EQ(Attribute(y, 8), GetChannelTriggered(ch) ? 15 : 7);
  }
  EXPECT_EQ(Cells(7, 45, 3), " L ");  // the MOD's channels: left, right, right, left
  EXPECT_EQ(Cells(8, 45, 3), " R ");
  EXPECT_EQ(Cells(8, 50, 2), "04");
  EXPECT_EQ(Cells(8, 55, 2), "25");  // 255 shows its first two digits
  EXPECT_EQ(Cells(7, 50, 2), "  ");
  EXPECT_EQ(Cells(7, 55, 2), "  ");
  // The selected channel's marker; the frame line elsewhere.
  EXPECT_EQ(Cells(7, 1, 1), "\xAF");
  EXPECT_EQ(Cells(8, 1, 1), "\xB3");
  shell.CurrentChannel = 2;
  NormUpdateMode();
  EXPECT_EQ(Cells(7, 1, 1), "\xB3");
  EXPECT_EQ(Cells(9, 1, 1), "\xAF");
  EXPECT_EQ(Attribute(9, 1), 8);
  shell.CurrentChannel = 5;  // beyond the channel rows
  NormUpdateMode();
  for (int y = 7; y <= 10; ++y) EXPECT_EQ(Cells(y, 1, 1), "\xB3") << y;
}

TEST_F(Norm, PanningLetters) {
  module_writer::XmSong xm;
  module_writer::XmInstrument instrument;
  module_writer::XmSample sample;
  sample.values.assign(2000, 0);
  for (size_t i = 0; i < sample.values.size(); ++i) sample.values[i] = (i / 40) % 2 ? 90 : -90;
  sample.loop_length = 2000;
  sample.loop_type = 1;
  instrument.samples.push_back(sample);
  xm.instruments.push_back(instrument);
  const uint8_t pans[] = {126, 127, 128, 129};
  for (int ch = 0; ch < 4; ++ch) xm.patterns[0].At(0, ch, 4) = {49, 1, 0, 0x08, pans[ch]};
  WriteHostFile("TEST.XM", module_writer::WriteXm(xm));
  ASSERT_EQ(LoadModule("C:\\TEST.XM", 0, 0), kLoadOk);
  StartPlaying(0xFF, 127, 1);
  SetNormChannelRows(GetChannelCount());
  NormStartMode();
  UpdateUntilRow(1);
  for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(GetChannelPanning(ch), pans[ch]) << ch;
  EXPECT_EQ(Cells(7, 45, 3), " L ");
  EXPECT_EQ(Cells(8, 45, 3), " M ");
  EXPECT_EQ(Cells(9, 45, 3), " M ");
  EXPECT_EQ(Cells(10, 45, 3), " R ");
}

TEST_F(Norm, LevelBarsInThreeColours) {
  StartNoteMod(1, 4);
  std::set<int> seen;
  for (int step = 0; step < 150; ++step) {
    Play(7 * kMillisecond);
    NormUpdateMode();
    const int blocks = static_cast<int>(std::lround(GetChannelLevel(0) / 3.5));
    seen.insert(blocks);
    SCOPED_TRACE(GetChannelLevel(0));
    const std::string bar = Cells(7, 60, 20);
    ASSERT_EQ(bar, std::string(blocks, '\xDC') + std::string(20 - blocks, ' '));
    for (int block = 0; block < blocks; ++block) {
      EXPECT_EQ(Attribute(7, 60 + block), block < 10 ? 3 : block < 17 ? 11 : 15) << block;
    }
    EXPECT_EQ(ScreenRow(7)[79], '\xB3');
  }
  // Full bars, bars in two colours and bars in one were all seen.
  EXPECT_TRUE(seen.count(18));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int b) { return b > 10 && b < 18; }));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int b) { return b <= 10; }));
}

TEST_F(Norm, MutedChannelsAreDarkGrey) {
  StartNoteMod(1, 4);
  SetChannelMute(1, 1);
  UpdateUntilRow(4);
  EXPECT_EQ(Attribute(8, 8), 8);
  EXPECT_EQ(Attribute(8, 35), 8);
  EXPECT_EQ(Attribute(48, 9), 8);   // channel 2's grid cell
  EXPECT_EQ(Attribute(48, 5), 15);  // channel 1 plays on
}

TEST_F(Norm, VolumeChangesWithoutANote) {
  module_writer::ModSong song = shell_test::NoteMod(1, 4);
  song.At(0, 1, 0) = {0, 0, 0x0C, 0x20};  // set volume 32
  song.At(0, 2, 0) = {0, 0, 0x0A, 0x02};  // volume slide down by 2
  StartModule(module_writer::WriteMod(song));
  UpdateUntilRow(1);
  EXPECT_EQ(Cells(48, 5, 3), "v32");
  EXPECT_EQ(Attribute(48, 5), 9);
  UpdateUntilRow(2);
  EXPECT_EQ(Cells(48, 5, 3),
            "\x19"
            "02");
  EXPECT_EQ(Attribute(48, 5), 10);
}

TEST_F(Norm, QuitArmedTitleByHeaderSetting) {
  const struct {
    uint8_t header;
    uint8_t normal, armed;
  } cases[] = {{0, 0x70, 0xC0}, {1, 0xC0, 0x70}};
  for (const auto& test : cases) {
    settings.header_colour = test.header;
    NormStartMode();
    EXPECT_EQ(Attribute(1, 1), test.normal);
    NormArmMode();
    EXPECT_EQ(Attribute(1, 40), test.armed);
    EXPECT_EQ(Cells(1, 13, 56), HeaderTitle());
    NormDisarmMode();
    EXPECT_EQ(Attribute(1, 80), test.normal);
  }
}

TEST(PanelText, SeparationCodes) {
  const struct {
    int separation;
    const char* code;
  } cases[] = {{127, "N7"}, {-127, "R7"}, {10, "M0"},  {-15, "M0"}, {0, "M0"},
               {16, "N1"},  {-16, "R1"},  {111, "N6"}, {-112, "R7"}};
  for (const auto& test : cases) {
    EXPECT_EQ(SeparationCode(static_cast<int8_t>(test.separation)), test.code) << test.separation;
  }
}

TEST(PanelText, FractionsAndTitle) {
  EXPECT_EQ(FractionText(5, 18), "005/017");
  EXPECT_EQ(FractionText(63, 64), "063/063");
  EXPECT_EQ(FractionText(0, 1), "000/000");
  EXPECT_EQ(FractionText(1234, 2000), "1234/1999");
  EXPECT_EQ(HeaderTitle().size(), 56u);
  EXPECT_EQ(HeaderTitle().substr(0, 15), "Orbandel Player");
}

}  // namespace
