#include "survey/integrity.h"

#include <cmath>

IntegritySlot IntegritySlotFor(int pack_counter, int16_t screen_height) {
  IntegritySlot slot;
  slot.x = static_cast<int16_t>(pack_counter * 200);
  slot.y = static_cast<int16_t>(screen_height - 30);
  return slot;
}

// A pack always holds its header, so its size is not 0; one that claimed
// to be empty would count as done.
IntegrityStep IntegrityProgress(int32_t last, int32_t position, int32_t size, double scale) {
  const int32_t percent = size > 0 ? static_cast<int32_t>(int64_t{position} * 100 / size) : 100;
  IntegrityStep step;
  step.last = last;
  if (percent == last) return step;
  step.first_column = static_cast<int16_t>(std::lround(last * scale));
  step.end_column = static_cast<int16_t>(std::lround(percent * scale));
  step.last = percent;
  return step;
}
