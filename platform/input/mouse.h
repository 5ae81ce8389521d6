#pragma once
// The mouse driver of the virtual PC (interrupt 33h): reset, show and hide
// the cursor, position and buttons, ranges and the mickey ratio, driven by
// the host pointer.
//
// Host side (any thread): a front end reports either where the host pointer
// is in its window (absolute: the driver position becomes the same fraction
// of the driver's current range, so the pointer follows the host pointer
// whatever range the program set) or how far the mouse moved in mickeys
// (relative, as a captured pointer reports: the position moves by mickeys x 8
// / ratio pixels, as the driver's ratio says).
#include <cstdint>
#include <memory>
#include <mutex>

namespace pc {

class Machine;

enum MouseButton : uint8_t { kMouseLeft = 0x01, kMouseRight = 0x02, kMouseMiddle = 0x04 };

void MouseSetHostPointer(double x_fraction, double y_fraction, uint8_t buttons);
void MouseMoveHostPointer(int dx_mickeys, int dy_mickeys, uint8_t buttons);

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

// Interrupt 33h, as the program calls it.
// Function 00h: resets the driver; returns AX (FFFFh: a driver is installed)
// and the button count.
uint16_t MouseResetDriver(uint16_t& button_count);
// Functions 01h and 02h.
void MouseShowCursor();
void MouseHideCursor();
// Function 03h: BX buttons (bit 0 left, 1 right, 2 middle), CX x, DX y.
void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y);
// Function 04h.
void MouseSetPosition(uint16_t x, uint16_t y);
// Functions 07h and 08h: the position is kept within minimum..maximum
// (the driver swaps the two when the minimum is the larger).
void MouseSetHorizontalRange(uint16_t minimum, uint16_t maximum);
void MouseSetVerticalRange(uint16_t minimum, uint16_t maximum);
// Function 0Bh: mickeys moved since the last call.
void MouseGetMotion(int16_t& x_mickeys, int16_t& y_mickeys);
// Function 0Fh: mickeys per 8 pixels, horizontally and vertically (1..32767).
void MouseSetMickeyRatio(uint16_t horizontal, uint16_t vertical);
