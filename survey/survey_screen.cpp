/*
 * Puts the survey on the screen and runs the check or test that follows it. DrawSurveyList sets
 * the mode, palette, background and lettering that the later steps draw with, so it has to come
 * first. Both bars grow by inverting pixels, which a second inversion would undo; so each step
 * covers only columns not yet inverted.
 */
#include "survey/survey_screen.h"

#include <optional>
#include <string>

#include "graphics/desktop.h"
#include "graphics/lettering.h"
#include "shell/statistics.h"
#include "support/format.h"
#include "support/messagepage.h"
#include "survey/integrity.h"
#include "survey/lines.h"
#include "survey/windows.h"

namespace {

constexpr uint8_t kBackgroundItem = 9;
constexpr uint16_t kLabelX = 10;
constexpr uint16_t kValueX = 230;
constexpr uint16_t kFirstLineY = 50;
constexpr uint16_t kLineSpacing = 40;
// The captions and both bars start this far above the bottom of the screen.
constexpr uint16_t kBottomStrip = 30;

// At file scope, so the desktop outlasts DrawSurveyList and is still there for the check or test.
TGrafDesktop survey_desktop;

// The background at half brightness, so the lettering stands out on it.
uint8_t HalfIndex(uint8_t index) { return static_cast<uint8_t>((index >> 1) & 0x7F); }

uint16_t BottomStripY() { return static_cast<uint16_t>(YRes() - kBottomStrip); }

}  // namespace

void DrawSurveyList() {
  survey_desktop.Init(kSelector800x600, true);
  GreyPalette();
  TilePicture(0, 0, XRes(), YRes(), kBackgroundItem, HalfIndex);
  OpenStylePack("oldstyle", 1.0);
  // Must come before SurveyLines, which reads the totals from statistics.
  LoadStatistics();
  uint16_t y = kFirstLineY;
  for (const SurveyLine& line : SurveyLines(statistics)) {
    DrawStyleText(kLabelX, y, line.label);
    DrawStyleText(kValueX, y, line.value);
    y = static_cast<uint16_t>(y + kLineSpacing);
  }
}

void SurveyIntegrityProgress(int16_t x, int16_t y, int32_t& last, int32_t position, int32_t size,
                             int32_t height, double scale) {
  const IntegrityStep step = IntegrityProgress(last, position, size, scale);
  // The right and bottom bounds are exclusive, hence the + 1. At scale 2.0 a step from 10 to 11
  // per cent inverts columns x + 20 and x + 21; an unchanged percentage gives 0 to 0, an empty
  // range.
  InvertPixels(static_cast<int16_t>(x + step.first_column), y,
               static_cast<int16_t>(x + step.end_column), static_cast<int16_t>(y + height + 1));
  last = step.last;
}

void CheckProgramIntegrity(PackProgressProc progress) {
  DrawStyleTextCentred(BottomStripY(), "Checking Program Integrity");
  // The slots start at x = 0, 200, 400 and 600, side by side across the 800 columns. Each pack is
  // closed before the next is opened.
  for (int counter = 0; counter < static_cast<int>(kSurveyPacks.size()); ++counter) {
    const IntegritySlot slot = IntegritySlotFor(counter, static_cast<int16_t>(YRes()));
    TPack pack;
    pack.Init(ProgramDir() + kSurveyPacks[static_cast<size_t>(counter)]);
    pack.ProgressMode = kPackProgressProc;
    pack.ProgressX = slot.x;
    pack.ProgressY = slot.y;
    pack.ProgressHeight = static_cast<uint16_t>(slot.height);
    pack.ProgressScale = slot.scale;
    pack.ProgressProc = progress;
    pack.CheckIntegrity();
    pack.Done();
  }
}

uint16_t SurveyMemoryTestBar::ScreenWidth() const { return XRes(); }

void SurveyMemoryTestBar::InvertColumns(uint16_t first_column, uint16_t end_column) {
  InvertPixels(static_cast<int16_t>(first_column), static_cast<int16_t>(BottomStripY()),
               static_cast<int16_t>(end_column), static_cast<int16_t>(YRes() + 1));
}

void TestCardMemory(MemoryTestBar& bar) {
  DrawStyleTextCentred(BottomStripY(), "Testing Gravis UltraSound Memory");
  const std::optional<uint32_t> failed = RunMemoryTest(bar);
  // Tests whether there is an address, not its value: a failure at address 0 is reported too.
  if (failed) ShowMemoryError(*failed, Windows().name);
}

void ShowSurveyScreen(uint8_t what) {
  DrawSurveyList();
  if (what == kSurveyIntegrityCheck) CheckProgramIntegrity();
  if (what == kSurveyMemoryTest) {
    SurveyMemoryTestBar bar;
    TestCardMemory(bar);
  }
}
