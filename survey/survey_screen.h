#pragma once
// The survey screen: the machine the program runs on, listed over a tiled
// background at 800x600, then the integrity check of the four packs or the
// card memory test with their progress bars along the bottom. Nothing waits
// for a key: the screen stays until the next one replaces it.
#include <cstdint>

#include "card/memtest.h"
#include "packs/pack.h"

// What the survey screen goes on with after the list.
constexpr uint8_t kSurveyIntegrityCheck = 1;
constexpr uint8_t kSurveyMemoryTest = 2;

// The screen with the list, then what = 1: the integrity check of the four
// packs (a damaged or missing pack ends the program); what = 2: the card
// memory test (a failing byte ends the program with its report; a card that
// passes returns with the screen still up). The start-up detections (Windows,
// disk cache, processor, the card's configuration) must have run and
// ORBANDEL.PAK must be open.
void ShowSurveyScreen(uint8_t what);

// The integrity check's progress procedure: inverts the new columns of the
// pack's slot, rows y to y + height.
void SurveyIntegrityProgress(int16_t x, int16_t y, int32_t& last, int32_t position, int32_t size,
                             int32_t height, double scale);

// The pieces of the screen, in the order ShowSurveyScreen runs them. The
// list: the mode, the grey palette, the tiled background and the lines in
// the old style lettering, with the running totals loaded from ORBANDEL.STP.
// The check and the test each draw their caption first; the check calls
// progress after every block of each pack, the test draws through bar.
void DrawSurveyList();
void CheckProgramIntegrity(PackProgressProc progress = SurveyIntegrityProgress);
void TestCardMemory(MemoryTestBar& bar);

// The memory test's bar on the survey screen: its columns inverted in the
// bottom 30 rows.
class SurveyMemoryTestBar : public MemoryTestBar {
 public:
  uint16_t ScreenWidth() const override;
  void InvertColumns(uint16_t first_column, uint16_t end_column) override;
};
