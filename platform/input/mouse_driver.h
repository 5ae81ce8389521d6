#pragma once
// The mouse driver on the machine's side: its state, brought up to the host
// pointer whenever the program looks.
#include <cstdint>

namespace pc {

class Machine;

// Machine side: the driver's state.
class MouseDriver {
 public:
  explicit MouseDriver(Machine& machine);
  ~MouseDriver();
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  void Reset();
  // Brings the position up to the host events that arrived since the last call.
  void Update();
  // An absolute host pointer is placed again in the new range at the next update.
  void RangeChanged() { remap_ = true; }

  int16_t x = 0;
  int16_t y = 0;
  uint8_t buttons = 0;
  int16_t x_min = 0, x_max = 639;
  int16_t y_min = 0, y_max = 199;
  int16_t x_mickeys_per_8_pixels = 8;
  int16_t y_mickeys_per_8_pixels = 16;
  int cursor_level = -1;  // shown when 0
  // Motion since the last function 0Bh, in mickeys.
  int32_t motion_x = 0;
  int32_t motion_y = 0;

 private:
  void Clamp();
  // Remainders of relative motion below one pixel, in mickeys x 8.
  int32_t x_remainder_ = 0;
  int32_t y_remainder_ = 0;
  double last_x_fraction_ = -1;
  double last_y_fraction_ = -1;
  uint64_t seen_sequence_ = 0;
  bool remap_ = false;
};

}  // namespace pc
