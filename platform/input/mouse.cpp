#include "platform/input/mouse.h"

#include <algorithm>
#include <cmath>

#include "platform/input/host_input.h"
#include "platform/input/mouse_driver.h"
#include "platform/machine/cpu.h"
#include "platform/machine/devices.h"
#include "platform/machine/machine.h"

namespace pc {

namespace {

// The host pointer as the front end last reported it. Absolute positions
// replace each other; relative motion adds up until the driver takes it.
struct HostPointer {
  std::mutex mutex;
  bool has_absolute = false;
  uint64_t absolute_sequence = 0;  // counts absolute reports
  double x_fraction = 0;
  double y_fraction = 0;
  int32_t dx_mickeys = 0;
  int32_t dy_mickeys = 0;
  uint8_t buttons = 0;
};
HostPointer host_pointer;

// How many mickeys a move across the whole host window stands for, for
// the motion counters: at the default ratio that is the default range.
constexpr double kMickeysPerWidth = 640;
constexpr double kMickeysPerHeight = 400;

}  // namespace

void MouseSetHostPointer(double x_fraction, double y_fraction, uint8_t buttons) {
  std::lock_guard<std::mutex> lock(host_pointer.mutex);
  host_pointer.has_absolute = true;
  ++host_pointer.absolute_sequence;
  host_pointer.x_fraction = std::clamp(std::isfinite(x_fraction) ? x_fraction : 0.0, 0.0, 1.0);
  host_pointer.y_fraction = std::clamp(std::isfinite(y_fraction) ? y_fraction : 0.0, 0.0, 1.0);
  host_pointer.buttons = buttons;
}

void MouseMoveHostPointer(int dx_mickeys, int dy_mickeys, uint8_t buttons) {
  std::lock_guard<std::mutex> lock(host_pointer.mutex);
  host_pointer.dx_mickeys =
      std::clamp<int64_t>(int64_t{host_pointer.dx_mickeys} + dx_mickeys, -1'000'000, 1'000'000);
  host_pointer.dy_mickeys =
      std::clamp<int64_t>(int64_t{host_pointer.dy_mickeys} + dy_mickeys, -1'000'000, 1'000'000);
  host_pointer.buttons = buttons;
}

MouseDriver::MouseDriver(Machine&) {
  std::lock_guard<std::mutex> lock(host_pointer.mutex);
  host_pointer.has_absolute = false;
  host_pointer.dx_mickeys = host_pointer.dy_mickeys = 0;
  host_pointer.buttons = 0;
}

MouseDriver::~MouseDriver() = default;

// As the driver's reset: centred, default ranges and ratio, cursor hidden.
void MouseDriver::Reset() {
  x_min = 0;
  x_max = 639;
  y_min = 0;
  y_max = 199;
  x = 320;
  y = 100;
  x_mickeys_per_8_pixels = 8;
  y_mickeys_per_8_pixels = 16;
  cursor_level = -1;
  motion_x = motion_y = 0;
  x_remainder_ = y_remainder_ = 0;
  remap_ = true;
}

void MouseDriver::Clamp() {
  x = std::clamp(x, x_min, x_max);
  y = std::clamp(y, y_min, y_max);
}

void MouseDriver::Update() {
  bool has_absolute = false;
  uint64_t sequence = 0;
  double x_fraction = 0;
  double y_fraction = 0;
  int32_t dx = 0;
  int32_t dy = 0;
  {
    std::lock_guard<std::mutex> lock(host_pointer.mutex);
    has_absolute = host_pointer.has_absolute;
    sequence = host_pointer.absolute_sequence;
    x_fraction = host_pointer.x_fraction;
    y_fraction = host_pointer.y_fraction;
    dx = host_pointer.dx_mickeys;
    dy = host_pointer.dy_mickeys;
    host_pointer.dx_mickeys = host_pointer.dy_mickeys = 0;
    buttons = host_pointer.buttons;
  }
  // A new host position, or a new range, places the pointer again; in
  // between the program may move it (function 04h).
  if (has_absolute && (sequence != seen_sequence_ || remap_)) {
    seen_sequence_ = sequence;
    if (last_x_fraction_ >= 0) {
      motion_x +=
          static_cast<int32_t>(std::lround((x_fraction - last_x_fraction_) * kMickeysPerWidth));
      motion_y +=
          static_cast<int32_t>(std::lround((y_fraction - last_y_fraction_) * kMickeysPerHeight));
    }
    last_x_fraction_ = x_fraction;
    last_y_fraction_ = y_fraction;
    x = static_cast<int16_t>(x_min + std::lround(x_fraction * (x_max - x_min)));
    y = static_cast<int16_t>(y_min + std::lround(y_fraction * (y_max - y_min)));
  }
  if (dx != 0 || dy != 0) {
    motion_x += dx;
    motion_y += dy;
    // pixels = mickeys x 8 / ratio; the remainder carries to the next move.
    x_remainder_ += dx * 8;
    y_remainder_ += dy * 8;
    const int32_t step_x = x_remainder_ / x_mickeys_per_8_pixels;
    const int32_t step_y = y_remainder_ / y_mickeys_per_8_pixels;
    x_remainder_ -= step_x * x_mickeys_per_8_pixels;
    y_remainder_ -= step_y * y_mickeys_per_8_pixels;
    x = static_cast<int16_t>(std::clamp<int32_t>(x + step_x, x_min, x_max));
    y = static_cast<int16_t>(std::clamp<int32_t>(y + step_y, y_min, y_max));
  }
  remap_ = false;
  Clamp();
}

}  // namespace pc

namespace {

pc::MouseDriver& Driver() {
  YieldPoint();
  pc::MouseDriver& driver = *pc::Machine::Current().devices().mouse;
  driver.Update();
  return driver;
}

int16_t AsCoordinate(uint16_t value) { return static_cast<int16_t>(value); }

// One axis of functions 07h and 08h: the smaller value is the minimum, and
// the position moves inside the new range.
void SetRange(uint16_t first, uint16_t second, int16_t& minimum, int16_t& maximum,
              int16_t& position) {
  minimum = std::min(AsCoordinate(first), AsCoordinate(second));
  maximum = std::max(AsCoordinate(first), AsCoordinate(second));
  position = std::clamp(position, minimum, maximum);
}

}  // namespace

uint16_t MouseResetDriver(uint16_t& button_count) {
  pc::MouseDriver& driver = Driver();
  driver.Reset();
  button_count = 2;
  return 0xFFFF;
}

void MouseShowCursor() {
  pc::MouseDriver& driver = Driver();
  if (driver.cursor_level < 0) ++driver.cursor_level;
}

void MouseHideCursor() { --Driver().cursor_level; }

void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  const pc::MouseDriver& driver = Driver();
  buttons = driver.buttons & 0x07;
  x = static_cast<uint16_t>(driver.x);
  y = static_cast<uint16_t>(driver.y);
}

void MouseSetPosition(uint16_t x, uint16_t y) {
  pc::MouseDriver& driver = Driver();
  driver.x = std::clamp(AsCoordinate(x), driver.x_min, driver.x_max);
  driver.y = std::clamp(AsCoordinate(y), driver.y_min, driver.y_max);
}

void MouseSetHorizontalRange(uint16_t minimum, uint16_t maximum) {
  pc::MouseDriver& driver = Driver();
  SetRange(minimum, maximum, driver.x_min, driver.x_max, driver.x);
  driver.RangeChanged();
}

void MouseSetVerticalRange(uint16_t minimum, uint16_t maximum) {
  pc::MouseDriver& driver = Driver();
  SetRange(minimum, maximum, driver.y_min, driver.y_max, driver.y);
  driver.RangeChanged();
}

void MouseGetMotion(int16_t& x_mickeys, int16_t& y_mickeys) {
  pc::MouseDriver& driver = Driver();
  x_mickeys = static_cast<int16_t>(std::clamp<int32_t>(driver.motion_x, -32768, 32767));
  y_mickeys = static_cast<int16_t>(std::clamp<int32_t>(driver.motion_y, -32768, 32767));
  driver.motion_x = driver.motion_y = 0;
}

void MouseSetMickeyRatio(uint16_t horizontal, uint16_t vertical) {
  pc::MouseDriver& driver = Driver();
  // A ratio of 0 would divide by zero; the driver keeps at least 1.
  driver.x_mickeys_per_8_pixels = static_cast<int16_t>(std::clamp<int>(horizontal, 1, 32767));
  driver.y_mickeys_per_8_pixels = static_cast<int16_t>(std::clamp<int>(vertical, 1, 32767));
}
