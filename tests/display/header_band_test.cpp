// The header band, the compact information panel and the quit-armed looks
// on the graphics screens the modes use, read back from video memory and
// the DAC.
#include "display/header_band.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/settings.h"
#include "display/module_facts.h"
#include "display/panel_text.h"
#include "engine/engine.h"
#include "graphics/desktop.h"
#include "graphics/pictures.h"
#include "selector/probe.h"
#include "shell/keys.h"
#include "shell/modes.h"
#include "shell/play_loop.h"
#include "shell/shell.h"
#include "support/format.h"
#include "tests/display/header_band_fixture.h"
#include "tests/graphics/picture_writer.h"

namespace {

using header_band_test::GraphicsScreenTest;
using shell_test::kMillisecond;

struct Resolution {
  uint16_t selector;
  int width;
  int title_x;  // left pixel of the title's first cell: width / 2 - 256 + 9
};
// The title starts at width / 2 - 256 + 9: 320 - 247 = 73, 400 - 247 = 153 and 512 - 247 = 265.
constexpr Resolution kResolutions[] = {{1, 640, 73}, {3, 800, 153}, {5, 1024, 265}};

class HeaderBand : public GraphicsScreenTest {};

// With header setting 1 the band colours 80 and 12 change places, while others, such as 0 and 7,
// are drawn as asked. With setting 0 nothing is exchanged. Each case runs at every resolution
// because the title's place and the length of a scan line differ.
TEST_F(HeaderBand, BandAndTitleAtEachResolution) {
  const struct {
    uint8_t header_setting, band, text, shown_band;
  } cases[] = {{0, 80, 0, 80}, {1, 80, 0, 12}, {0, 12, 0, 12},
               {1, 12, 0, 80}, {1, 0, 80, 0},  {1, 7, 63, 7}};
  for (const Resolution& screen : kResolutions) {
    SetScreen(screen.selector);
    ASSERT_EQ(XRes(), screen.width);
    for (const auto& test : cases) {
      SCOPED_TRACE(std::to_string(screen.width) + " band " + std::to_string(test.band) +
                   " setting " + std::to_string(test.header_setting));
      settings.header_colour = test.header_setting;
      // A colour that no case uses, so a pixel the band failed to cover, or one it painted below
      // itself, stands out.
      PaintScreen(55);
      DrawHeader(test.band, test.text);
      // Painting the screen ends in a higher 64 KB bank, since even 640 * 480 is 307200 bytes.
      // Drawing the band at the top must leave bank 0 selected and the cached number in step.
      EXPECT_EQ(BankCache, 0);
      EXPECT_EQ(GetColor(), test.text);
      EXPECT_TRUE(OnlyColours(0, 0, screen.width - 1, 19, {test.shown_band, test.text}));
      // The title's 16 pixel rows are 3 to 18, so rows 0 to 2 and row 19 hold the band colour
      // alone, and row 20 still has the painted background.
      EXPECT_TRUE(OnlyColours(0, 0, screen.width - 1, 2, {test.shown_band}));
      EXPECT_TRUE(OnlyColours(0, 19, screen.width - 1, 19, {test.shown_band}));
      EXPECT_TRUE(OnlyColours(0, 20, screen.width - 1, 20, {55}));
      // Reads one cell more on each side of the 56-cell title; both must be blank, which shows
      // that the title neither starts early nor runs on.
      EXPECT_EQ(ReadText(screen.title_x - 9, 3, 58, test.text), " " + HeaderTitle() + " ");
    }
  }
}

TEST_F(HeaderBand, NormalHeaderTakesTheSettingsColour) {
  SetScreen(3);
  // Setting 0 gives the light band 80 and setting 1 the red band 12. The two opposite corners,
  // (0,0) and (799,19), show that the band spans the full width and height.
  for (const auto& [setting, band] : {std::pair{0, 80}, std::pair{1, 12}}) {
    settings.header_colour = static_cast<uint8_t>(setting);
    PaintScreen(7);
    DrawNormalHeader();
    EXPECT_EQ(Pixel(0, 0), band) << setting;
    EXPECT_EQ(Pixel(799, 19), band) << setting;
    EXPECT_EQ(ReadText(153, 3, 56, 0), HeaderTitle()) << setting;
  }
}

// Left pixels of the panel's value cells (column n at 9n) and its lines.
constexpr int kLeftX = 72;     // column 8: module, author, time
constexpr int kMiddleX = 324;  // column 36: pattern, order, row
constexpr int kRightX = 468;   // column 52: speed, tempo, volume
constexpr int kBytesX = 621;   // column 69: file size, conv used, GUS used
constexpr int kLine1 = 40, kLine2 = 60, kLine3 = 80;
constexpr uint8_t kValue = 87;

// Builds the text expected in the pattern, order and row fields: the current number and the last
// one, not the count, each with three digits. Row 5 of a 64-row pattern is "005/063".
std::string Fraction(int value, int last) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d/%03d", value, last);
  return text;
}

// The BARS look on 800x600: grey screen, labels in 80, panel background 7.
class InfoPanel : public GraphicsScreenTest {
 protected:
  // The fact sources are globals, so they are cleared here to keep one test's answers from
  // reaching the next.
  void TearDown() override {
    SetModuleFactSources({});
    GraphicsScreenTest::TearDown();
  }
  // Loads and starts the module first, because the panel reads its values from the engine. The
  // screen is painted before the panel is drawn on it, and the full update then fills in all the
  // fields.
  void StartPanel(const module_writer::Bytes& module, uint8_t background = 7) {
    WriteHostFile("TEST.MOD", module);
    ASSERT_EQ(LoadModule("C:\\TEST.MOD", 0, 0), kLoadOk);
    StartPlaying(0xFF, shell.stereo_separation, 1);
    SetScreen(3);
    PaintScreen(background);
    // The labels take the colour current at this moment, so it has to be set before DrawInfoPanel.
    SetColor(80);
    DrawInfoPanel(background);
    UpdateInfoPanel(true);
  }
  void StartNotePanel(uint8_t background = 7) {
    // A fixed author and 42 seconds make these two fields predictable, whatever the module holds.
    SetModuleFactSources({[] { return std::string("Somebody Else"); }, [] { return 42; }});
    StartPanel(module_writer::WriteMod(shell_test::NoteMod(2, 4)), background);
  }
};

TEST_F(InfoPanel, LabelsBandAndEveryField) {
  StartNotePanel();
  // The row is read in the label colour alone: a cell with a value in colour 87 has no pixel of
  // colour 80 and so reads as a blank.
  EXPECT_EQ(ReadText(9, kLine1, 76, 80),
            "Module                     Pattern           Speed        File Size         ");
  EXPECT_EQ(ReadText(9, kLine2, 76, 80),
            "Author                       Order           Tempo        Conv Used         ");
  EXPECT_EQ(ReadText(9, kLine3, 76, 80),
            "  Time                         Row          Volume         GUS Used         ");
  // The band in the light colour, its title in the panel's background.
  EXPECT_TRUE(OnlyColours(0, 0, 799, 2, {80}));
  EXPECT_EQ(ReadText(153, 3, 56, 7), HeaderTitle());
  EXPECT_EQ(ReadText(kLeftX, kLine1, 19, kValue), "shell test song    ");
  EXPECT_EQ(ReadText(kLeftX, kLine2, 20, kValue), "Somebody Else       ");
  EXPECT_EQ(ReadText(kLeftX, kLine3, 11, kValue), "00:00/00:42");
  // Pattern, order and row count from 0 and are shown against the last number: two orders give
  // "/001" and 64 rows give "/063".
  EXPECT_EQ(ReadText(kMiddleX, kLine1, 7, kValue), "000/001");
  EXPECT_EQ(ReadText(kMiddleX, kLine2, 7, kValue), "000/001");
  EXPECT_EQ(ReadText(kMiddleX, kLine3, 7, kValue), "000/063");
  EXPECT_EQ(ReadText(kRightX, kLine1, 7, kValue), "  6    ");
  EXPECT_EQ(ReadText(kRightX, kLine2, 7, kValue), "125    ");
  EXPECT_EQ(ReadText(kRightX, kLine3, 7, kValue), "64/N7  ");
  EXPECT_EQ(ReadText(kBytesX, kLine1, 7, kValue), "  4,132");
  // The memory sizes depend on the engine, so the expected text is built from its own figures,
  // with commas and right-aligned in seven cells.
  EXPECT_EQ(
      ReadText(kBytesX, kLine2, 7, kValue),
      PadLeft(WithCommas(static_cast<int32_t>(GetInstrumentMemory() + GetPatternMemory())), 7));
  EXPECT_EQ(ReadText(kBytesX, kLine3, 7, kValue),
            PadLeft(WithCommas(static_cast<int32_t>(GetCardMemoryUsed())), 7));
  // Labels, values and background only; nothing right of the last field.
  EXPECT_TRUE(OnlyColours(0, 20, 799, 120, {7, 80, kValue}));
  // The 76 cells start at x = 9 and end at 9 + 9 * 76 = 693; from there to the screen's edge
  // nothing may be drawn.
  EXPECT_TRUE(OnlyColours(9 * 76 + 9, 20, 799, 120, {7}));
  // The update leaves the value colour current, so a caller that draws afterwards has to set its
  // own.
  EXPECT_EQ(GetColor(), kValue);
}

TEST_F(InfoPanel, RunningFieldsFollowTheEngineAndTheShell) {
  StartNotePanel();
  // Two and a half seconds must show as 00:02: the running time is cut to whole seconds, not
  // rounded.
  Play(2500 * kMillisecond);
  SetGlobalVolume(5);
  // The sign picks the letter after the volume: -16 shows as R1, and 0, set further down, as M0.
  shell.stereo_separation = -16;
  UpdateInfoPanel(false);
  EXPECT_EQ(ReadText(kRightX, kLine3, 7, kValue), " 5/R1  ");
  // The slot keeps the padded text as it was drawn; a later update needs it to erase the old
  // characters.
  EXPECT_EQ(PanelSlotText(11), " 5/R1  ");
  EXPECT_EQ(ReadText(kLeftX, kLine3, 11, kValue), "00:02/00:42");
  // The exact row depends on the timing, so it is taken from the engine. No machine time passes
  // between the update and this check.
  EXPECT_EQ(ReadText(kMiddleX, kLine3, 7, kValue), Fraction(GetRow(), 63));
  JumpToOrder(1);
  // The jump takes effect only when the engine runs on, so the machine gets some time and the
  // order is asserted before the fields are compared.
  Play(50 * kMillisecond);
  shell.stereo_separation = 0;
  UpdateInfoPanel(false);
  ASSERT_EQ(GetOrder(), 1);
  EXPECT_EQ(ReadText(kMiddleX, kLine1, 7, kValue), "001/001");
  EXPECT_EQ(ReadText(kMiddleX, kLine2, 7, kValue), "001/001");
  EXPECT_EQ(ReadText(kMiddleX, kLine3, 7, kValue), Fraction(GetRow(), 63));
  EXPECT_EQ(ReadText(kRightX, kLine3, 7, kValue), " 5/M0  ");
  // The fixed fields stay as drawn; the old texts left no pixel behind.
  EXPECT_EQ(ReadText(kLeftX, kLine1, 19, kValue), "shell test song    ");
  EXPECT_EQ(ReadText(kBytesX, kLine1, 7, kValue), "  4,132");
  EXPECT_TRUE(OnlyColours(0, 20, 799, 120, {7, 80, kValue}));
}

TEST_F(InfoPanel, TitleCutAndEstimatedLength) {
  // Speed 6 and tempo 125 play 125 * 2 / 5 / 6 rows a second: 640 rows last
  // 76.8 seconds.
  SetModuleFactSources({[] { return FindAuthor(); }, [] { return PlayingTime(); }});
  // The time is rounded to the nearest second: ten orders are 640 rows, 76.8 seconds, shown as
  // 01:17, and one order is 64 rows, 7.68 seconds, shown as 00:08. The first title has 20
  // characters and the field holds 19, so its last letter is dropped.
  const struct {
    const char* title;
    int orders;
    const char* shown_title;
    const char* time;
  } cases[] = {{"ABCDEFGHIJKLMNOPQRST", 10, "ABCDEFGHIJKLMNOPQRS", "00:00/01:17"},
               {"", 1, "                   ", "00:00/00:08"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.title);
    // The module of the pass before has to go before the next is loaded; on the first pass nothing
    // is loaded yet.
    UnloadModule();
    module_writer::ModSong song = shell_test::NoteMod(test.orders, 4);
    song.title = test.title;
    StartPanel(module_writer::WriteMod(song));
    // Reads one cell beyond the 19-cell field, where the cut letter T would show.
    EXPECT_EQ(ReadText(kLeftX, kLine1, 20, kValue), std::string(test.shown_title) + " ");
    EXPECT_EQ(ReadText(kLeftX, kLine3, 11, kValue), test.time);
  }
  // The last case has an empty title, so the whole field must be plain background, with nothing
  // left of the longer title before it.
  EXPECT_TRUE(OnlyColours(kLeftX, kLine1, kLeftX + 9 * 19, kLine1 + 15, {7}));
}

TEST_F(InfoPanel, FieldsPadNeverCutAndEraseTheirOldText) {
  StartNotePanel();
  const int x = 9 * (10 - 2);
  // All cases use slot 13 in turn, so each text has to erase the one before it. The ten characters
  // of "12,345,678" overflow their width of 7 uncut, and the three blanks that follow must still
  // clear all ten.
  const struct {
    const char* text;
    std::size_t width;
    PanelAlign alignment;
    const char* shown;
  } cases[] = {{"12345", 7, PanelAlign::kLeft, "12345  "},
               {"9", 7, PanelAlign::kRight, "      9"},
               {"12,345,678", 7, PanelAlign::kRight, "12,345,678"},
               {"", 3, PanelAlign::kLeft, "   "},
               {"ab", 1, PanelAlign::kLeft, "ab"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    PanelField(13, 10, 6, test.width, test.text, test.alignment);
    EXPECT_EQ(PanelSlotText(13), test.shown);
    // Twelve cells cover the longest text and two more, so leftovers of an earlier case would be
    // read too.
    EXPECT_EQ(ReadText(x, 100, 12, kValue), PadRight(test.shown, 12));
    EXPECT_TRUE(OnlyColours(x - 9, 100, x + 9 * 12, 115, {7, kValue}));
  }
  // Slots outside 1..14 hold nothing and draw nothing.
  PanelField(0, 10, 6, 3, "zzz", PanelAlign::kLeft);
  PanelField(15, 10, 6, 3, "zzz", PanelAlign::kLeft);
  // Both rejected calls aimed at the place where slot 13 still shows "ab", so "zzz" here would
  // mean that one of them drew.
  EXPECT_EQ(ReadText(x, 100, 3, kValue), "ab ");
  EXPECT_EQ(PanelSlotText(0), "");
  EXPECT_EQ(PanelSlotText(15), "");
}

TEST_F(InfoPanel, AFullRefreshForgetsTheOldTexts) {
  StartNotePanel();
  // A field that the panel's own update does not redraw, so its text can only vanish if the
  // refresh empties the slots.
  PanelField(13, 10, 6, 3, "abc", PanelAlign::kLeft);
  const std::string first_row = PanelSlotText(7);
  // At about eight rows a second the row text is sure to differ afterwards, so the refresh meets
  // an old text that it could wrongly try to erase.
  Play(1000 * kMillisecond);
  // A new screen whose painted background differs from the panel's: erasing
  // an old text there would leave holes of colour 66.
  PaintScreen(55);
  SetColor(80);
  DrawInfoPanel(66);
  UpdateInfoPanel(true);
  ASSERT_NE(PanelSlotText(7), first_row);
  EXPECT_EQ(PanelSlotText(13), "");
  EXPECT_EQ(ReadText(kLeftX, kLine1, 19, kValue), "shell test song    ");
  EXPECT_EQ(ReadText(kMiddleX, kLine3, 7, kValue), Fraction(GetRow(), 63));
  // Colour 66 is missing from the allowed set on purpose: the refresh must draw the new texts
  // without first painting over the old ones in the panel's background.
  EXPECT_TRUE(OnlyColours(0, 20, 799, 120, {55, 80, kValue}));
  // The title does use 66, since the band's text is drawn in the panel's background colour.
  EXPECT_EQ(ReadText(153, 3, 56, 66), HeaderTitle());
}

// The LINES look (black screen, panel background 0) for the band swap.
class ArmedLooks : public InfoPanel {};

TEST_F(ArmedLooks, BandSwapAndBackByHeaderSetting) {
  // The armed band is the other colour of the pair 80 and 12, so it stands out under either header
  // setting.
  const struct { uint8_t setting, normal, armed; } cases[] = {{0, 80, 12}, {1, 12, 80}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.setting);
    settings.header_colour = test.setting;
    UnloadModule();
    StartNotePanel(0);
    ASSERT_EQ(Pixel(0, 0), test.normal);
    // Only the band may change: the title keeps colour 0 and the panel's fields stay as they are.
    HeaderSwapArmMode();
    EXPECT_TRUE(OnlyColours(0, 0, 799, 2, {test.armed}));
    EXPECT_EQ(ReadText(153, 3, 56, 0), HeaderTitle());
    EXPECT_EQ(ReadText(kMiddleX, kLine1, 7, kValue), "000/001");
    // Disarming has to bring back the band that belongs to the setting, not simply colour 80.
    HeaderSwapDisarmMode();
    EXPECT_TRUE(OnlyColours(0, 0, 799, 2, {test.normal}));
    EXPECT_EQ(ReadText(153, 3, 56, 0), HeaderTitle());
    EXPECT_EQ(ReadText(9, kLine1, 6, 80), "Module");
  }
}

TEST_F(ArmedLooks, RedTintQuartersTheSavedGreenAndBlue) {
  SetScreen(3);
  SetPaletteEntry(200, 40, 61, 23);  // a colour of the mode's own
  // The tint is worked out from this saved copy, so it has to be taken after the mode's own
  // colours are set and before arming.
  GetPalette(shell.armed_palette);
  RedTintArmMode();
  // Red stays and green and blue are divided by four, rounding down: entry 200 goes from 40,61,23
  // to 40,15,5. These literal values also guard against a wrong saved palette, which the loop over
  // all the entries below could not notice.
  const struct {
    uint8_t index;
    const char* tinted;
  } cases[] = {{0, "0,0,0"},     {3, "0,7,7"},     {12, "60,5,5"},   {15, "63,15,15"},
               {80, "54,13,11"}, {87, "62,15,13"}, {200, "40,15,5"}, {255, "63,15,15"}};
  for (const auto& test : cases) EXPECT_EQ(PaletteEntry(test.index), test.tinted) << +test.index;
  for (int index = 0; index < 256; ++index) {
    // The saved palette holds three bytes per entry: red, green and blue.
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    EXPECT_EQ(PaletteEntry(static_cast<uint8_t>(index)),
              std::to_string(shell.armed_palette[at]) + "," +
                  std::to_string(shell.armed_palette[at + 1] / 4) + "," +
                  std::to_string(shell.armed_palette[at + 2] / 4))
        << index;
  }
}

// The first Escape through the shell's hook table, then 15 row changes of
// the play loop that take the look back. A mode that is built starts on its
// own screen (its frames run in the passes); the others keep the panel's.
TEST_F(ArmedLooks, TheShellArmsAndLapsesEachLook) {
  picture_writer::Bytes background = picture_writer::GfxHeader(320, 200, 0);
  // GBARS is among the modes below and needs its background: 14 + 768 + 64512 = 65294 bytes, the
  // least it accepts.
  background.resize(14 + 768 + 64512, 9);
  ASSERT_EQ(
      picture_writer::WritePack(HostPath("ORBANDEL.PAK").string(), {{1}, {2}, {3}, background}),
      "");
  OrbandelPack.Init("C:\\ORBANDEL.PAK");
  for (const uint8_t mode : {BARS, LINES, SCORE, GBARS, FREQC, VOLC, HLINE, PIANO, SCOPE, DECK}) {
    SCOPED_TRACE(+mode);
    // Each mode starts with a freshly loaded module and a newly drawn panel, so nothing carries
    // over from the one before.
    UnloadModule();
    StartNotePanel(0);
    // BARS and LINES show the armed state by swapping the band's colour; the other modes tint the
    // palette instead.
    const bool band = mode == BARS || mode == LINES;
    shell.DisplayMode = mode;
    StartShellMode();
    ASSERT_EQ(shell.DisplayMode, mode);
    // Taken after the mode has started, because a mode may load a palette of its own; this is the
    // value that must be back at the end.
    const std::string light = PaletteEntry(80);
    ArmQuit();
    ASSERT_TRUE(shell.QuitArmed);
    if (band) {
      EXPECT_EQ(Pixel(0, 0), 12);
      EXPECT_EQ(light, "54,55,46");
    } else {
      // Entry 80 starts at byte 80 * 3 = 240 of the palette saved on arming. Its red stays and the
      // other two are quartered.
      EXPECT_EQ(PaletteEntry(80), std::to_string(shell.armed_palette[240]) + "," +
                                      std::to_string(shell.armed_palette[241] / 4) + "," +
                                      std::to_string(shell.armed_palette[242] / 4));
    }
    // Fifteen rows of 120 milliseconds take 1.8 seconds, about 900 passes of 2 milliseconds. The
    // limit of 5000 ends the loop if the armed state never lapses.
    for (int pass = 0; pass < 5000 && shell.QuitArmed; ++pass) {
      Play(2 * kMillisecond);
      ASSERT_EQ(PlayLoopPass(), KeyOutcome::kContinue);
    }
    EXPECT_FALSE(shell.QuitArmed);
    // The tinted modes' own frames may draw over the screen meanwhile.
    if (band) {
      EXPECT_EQ(Pixel(0, 0), 80);
    }
    // Holds for both looks: the tint has been taken back, and the band swap must not have touched
    // the palette at all.
    EXPECT_EQ(PaletteEntry(80), light);
    // A mode may have no leave hook, so it is checked before the call. Leaving here lets the next
    // mode start without this one's resources.
    if (const auto leave = ModeHooks(mode).LeaveMode) leave();
  }
  OrbandelPack.Done();
}

}  // namespace
