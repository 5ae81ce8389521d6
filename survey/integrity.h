#pragma once
// The survey's integrity check of the four packs, as far as it is not
// drawing: which packs, where each one's progress slot lies, and which
// columns each progress call inverts. The survey screen opens the packs,
// runs their check and inverts the pixels.
#include <array>
#include <cstdint>

// In the order they are checked, from the program's directory.
constexpr std::array<const char*, 4> kSurveyPacks = {"ORBANDEL.PAK", "DESIGN.PAK", "OLDSTYLE.PAK",
                                                     "NEWSTYLE.PAK"};

// Pack counter c's slot of the bottom strip: 200 pixels wide, 40 high.
struct IntegritySlot {
  int16_t x = 0;
  int16_t y = 0;
  int32_t height = 40;
  double scale = 2.0;
};
IntegritySlot IntegritySlotFor(int pack_counter, int16_t screen_height);

// One call of the progress procedure after a block: the whole per cent p
// done; when it changed, the columns x + first .. x + end - 1 (rows y to
// y + height) are inverted and last becomes p.
struct IntegrityStep {
  int32_t last = 0;
  int16_t first_column = 0;
  int16_t end_column = 0;
};
IntegrityStep IntegrityProgress(int32_t last, int32_t position, int32_t size, double scale);
